/*
 * Converts numbers to and from text and rounds them in decimal. Doubles are first written with 15
 * significant digits and rounded from those digits, so 1.005, whose stored value lies slightly
 * below, still becomes 1.01 at two places. FormatFloat tries FormatPlain for masks of bare
 * placeholders and otherwise has FormatFloatGeneral split the mask, parse it into tokens and
 * render them; both routes must give the same text, so a change to one needs its twin in the
 * other. Currency works on an integer count of ten-thousandths, with 128-bit intermediates and
 * DivRound for the rounding.
 */
#include "rtl/numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "rtl/exception.h"
#include "rtl/rounded_digits.h"

namespace rtl {

// ---------------------------------------------------------------- integers
std::string IntToStr(int64_t v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

namespace {
// Takes leading blanks, one sign, then "$" or "0x" for hexadecimal, so "-$10" is -16. Trailing
// blanks are refused. The output is written on success only.
bool ParseInt64(std::string_view s, int64_t& out) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
  int base = 10;
  if (i < s.size() && s[i] == '$') { base = 16; ++i; }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { base = 16; i += 2; }
  // Nothing left after sign or prefix means no number: "", "-", "$" and "0x" all fail here.
  if (i >= s.size()) return false;
  uint64_t acc = 0;
  // The negative range reaches one further than the positive. The limit holds for hexadecimal as
  // well, so sixteen F's are refused instead of wrapping to -1.
  const uint64_t limit = neg ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                             : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tests acc * base + d against the limit before computing it, so nothing overflows. With acc
    // at 922337203685477580, a final 7 passes, while for 8 the quotient is one lower and the
    // number is refused.
    if (acc > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    acc = acc * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  // Negating in unsigned arithmetic also yields the smallest int64, whose magnitude has no signed
  // counterpart.
  out = neg ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  return true;
}
[[noreturn]] void RaiseInt(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' não é um número inteiro válido");
}
[[noreturn]] void RaiseFloat(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' não é um número válido");
}
}  // namespace

bool TryStrToInt64(std::string_view s, int64_t& out) { return ParseInt64(s, out); }
bool TryStrToInt(std::string_view s, int& out) {
  int64_t v;
  // The range test keeps the cast below from changing the value; a number that fits 64 bits but
  // not an int counts as a failed parse.
  if (!ParseInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}
int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) RaiseInt(s);
  return v;
}
int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!ParseInt64(s, v)) RaiseInt(s);
  return v;
}
int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}
int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return ParseInt64(s, v) ? v : def;
}
// The digit count is a minimum: 10 with four digits gives "000A", and longer numbers are not cut.
// The do loop runs once even for zero, which gives "0".
std::string IntToHex(uint64_t v, int digits) {
  static const char* kHex = "0123456789ABCDEF";
  std::string r;
  do { r.insert(r.begin(), kHex[v & 15]); v >>= 4; } while (v);
  while (static_cast<int>(r.size()) < digits) r.insert(r.begin(), '0');
  return r;
}

// ---------------------------------------------------------------- floats
bool TryStrToFloat(std::string_view s, double& out, char decimalSeparator) {
  // Builds a copy with '.' as the decimal mark, the one from_chars reads. Restricting the
  // characters first refuses words such as "inf" and "nan", and also '.' when the caller's
  // separator is something else.
  std::string t;
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  if (b == e) return false;
  t.reserve(e - b);
  bool seenSep = false;
  for (size_t i = b; i < e; ++i) {
    char c = s[i];
    if (c == decimalSeparator) {
      if (seenSep) return false;
      seenSep = true;
      t.push_back('.');
    } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E') {
      t.push_back(c);
    } else {
      return false;
    }
  }
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // from_chars accepts a leading minus but no plus.
  if (*first == '+') ++first;
  double v = 0;
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  // The whole text must be used up, so "1e5e" fails, and so does a value outside the range of
  // double. The output is left alone in both cases.
  if (r.ec != std::errc() || r.ptr != last) return false;
  out = v;
  return true;
}
double StrToFloat(std::string_view s, char decimalSeparator) {
  double v;
  if (!TryStrToFloat(s, v, decimalSeparator)) RaiseFloat(s);
  return v;
}
double StrToFloatDef(std::string_view s, double def, char decimalSeparator) {
  double v;
  return TryStrToFloat(s, v, decimalSeparator) ? v : def;
}

