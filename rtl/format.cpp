/*
 * Expands a pattern by walking it once: plain text is copied, and a directive takes the next
 * argument, turns it into a piece of text and hands that to Pad. Arguments are used strictly in
 * order, and surplus ones are ignored. A missing argument, a wrong kind or a pattern that breaks
 * off ends in BadFormat, which throws, so no partial result is returned. Number text comes from
 * rtl/numbers.h, which therefore decides rounding and digit limits.
 */
#include "rtl/format.h"

#include <cmath>
#include <vector>

#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace rtl {

namespace {
[[noreturn]] void BadFormat(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Width is compared with the byte count and never cuts: a piece already as long comes back
// unchanged, as does one with no width given (-1).
std::string Pad(std::string s, int width, bool left) {
  int len = static_cast<int>(s.size());
  if (width <= len) return s;
  std::string fill(static_cast<size_t>(width - len), ' ');
  return left ? s + fill : fill + s;
}
}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args) {
  std::vector<const FormatArg*> argv;
  for (const auto& a : args) argv.push_back(&a);
  std::string out;
  out.reserve(fmt.size() + 16);
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') { out.push_back(c); continue; }
    if (++i >= fmt.size()) BadFormat(fmt);
    if (fmt[i] == '%') { out.push_back('%'); continue; }
    bool left = false;
    if (fmt[i] == '-') { left = true; ++i; }
    int width = -1, prec = -1;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      width = (width < 0 ? 0 : width) * 10 + (fmt[i] - '0');
      ++i;
    }
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      prec = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') { prec = prec * 10 + (fmt[i] - '0'); ++i; }
    }
    if (i >= fmt.size()) BadFormat(fmt);
    char type = fmt[i];
    if (next >= argv.size()) BadFormat(fmt);
    const auto& v = argv[next++]->value();
    std::string piece;
    switch (type) {
      case 'd': case 'D': case 'u': case 'U': {
        if (!std::holds_alternative<int64_t>(v)) BadFormat(fmt);
        int64_t n = std::get<int64_t>(v);
        std::string digits = IntToStr(n < 0 ? -n : n);
        // Precision here is a minimum digit count. The zeros go in before the sign, so "%.5d" of
        // -42 gives "-00042".
        if (prec > 0) while (static_cast<int>(digits.size()) < prec) digits.insert(digits.begin(), '0');
        piece = (n < 0 ? "-" : "") + digits;
        break;
      }
      case 'x': case 'X': {
        if (!std::holds_alternative<int64_t>(v)) BadFormat(fmt);
        // The cast shows a negative number as its 64-bit two's complement: -1 gives sixteen F's.
        piece = IntToHex(static_cast<uint64_t>(std::get<int64_t>(v)), prec > 0 ? prec : 1);
        break;
      }
      case 's': case 'S': {
        if (!std::holds_alternative<std::string>(v)) BadFormat(fmt);
        piece = std::get<std::string>(v);
        // For strings the precision is a maximum length in bytes.
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(static_cast<size_t>(prec));
        break;
      }
      case 'f': case 'F': case 'n': case 'N': case 'e': case 'E': case 'g': case 'G': case 'm': case 'M': {
        double d;
        // Integers are not widened: "%f" with an int argument raises, so callers pass a double.
        if (std::holds_alternative<double>(v)) d = std::get<double>(v);
        else if (std::holds_alternative<int64_t>(v) && (type == 'f' || type == 'F')) BadFormat(fmt);
        else BadFormat(fmt);
        // Setting this bit lowercases an ASCII letter, so one test serves both cases.
        char t = static_cast<char>(type | 0x20);
        // For 'e' the precision counts significant digits, hence the minus one: "%.3e" uses the
        // mask "0.00E+000" and 1234.5 becomes "1.23E+003".
        if (t == 'f' || t == 'm') piece = FloatToFixed(d, prec < 0 ? 2 : prec);
        else if (t == 'n') piece = FormatFloat(prec == 0 ? "#,##0" : "#,##0." + std::string(static_cast<size_t>(prec < 0 ? 2 : prec), '0'), d);
        else if (t == 'e') piece = FormatFloat("0." + std::string(static_cast<size_t>(prec < 0 ? 14 : std::max(prec - 1, 0)), '0') + "E+000", d);
        else piece = FloatToStr(d);
        break;
      }
      default:
        BadFormat(fmt);
    }
    out += Pad(std::move(piece), width, left);
  }
  return out;
}

}  // namespace rtl
