#pragma once
// Root exception of the document components: every error that the components
// themselves raise is an EVstDFeException or a descendant.
#include <string>
#include <utility>

#include "rtl/exception.h"

namespace foundation {

class EVstDFeException : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  // The message taken as is; the same message as the constructor gives.
  static EVstDFeException CreateTexto(std::string Mensagem) {
    return EVstDFeException(std::move(Mensagem));
  }
  const char* ClassName() const noexcept override { return "EVstDFeException"; }
};

// Raised when a certificate's private key cannot be exported.
RTL_DECLARE_EXCEPTION(EVstDFeExceptionNoPrivateKey, EVstDFeException);

}  // namespace foundation