namespace {
// A decimal view of a value: digits (no leading zeros beyond one "0"), split at the point.
struct Decimal {
  bool neg = false;
  std::string intDigits;   // at least "0"
  std::string fracDigits;  // exactly `places` digits
  bool IsZero() const {
    for (char c : intDigits) if (c != '0') return false;
    for (char c : fracDigits) if (c != '0') return false;
    return true;
  }
};

// The value's 15-significant-digit form, rounded to `places` decimals.
Decimal ToDecimal(double v, int places, RoundMode mode) {
  // Infinities and NaN are treated as zero, and negative places as none.
  Decimal d;
  if (places < 0) places = 0;
  if (!std::isfinite(v)) v = 0;
  d.neg = std::signbit(v) && v != 0;
  double a = std::fabs(v);
  std::string digits;
  int exp10 = 0;  // value = 0.d1d2... * 10^(exp10)
  if (a == 0) {
    digits = "0";
    exp10 = 1;
  } else {
    char buf[64];
    // Fourteen decimals in scientific form make 15 significant digits. 123.45 gives the digits
    // "123450000000000" with exp10 3, meaning 0.12345 times 10^3.
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    std::string sci(buf, r.ptr);  // d.dddddddddddddde[+-]XX
    auto epos = sci.find('e');
    digits.push_back(sci[0]);
    digits.append(sci.substr(2, epos - 2));
    exp10 = std::atoi(sci.c_str() + epos + 1) + 1;
  }
  // Number of digits to keep: those before the point plus `places`.
  int keep = exp10 + places;
  // Worked case: 123.45 to one place keeps 3 + 1 = 4 digits, "1234", and the next is '5' with
  // zeros after it. Half away from zero gives "1235", split below into 123.5; half even leaves
  // "1234", hence 123.4.
  std::string kept;
  // The value starts at least one digit beyond the rounding position, so it cannot round up:
  // 0.0004 to two places has keep -1. With keep 0 it still can: 0.006 becomes 0.01.
  if (keep < 0) {
    kept = "";
    exp10 = -places;  // all zero
  } else if (keep >= static_cast<int>(digits.size())) {
    kept = digits + std::string(static_cast<size_t>(keep - static_cast<int>(digits.size())), '0');
  } else {
    kept = digits.substr(0, static_cast<size_t>(keep));
    char next = digits[static_cast<size_t>(keep)];
    bool restZero = digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) == std::string::npos;
    bool up = false;
    switch (mode) {
      case RoundMode::HalfAwayFromZero: up = next >= '5'; break;
      case RoundMode::HalfEven:
        // A '5' is an exact tie only if zeros follow it. With nothing kept, the digit before
        // counts as even, so 0.005 to two places goes to zero.
        if (next > '5' || (next == '5' && !restZero)) up = true;
        else if (next == '5') up = !kept.empty() && ((kept.back() - '0') % 2 == 1);
        break;
      case RoundMode::Truncate: up = false; break;
    }
    if (up) {
      int i = static_cast<int>(kept.size()) - 1;
      // Carries through nines: 9.996 to two places keeps "999", which turns to "000" and gains a
      // leading 1. The split then reads "1000" as 10.00.
      while (i >= 0 && kept[static_cast<size_t>(i)] == '9') { kept[static_cast<size_t>(i)] = '0'; --i; }
      if (i >= 0) ++kept[static_cast<size_t>(i)];
      else { kept.insert(kept.begin(), '1'); ++exp10; }
    }
  }
  // Split kept digits (which represent value * 10^places as an integer) into parts.
  int intLen = static_cast<int>(kept.size()) - places;
  // Otherwise the value is below one and needs zeros in front: 0.05 to two places keeps "5", which
  // becomes the fraction "05".
  if (intLen > 0) {
    d.intDigits = kept.substr(0, static_cast<size_t>(intLen));
    d.fracDigits = kept.substr(static_cast<size_t>(intLen));
  } else {
    d.intDigits = "0";
    d.fracDigits = std::string(static_cast<size_t>(-intLen), '0') + kept;
  }
  d.fracDigits.resize(static_cast<size_t>(places), '0');
  auto nz = d.intDigits.find_first_not_of('0');
  d.intDigits = nz == std::string::npos ? "0" : d.intDigits.substr(nz);
  // The sign goes when rounding leaves zero, so -0.001 to two places prints "0.00" and not
  // "-0.00".
  if (d.IsZero()) d.neg = false;
  return d;
}

// Going through text gives the double nearest to the decimal; scaling by a power of ten could add
// an error of its own.
double DecimalToDouble(const Decimal& d) {
  std::string t = (d.neg ? "-" : "") + d.intDigits;
  if (!d.fracDigits.empty()) t += "." + d.fracDigits;
  double v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}
}  // namespace

double RoundDecimal(double v, int places, RoundMode mode) {
  return DecimalToDouble(ToDecimal(v, places, mode));
}

