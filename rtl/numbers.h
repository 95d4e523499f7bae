#pragma once
// Locale-free numbers: conversions, formatting masks and the fixed-point Currency.
// Nothing here reads the process locale (Qt sets it from the environment).
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// ---- integers ----
std::string IntToStr(int64_t v);
// Raises EConvertError("'<s>' não é um número inteiro válido") on bad input (blanks around are not allowed, as the runtime).
int StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int StrToIntDef(std::string_view s, int def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt(std::string_view s, int& out);
bool TryStrToInt64(std::string_view s, int64_t& out);
std::string IntToHex(uint64_t v, int digits);  // upper case, zero-filled to digits

// ---- floating point ----
// Parses a decimal number with the given decimal separator ('.' or ','); an
// exponent is accepted; no thousand separators. Raises EConvertError
// ("'<s>' não é um número válido") on bad input.
double StrToFloat(std::string_view s, char decimalSeparator = '.');
double StrToFloatDef(std::string_view s, double def, char decimalSeparator = '.');
bool TryStrToFloat(std::string_view s, double& out, char decimalSeparator = '.');
// Shortest text that reads back as the same value with 15 significant digits
// (the runtime's FloatToStr): "1.5", "0.1", "100", "1E20".
std::string FloatToStr(double v, char decimalSeparator = '.');

// FormatFloat with the runtime's mask language: '0' digit, '#' optional digit,
// '.' decimal point, ',' thousands, "E+"/"E-" exponent, quoted literals,
// ';' sections (positive;negative;zero). The value is rounded half away from
// zero on its 15-significant-digit decimal form, so 2.675 with "0.00" gives
// "2.68" and 1.005 gives "1.01". A result that rounds to zero never shows a
// minus sign. `decimalSeparator` and `thousandSeparator` are what the output uses.
std::string FormatFloat(std::string_view mask, double v, char decimalSeparator = '.',
                        char thousandSeparator = ',');
namespace detail {
// The mask interpreter itself, without the short way FormatFloat takes for
// masks of digit placeholders only; the two give the same text.
std::string FormatFloatGeneral(std::string_view mask, double v, char decimalSeparator, char thousandSeparator);
}  // namespace detail

// Rounding of a double to `places` decimals on its 15-digit decimal form.
enum class RoundMode { HalfAwayFromZero, HalfEven, Truncate };
double RoundDecimal(double v, int places, RoundMode mode = RoundMode::HalfAwayFromZero);
// Fixed decimals, "." or ",": FloatToFixed(1.5, 2) == "1.50".
std::string FloatToFixed(double v, int places, char decimalSeparator = '.');

// ---- Currency: int64 scaled by 10,000 ----
class Currency {
public:
  static constexpr int64_t kScale = 10000;
  constexpr Currency() = default;
  // From a double: the ten-thousandth nearest its exact binary value, ties to
  // even (as the FPU store does); NaN and infinities give 0, a value beyond
  // the type raises EConvertError.
  Currency(double v);  // NOLINT(google-explicit-constructor): numeric literal convenience
  Currency(int v) : raw_(static_cast<int64_t>(v) * kScale) {}
  Currency(int64_t v) : raw_(v * kScale) {}
  static constexpr Currency FromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }
  // Exact decimal text ("12.3456", "-0.5", "1,25" with ',' separator); raises EConvertError.
  static Currency Parse(std::string_view s, char decimalSeparator = '.');
  static bool TryParse(std::string_view s, Currency& out, char decimalSeparator = '.');

  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / kScale; }
  explicit operator double() const { return ToDouble(); }
  // Rounded to `places` (0..4) decimals with the given tie rule.
  Currency Round(int places, RoundMode mode = RoundMode::HalfAwayFromZero) const;
  // Exact text with `places` decimals (rounded half away from zero); never "-0.00".
  std::string ToString(int places = 2, char decimalSeparator = '.') const;
  bool IsZero() const { return raw_ == 0; }

  friend Currency operator+(Currency a, Currency b) { return FromRaw(a.raw_ + b.raw_); }
  friend Currency operator-(Currency a, Currency b) { return FromRaw(a.raw_ - b.raw_); }
  friend Currency operator-(Currency a) { return FromRaw(-a.raw_); }
  // Products and quotients round to the nearest ten-thousandth, ties to even.
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);
  Currency& operator+=(Currency b) { raw_ += b.raw_; return *this; }
  Currency& operator-=(Currency b) { raw_ -= b.raw_; return *this; }
  friend bool operator==(Currency a, Currency b) { return a.raw_ == b.raw_; }
  friend auto operator<=>(Currency a, Currency b) { return a.raw_ <=> b.raw_; }

private:
  int64_t raw_ = 0;
};

}  // namespace rtl
