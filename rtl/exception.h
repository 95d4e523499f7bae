#pragma once
// Exception root of the runtime and the runtime's own exception classes.
#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string m) { message_ = std::move(m); }
  // The class name as the error log shows it ("Tipo de Erro").
  virtual const char* ClassName() const noexcept { return "Exception"; }

private:
  std::string message_;
};

// Declares an exception class `Name` deriving from `Base` with its ClassName.
// `Base` may be a qualified name (rtl::Exception).
#define RTL_DECLARE_EXCEPTION(Name, Base)                                     \
  class Name : public Base {                                                  \
    using BaseException_ = Base;                                              \
                                                                              \
  public:                                                                     \
    using BaseException_::BaseException_;                                     \
    const char* ClassName() const noexcept override { return #Name; }         \
  }

RTL_DECLARE_EXCEPTION(EConvertError, Exception);
RTL_DECLARE_EXCEPTION(EListError, Exception);        // "Índice de lista fora dos limites (%d)"
RTL_DECLARE_EXCEPTION(EArgumentException, Exception);
RTL_DECLARE_EXCEPTION(EInOutError, Exception);
RTL_DECLARE_EXCEPTION(EFOpenError, Exception);
RTL_DECLARE_EXCEPTION(EAbort, Exception);
RTL_DECLARE_EXCEPTION(EOSError, Exception);

}  // namespace rtl