// Since ToDecimal takes non-finite values as zero, they print as zero here; FloatToStr names them
// instead.
std::string FloatToFixed(double v, int places, char decimalSeparator) {
  Decimal d = ToDecimal(v, places, RoundMode::HalfAwayFromZero);
  std::string r = d.neg ? "-" : "";
  r += d.intDigits;
  if (places > 0) { r.push_back(decimalSeparator); r += d.fracDigits; }
  return r;
}

// Gives the shortest form of the 15-digit value, so 0.1 + 0.2 prints "0.3". Exponents from -5 to
// 14 are written out in full: 0.00001 stays as it is, 0.000001 becomes "1E-6" and 10^15 becomes
// "1E15".
std::string FloatToStr(double v, char decimalSeparator) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  if (v == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  std::string sci(buf, r.ptr);
  auto epos = sci.find('e');
  std::string digits = sci.substr(0, 1) + sci.substr(2, epos - 2);
  int exp = std::atoi(sci.c_str() + epos + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  if (exp >= 15 || exp < -5) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) { out.push_back(decimalSeparator); out += digits.substr(1); }
    out += "E" + std::string(exp < 0 ? "-" : "") + std::to_string(std::abs(exp));
    return out;
  }
  if (exp >= 0) {
    // Trailing zeros were stripped above, so whole numbers may need them back: 1200 has digits
    // "12" and exponent 3, and is padded to four characters.
    std::string ip = digits.substr(0, std::min(digits.size(), static_cast<size_t>(exp + 1)));
    ip.resize(static_cast<size_t>(exp + 1), '0');
    out += ip;
    if (digits.size() > static_cast<size_t>(exp + 1)) {
      out.push_back(decimalSeparator);
      out += digits.substr(static_cast<size_t>(exp + 1));
    }
  } else {
    out += "0";
    out.push_back(decimalSeparator);
    out += std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  }
  return out;
}

// ---------------------------------------------------------------- FormatFloat
namespace {
struct MaskToken {
  enum Kind { Zero, Hash, Point, Literal } kind;
  std::string text;
};
// One parsed part of a mask. The thousands flag applies to the integer part wherever the comma
// stood, and expDigits is the least number of exponent digits.
struct Section {
  std::vector<MaskToken> tokens;
  bool thousands = false;
  bool scientific = false;
  bool expPlus = false;
  int expDigits = 0;
  std::string expLiteral;  // "E" or "e"
};

// Splits at ';' outside quotes. The quotes stay in the text because ParseSection still needs them
// to tell literals from placeholders. The result has at least one element, even for an empty mask.
std::vector<std::string> SplitSections(std::string_view mask) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
      out.back().push_back(c);
    } else if (c == '"' || c == '\'') {
      quote = c;
      out.back().push_back(c);
    } else if (c == ';') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

Section ParseSection(std::string_view m) {
  Section s;
  bool seenPoint = false;
  for (size_t i = 0; i < m.size(); ++i) {
    char c = m[i];
    if (c == '"' || c == '\'') {
      size_t j = m.find(c, i + 1);
      // A quote that is not closed runs to the end of the mask. Setting i to the closing quote
      // lets the loop step past it.
      if (j == std::string_view::npos) j = m.size();
      s.tokens.push_back({MaskToken::Literal, std::string(m.substr(i + 1, j - i - 1))});
      i = j;
    } else if (c == '0') {
      s.tokens.push_back({MaskToken::Zero, {}});
    } else if (c == '#') {
      s.tokens.push_back({MaskToken::Hash, {}});
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
      s.tokens.push_back({MaskToken::Point, {}});
    } else if (c == '.') {
      // a second point is ignored, as the runtime does
    } else if (c == ',') {
      s.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < m.size() && (m[i + 1] == '+' || m[i + 1] == '-')) {
      // An exponent needs a sign right after the letter; without one the letter is plain text.
      // "0.00E+000" sets expPlus and three exponent digits.
      s.scientific = true;
      s.expLiteral = std::string(1, c);
      s.expPlus = m[i + 1] == '+';
      size_t j = i + 2;
      while (j < m.size() && m[j] == '0') { ++s.expDigits; ++j; }
      i = j - 1;
    } else {
      s.tokens.push_back({MaskToken::Literal, std::string(1, c)});
    }
  }
  return s;
}

// A separator goes where the count of digits still to come is a multiple of three: "1234567" gives
// breaks before 4 and 5. The test on i avoids one in front of "123".
std::string Group(const std::string& digits, char sep) {
  std::string r;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r.push_back(sep);
    r.push_back(digits[static_cast<size_t>(i)]);
  }
  return r;
}

