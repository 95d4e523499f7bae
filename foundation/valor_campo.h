#pragma once
// TValorCampo: the value of one XML field, as the writer takes it and the
// reader gives it back: empty, text, integer, floating point (also dates and
// times, days since 1899-12-30), fixed-point money or boolean.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace foundation {

class TValorCampo {
public:
  enum class Tipo { Vazio, Texto, Inteiro, Real, Moeda, Logico };

  TValorCampo() = default;
  TValorCampo(const char* v) : v_(std::string(v ? v : "")) {}          // NOLINT
  TValorCampo(std::string_view v) : v_(std::string(v)) {}              // NOLINT
  TValorCampo(const std::string& v) : v_(v) {}                          // NOLINT
  TValorCampo(std::string&& v) : v_(std::move(v)) {}                    // NOLINT
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  TValorCampo(T v) : v_(static_cast<int64_t>(v)) {}                     // NOLINT
  TValorCampo(bool v) : v_(v) {}                                        // NOLINT
  TValorCampo(double v) : v_(v) {}                                      // NOLINT
  TValorCampo(float v) : v_(static_cast<double>(v)) {}                  // NOLINT
  TValorCampo(rtl::Currency v) : v_(v) {}                               // NOLINT

  Tipo tipo() const { return static_cast<Tipo>(v_.index()); }
  bool IsVazio() const { return tipo() == Tipo::Vazio; }
  // The text held, or nullptr when the value is not a text.
  const std::string* Texto() const { return std::get_if<std::string>(&v_); }

  // The value as text: integers in decimal, floating point in its shortest
  // form with ".", booleans as "True"/"False", empty as "".
  std::string AsString() const;
  // Integer: floating-point and money values rounded to the nearest (ties to
  // even); text trimmed, an empty text is 0, a decimal text is rounded.
  bool TryAsInt64(int64_t& out) const;
  int64_t AsInt64() const;  // raises rtl::EConvertError
  int AsInteger() const;    // raises rtl::EConvertError (also out of range)
  // Floating point: text trimmed, "." or "," as separator, an empty text is 0.
  bool TryAsFloat(double& out) const;
  double AsFloat() const;  // raises rtl::EConvertError
  rtl::Currency AsCurrency() const;  // raises rtl::EConvertError
  // Date-time: numbers are the day count itself; a text is read as
  // "dd/mm/yyyy [hh:nn[:ss]]". Raises rtl::EConvertError.
  rtl::TDateTime AsDateTime() const;
  // Boolean: numbers are true when not 0; a text "true"/"false" (any case) or
  // a number. Raises rtl::EConvertError.
  bool AsBoolean() const;

  friend bool operator==(const TValorCampo& a, const TValorCampo& b) { return a.v_ == b.v_; }

private:
  std::variant<std::monostate, std::string, int64_t, double, rtl::Currency, bool> v_;
};

}  // namespace foundation