// Works in three stages: count the placeholders, get the rounded digits and fit them to those
// counts, then walk the tokens to emit them. withSign is false when the section marks negatives by
// its own text.
std::string Render(const Section& s, double v, bool withSign, char dsep, char tsep) {
  // Placeholder counts.
  int intZero = 0, intPh = 0, fracZero = 0, fracPh = 0;
  bool afterPoint = false, seenZeroInt = false;
  int lastFracZero = 0;
  for (const auto& t : s.tokens) {
    if (t.kind == MaskToken::Point) { afterPoint = true; continue; }
    if (t.kind == MaskToken::Literal) continue;
    if (!afterPoint) {
      ++intPh;
      if (t.kind == MaskToken::Zero) seenZeroInt = true;
      // From the first '0' on, a later '#' is required too: "0#" prints 5 as "05", while "#,##0"
      // requires just one digit.
      if (seenZeroInt) ++intZero;
    } else {
      ++fracPh;
      if (t.kind == MaskToken::Zero) { ++fracZero; lastFracZero = fracPh; }
    }
  }
  (void)fracZero;
  // A section with no placeholders prints its text alone; neither the value nor a sign appears.
  if (intPh == 0 && fracPh == 0) {
    std::string lit;
    for (const auto& t : s.tokens) lit += t.text;
    return lit;
  }
  std::string intDigits, fracDigits, expText;
  bool neg = false;
  if (s.scientific) {
    double a = std::fabs(v);
    int e = 0;
    if (a != 0) {
      // Picks the exponent so that the mantissa fills the integer placeholders: 12345 with
      // "00.0E+0" has 4 - 1 = 3 and a mantissa of 12.345, giving "12.3E+3". With none before the
      // point, the mantissa falls below one.
      e = static_cast<int>(std::floor(std::log10(a))) - (intPh > 0 ? intPh - 1 : -1);
      double m = a / std::pow(10.0, e);
      Decimal d = ToDecimal(m, fracPh, RoundMode::HalfAwayFromZero);
      // Rounding can add a digit: 9.996 with "0.00E+00" first becomes 10.00, so the exponent goes
      // up and the mantissa is taken again, giving "1.00E+01".
      if (static_cast<int>(d.intDigits.size()) > std::max(intPh, 1)) {
        ++e;
        d = ToDecimal(a / std::pow(10.0, e), fracPh, RoundMode::HalfAwayFromZero);
      }
      intDigits = d.intDigits;
      fracDigits = d.fracDigits;
    } else {
      intDigits = "0";
      fracDigits = std::string(static_cast<size_t>(fracPh), '0');
    }
    neg = v < 0 && a != 0;
    std::string ed = std::to_string(std::abs(e));
    while (static_cast<int>(ed.size()) < s.expDigits) ed.insert(ed.begin(), '0');
    expText = s.expLiteral + (e < 0 ? "-" : (s.expPlus ? "+" : "")) + ed;
  } else {
    Decimal d = ToDecimal(v, fracPh, RoundMode::HalfAwayFromZero);
    neg = d.neg;
    intDigits = d.intDigits;
    fracDigits = d.fracDigits;
  }
  // Optional fraction digits: drop trailing zeros past the last required '0'.
  while (static_cast<int>(fracDigits.size()) > lastFracZero && !fracDigits.empty() && fracDigits.back() == '0')
    fracDigits.pop_back();
  // A lone zero is dropped and returns only where the mask requires it: 0.5 is ".50" with "#.00"
  // and "0.50" with "0.00".
  if (intDigits == "0") intDigits.clear();
  while (static_cast<int>(intDigits.size()) < intZero) intDigits.insert(intDigits.begin(), '0');

  // Distribute the integer digits right-aligned over the integer placeholders.
  std::vector<std::string> slot(static_cast<size_t>(intPh));
  {
    // Digits in excess of the placeholders all go into the first slot: 12345 with "00-00" fills
    // the slots with "12", "3", "4" and "5", printed as "123-45".
    int di = static_cast<int>(intDigits.size()) - 1;
    for (int p = intPh - 1; p >= 0; --p) {
      if (di >= 0) slot[static_cast<size_t>(p)] = std::string(1, intDigits[static_cast<size_t>(di--)]);
    }
    if (di >= 0 && intPh > 0) slot[0] = intDigits.substr(0, static_cast<size_t>(di + 1)) + slot[0];
  }
  bool simpleInt = true;  // no literal between integer placeholders
  {
    int seen = 0;
    bool pendingLiteral = false;
    afterPoint = false;
    for (const auto& t : s.tokens) {
      if (t.kind == MaskToken::Point) { afterPoint = true; break; }
      // Text before the first placeholder or after the last does not matter; it must have
      // placeholders on both sides to force the slot-by-slot output, which does no grouping.
      if (t.kind == MaskToken::Literal) { if (seen > 0) pendingLiteral = true; continue; }
      if (pendingLiteral && seen > 0) simpleInt = false;
      ++seen;
    }
  }
  std::string out;
  // The minus is held back until the first placeholder or point, so leading text stays in front:
  // -5 with "$ 0.00" gives "$ -5.00".
  bool signDone = !withSign || !neg;
  afterPoint = false;
  int ip = 0, fp = 0;
  bool intEmitted = false;
  for (size_t k = 0; k < s.tokens.size(); ++k) {
    const auto& t = s.tokens[k];
    if (t.kind == MaskToken::Literal) { out += t.text; continue; }
    if (t.kind == MaskToken::Point) {
      afterPoint = true;
      if (!signDone) { out += "-"; signDone = true; }
      if (!intEmitted && simpleInt && intPh == 0) {}
      // No decimal mark without fraction digits: 5 with "0.##" prints "5".
      if (!fracDigits.empty()) out.push_back(dsep);
      continue;
    }
    if (!afterPoint) {
      if (!signDone) { out += "-"; signDone = true; }
      if (simpleInt) {
        // The first integer placeholder emits the whole integer part, which is what lets grouping
        // span it; the later ones add nothing.
        if (!intEmitted) {
          out += s.thousands ? Group(intDigits, tsep) : intDigits;
          intEmitted = true;
        }
      } else {
        out += slot[static_cast<size_t>(ip)];
      }
      ++ip;
    } else {
      if (fp < static_cast<int>(fracDigits.size())) out.push_back(fracDigits[static_cast<size_t>(fp)]);
      ++fp;
    }
  }
  if (!signDone) out.insert(out.begin(), '-');
  out += expText;
  return out;
}
}  // namespace

namespace detail {
namespace {
// The 15 significant digits of a > 0 when it is the double nearest to a
// decimal of at most 15 digits and 10 places (prices, quantities, rates):
// that decimal then is a's 15-digit form, since a lies within half a unit
// of its last bit of it, far inside half a unit of its fifteenth digit.
// Taken from the integer instead of the general conversion.
bool DigitosCurtos(double a, char* digits, int& exp10) {
  static constexpr double kPotencias[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
  // Written as a negation so that NaN is turned away as well.
  if (!(a > 0) || a >= 1e15) return false;
  for (int k = 0; k <= 10; ++k) {
    const double t = a * kPotencias[k];
    if (t >= 1e15) return false;
    const double m = std::nearbyint(t);
    // The product may be inexact, hence the rounding, but the division is the proof: m and the
    // power are exact doubles, so their quotient is the double nearest to that decimal. For 12.5,
    // k = 0 fails and k = 1 gives 125 / 10, a match, with exp10 3 - 1 = 2.
    if (m / kPotencias[k] != a) continue;
    if (m < 1) return false;
    auto v = static_cast<uint64_t>(m);
    char d[16];
    int tamanho = 0;
    for (; v != 0; v /= 10) d[15 - tamanho++] = static_cast<char>('0' + v % 10);
    std::memcpy(digits, d + 16 - tamanho, static_cast<size_t>(tamanho));
    std::memset(digits + tamanho, '0', static_cast<size_t>(15 - tamanho));
    exp10 = tamanho - k;
    return true;
  }
  return false;
}
}  // namespace

// On success `kept` holds n digits of a times 10^places, rounded half away from zero as ToDecimal
// does it, and without a terminator. n is 0 when the value lies wholly below the rounding
// position. exp10 describes the value before rounding; a carry shows in n instead.
bool RoundedDigits(double a, int places, char* kept, int room, int& n, int& exp10) {
  char digits[15];
  exp10 = 1;
  if (a == 0) {
    std::memset(digits, '0', 15);
  } else if (!DigitosCurtos(a, digits, exp10)) {
    char buf[32];  // d.dddddddddddddde[+-]XXX
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    // One digit, the point and fourteen decimals put the 'e' at offset 16. The length test has to
    // come before the read, since shorter output such as "inf" leaves that byte unset.
    const char* e = buf + 16;
    int expoente = 0;
    if (r.ec != std::errc() || e >= r.ptr || *e != 'e' ||
        std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, expoente).ec != std::errc())
      return false;
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    exp10 = expoente + 1;
  }
  const int keep = exp10 + places;
  n = 0;
  // Checked before anything is written to `kept`. All nines need one place more: "999" becomes
  // "1000".
  if (keep + 1 > room) return false;  // room for the carry digit as well
  if (keep >= 15) {
    std::memcpy(kept, digits, 15);
    std::memset(kept + 15, '0', static_cast<size_t>(keep - 15));
    n = keep;
  } else if (keep >= 0) {
    std::memcpy(kept, digits, static_cast<size_t>(keep));
    n = keep;
    if (digits[keep] >= '5') {
      int i = n - 1;
      while (i >= 0 && kept[i] == '9') kept[i--] = '0';
      if (i >= 0) {
        ++kept[i];
      } else {
        std::memmove(kept + 1, kept, static_cast<size_t>(n));
        kept[0] = '1';  // one digit more, in front
        ++n;
      }
    }
  }
  return true;
}
}  // namespace detail

namespace {
// FormatFloat for a mask of digit placeholders only ("#,##0.00", ",0.000",
// "0"): the digits the general interpreter gives, without building its tokens
// and strings. False when the mask or the value needs the general interpreter.
bool FormatPlain(std::string_view mask, double v, char dsep, char tsep, std::string& out) {
  // Counts follow the rules of Render: placeholders after the first '0' are required, and
  // lastFracZero is the position of the last required decimal.
  int intPh = 0, intZero = 0, fracPh = 0, lastFracZero = 0;
  bool thousands = false, point = false, zeroSeen = false;
  for (char c : mask) {
    if (c == '0' || c == '#') {
      if (point) {
        ++fracPh;
        if (c == '0') lastFracZero = fracPh;
      } else {
        ++intPh;
        zeroSeen = zeroSeen || c == '0';
        if (zeroSeen) ++intZero;
      }
    } else if (c == ',') {
      thousands = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // These limits keep the fixed buffers large enough: below 10^18 there are at most 19 integer
  // digits after rounding to 15, and with 20 decimals that makes 39 of the 64 places in `kept`.
  // Anything beyond goes to the general route.
  if (intPh == 0 || intZero > 64 || fracPh > 20 || !std::isfinite(v) || std::fabs(v) >= 1e18) return false;

  // The 15-significant-digit form, rounded half away from zero to `fracPh`
  // decimals: `kept` holds the value times 10^fracPh.
  char kept[64];
  int n = 0;
  int exp10 = 0;
  if (!detail::RoundedDigits(std::fabs(v), fracPh, kept, sizeof kept, n, exp10)) return false;
  // Integer and fraction digits.
  char frac[24];
  std::string_view intDigits;
  const int intLen = n - fracPh;
  if (intLen > 0) {
    intDigits = std::string_view(kept, static_cast<size_t>(intLen));
    std::memcpy(frac, kept + intLen, static_cast<size_t>(fracPh));
  } else {
    intDigits = "0";
    // Zeros and kept digits together fill the fraction exactly: 0.05 with "0.00" has n 1 and
    // intLen -1, so one zero and then the 5.
    std::memset(frac, '0', static_cast<size_t>(-intLen));
    std::memcpy(frac - intLen, kept, static_cast<size_t>(n));
  }
  while (intDigits.size() > 1 && intDigits.front() == '0') intDigits.remove_prefix(1);
  bool zero = intDigits == "0";
  for (int i = 0; i < fracPh && zero; ++i) zero = frac[i] == '0';
  // The sign is decided on the rounded digits, so -0.001 with "0.00" has no minus.
  const bool neg = std::signbit(v) && !zero;
  int fracLen = fracPh;
  while (fracLen > lastFracZero && frac[fracLen - 1] == '0') --fracLen;
  if (intDigits == "0") intDigits = {};

  out.clear();
  out.reserve(static_cast<size_t>(intZero + fracLen) + intDigits.size() * 4 / 3 + 3);
  if (neg) out += '-';
  const int width = std::max(static_cast<int>(intDigits.size()), intZero);
  const int pad = width - static_cast<int>(intDigits.size());
  for (int i = 0; i < width; ++i) {
    // Grouping counts the padding zeros too: 12 with "0,000" prints "0,012".
    if (thousands && i > 0 && (width - i) % 3 == 0) out += tsep;
    out += i < pad ? '0' : intDigits[static_cast<size_t>(i - pad)];
  }
  if (fracLen > 0) {
    out += dsep;
    out.append(frac, static_cast<size_t>(fracLen));
  }
  return true;
}
}  // namespace

std::string FormatFloat(std::string_view mask, double v, char decimalSeparator, char thousandSeparator) {
  if (mask.empty()) return FloatToStr(v, decimalSeparator);
  std::string out;
  if (FormatPlain(mask, v, decimalSeparator, thousandSeparator, out)) return out;
  return detail::FormatFloatGeneral(mask, v, decimalSeparator, thousandSeparator);
}

namespace detail {
std::string FormatFloatGeneral(std::string_view mask, double v, char decimalSeparator, char thousandSeparator) {
  if (mask.empty()) return FloatToStr(v, decimalSeparator);
  auto secs = SplitSections(mask);
  Section first = ParseSection(secs[0]);
  // Zero and negative sections look at the value as the first section would round it.
  int fracPh = 0;
  bool ap = false;
  for (const auto& t : first.tokens) {
    if (t.kind == MaskToken::Point) ap = true;
    else if (ap && t.kind != MaskToken::Literal) ++fracPh;
  }
  // The section is chosen by the rounded value: with "0.00;(0.00);nil", -5 gives "(5.00)" but
  // -0.001 gives "nil". A missing or empty section falls back to the first.
  Decimal d = ToDecimal(v, fracPh, RoundMode::HalfAwayFromZero);
  if (d.IsZero() && secs.size() >= 3 && !secs[2].empty())
    return Render(ParseSection(secs[2]), 0.0, false, decimalSeparator, thousandSeparator);
  // Passes the magnitude without a sign, because the negative section's own text marks it.
  if (v < 0 && !d.IsZero() && secs.size() >= 2 && !secs[1].empty())
    return Render(ParseSection(secs[1]), -v, false, decimalSeparator, thousandSeparator);
  return Render(first, v, true, decimalSeparator, thousandSeparator);
}
}  // namespace detail

// ---------------------------------------------------------------- Currency
namespace {
// Divides with the rounding asked for. The divisor is made positive so that the sign of num alone
// tells which way is away from zero, as integer division truncates. 25 / 10 is a tie: half away
// gives 3, half even 2, truncation 2.
int64_t DivRound(__int128 num, __int128 den, RoundMode mode) {
  if (den < 0) { num = -num; den = -den; }
  __int128 q = num / den;
  __int128 r = num % den;
  if (r == 0 || mode == RoundMode::Truncate) return static_cast<int64_t>(q);
  __int128 ar = r < 0 ? -r : r;
  bool away;
  if (ar * 2 > den) away = true;
  else if (ar * 2 < den) away = false;
  else away = (mode == RoundMode::HalfAwayFromZero) ? true : ((q % 2) != 0);
  if (away) q += (num < 0) ? -1 : 1;
  return static_cast<int64_t>(q);
}
}  // namespace

Currency::Currency(double v) {
  if (!std::isfinite(v) || v == 0) return;
  // v = mant * 2^exp exactly; raw is mant * 10000 * 2^exp to the nearest
  // integer, ties to even, decided on the exact binary value.
  int e = 0;
  // A double has 53 significant bits, so scaling the fraction by 2^53 gives an exact integer. For
  // 0.5 that is 2^52 with exponent -53; times 10000 and shifted back it gives 5000.
  const double m = std::frexp(v, &e);
  const auto mant = static_cast<int64_t>(std::ldexp(m, 53));
  const int exp = e - 53;
  const bool neg = mant < 0;
  __int128 a = static_cast<__int128>(neg ? -mant : mant) * kScale;
  constexpr __int128 kMax = std::numeric_limits<int64_t>::max();
  if (exp >= 0) {
    // The limit is shifted down rather than the value up, so the test itself cannot overflow; the
    // bound on exp keeps that shift within a sensible range.
    if (exp > 63 || a > (kMax >> exp)) throw EConvertError("Valor monetário fora dos limites");
    a <<= exp;
  } else if (-exp > 100) {
    a = 0;
  } else {
    // r holds the bits that are shifted out; comparing it with half a unit decides the rounding
    // without any floating-point step.
    const int sh = -exp;
    const __int128 q = a >> sh;
    const __int128 r = a - (q << sh);
    const __int128 half = static_cast<__int128>(1) << (sh - 1);
    a = q + ((r > half || (r == half && (q & 1) != 0)) ? 1 : 0);
  }
  if (a > kMax) throw EConvertError("Valor monetário fora dos limites");
  raw_ = neg ? -static_cast<int64_t>(a) : static_cast<int64_t>(a);
}

// Accepts one sign, digits and one separator, with blanks around; ".5" and "5." pass, while a lone
// separator, grouping marks and exponents fail. The output is set on success only.
bool Currency::TryParse(std::string_view s, Currency& out, char decimalSeparator) {
  size_t i = 0, e = s.size();
  while (i < e && (s[i] == ' ' || s[i] == '\t')) ++i;
  while (e > i && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  if (i >= e) return false;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') { neg = s[i] == '-'; ++i; }
  __int128 acc = 0;
  int decimals = 0;
  bool seenSep = false, anyDigit = false;
  __int128 extra = 0;  // digits past the fourth decimal, for rounding
  int extraDigits = 0;
  bool beyondExtra = false;  // a non-zero digit past those kept in `extra`
  for (; i < e; ++i) {
    char c = s[i];
    if (c == decimalSeparator && !seenSep) { seenSep = true; continue; }
    if (c < '0' || c > '9') return false;
    anyDigit = true;
    // Four decimals go into the amount. The next eighteen are kept for rounding, and of those
    // after them it matters only whether one is non-zero.
    if (seenSep && decimals >= 4) {
      if (extraDigits < 18) { extra = extra * 10 + (c - '0'); ++extraDigits; }
      else if (c != '0') beyondExtra = true;
      continue;
    }
    acc = acc * 10 + (c - '0');
    // Checking after each digit keeps the accumulator far from the limits of 128 bits, however
    // long the input.
    if (acc > static_cast<__int128>(std::numeric_limits<int64_t>::max())) return false;
    if (seenSep) ++decimals;
  }
  if (!anyDigit) return false;
  // Brings the number to ten-thousandths: "1.5" has 15 with one decimal and becomes 15000.
  while (decimals < 4) { acc *= 10; ++decimals; }
  if (extraDigits > 0) {
    __int128 half = 5;
    for (int k = 1; k < extraDigits; ++k) half *= 10;
    // Ties go to the even neighbour: "1.00005" stays at 10000 and "1.00015" goes from 10001 to
    // 10002. A non-zero digit further out means it was no tie.
    if (extra > half || (extra == half && (beyondExtra || (acc % 2) != 0))) acc += 1;
  }
  // Scaling and rounding may have pushed the amount past the limit since the check in the loop.
  if (acc > static_cast<__int128>(std::numeric_limits<int64_t>::max())) return false;
  out = FromRaw(neg ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc));
  return true;
}

Currency Currency::Parse(std::string_view s, char decimalSeparator) {
  Currency c;
  if (!TryParse(s, c, decimalSeparator)) RaiseFloat(s);
  return c;
}

Currency Currency::Round(int places, RoundMode mode) const {
  if (places >= 4) return *this;
  if (places < 0) places = 0;
  int64_t unit = 1;
  for (int i = places; i < 4; ++i) unit *= 10;
  // Multiplying back keeps the scale: 1.2345 to two places is 12345 / 100 = 123, then 12300.
  return FromRaw(DivRound(raw_, unit, mode) * unit);
}

std::string Currency::ToString(int places, char decimalSeparator) const {
  if (places > 4) {
    std::string base = ToString(4, decimalSeparator);
    return base + std::string(static_cast<size_t>(places - 4), '0');
  }
  if (places < 0) places = 0;
  int64_t unit = 1;
  for (int i = places; i < 4; ++i) unit *= 10;
  // The sign is taken after rounding, so an amount that rounds to zero prints without a minus.
  // -1.2345 to two places gives -123, printed as "-1.23".
  int64_t q = DivRound(raw_, unit, RoundMode::HalfAwayFromZero);
  bool neg = q < 0;
  uint64_t a = neg ? static_cast<uint64_t>(0) - static_cast<uint64_t>(q) : static_cast<uint64_t>(q);
  uint64_t pow10 = 1;
  for (int i = 0; i < places; ++i) pow10 *= 10;
  std::string r = neg ? "-" : "";
  r += std::to_string(a / pow10);
  if (places > 0) {
    // The remainder loses its leading zeros as a number: 1.05 leaves 5, which is padded to "05".
    std::string f = std::to_string(a % pow10);
    while (static_cast<int>(f.size()) < places) f.insert(f.begin(), '0');
    r.push_back(decimalSeparator);
    r += f;
  }
  return r;
}

// Both factors carry the scale, so the product has it twice and is divided by it once: 1.5 *
// 0.3333 is 49995000 / 10000 = 4999.5, and the tie goes to the even 5000, that is 0.5.
Currency operator*(Currency a, Currency b) {
  __int128 p = static_cast<__int128>(a.raw_) * b.raw_;
  return Currency::FromRaw(DivRound(p, Currency::kScale, RoundMode::HalfEven));
}
Currency operator/(Currency a, Currency b) {
  if (b.raw_ == 0) throw EConvertError("Divisão por zero");
  // Scaling the dividend first preserves four decimals in the quotient: 1 / 3 is 100000000 /
  // 30000, rounded to 3333, that is 0.3333.
  __int128 n = static_cast<__int128>(a.raw_) * Currency::kScale;
  return Currency::FromRaw(DivRound(n, b.raw_, RoundMode::HalfEven));
}

}  // namespace rtl
