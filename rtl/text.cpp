/*
 * Implements the text helpers in layers. The positional ones turn 1-based int arguments into
 * clamped 0-based byte ranges, and the ASCII case ones change only A to Z and a to z, so UTF-8
 * sequences pass through them intact. Most of the character-based helpers read through DecodeOne,
 * which moves the caller's index past one character or one malformed byte, and those that build
 * new characters write them with AppendUtf8. The XML checks work on the raw bytes instead. The
 * functions keep no changing state between calls.
 */
#include "rtl/text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace rtl {

namespace {
// Bytes of multi-byte UTF-8 sequences lie outside both letter ranges, so text can be mapped byte
// by byte without harming accented letters, and its length never changes.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

int Pos(std::string_view sub, std::string_view s, int offset) {
  // The offset is checked before the cast below, where 0 would otherwise wrap to a huge unsigned
  // value.
  if (sub.empty() || offset < 1 || offset > static_cast<int>(s.size())) return 0;
  // Search positions are 0-based and results 1-based: Pos("cd", "abcdcd", 4) searches from byte 3,
  // finds byte 4 and returns 5.
  auto p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int LastPos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  auto p = s.rfind(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Copy(std::string_view s, int index, int count) {
  int len = static_cast<int>(s.size());
  // Raising the index leaves the count alone, so Copy("abcdef", -5, 2) still gives two characters,
  // "ab".
  if (index < 1) index = 1;
  if (count <= 0 || index > len) return {};
  // Bytes from index to the end, both included: with length 6 and index 5 this is 2, so a count of
  // 100 becomes 2.
  int avail = len - index + 1;
  if (count > avail) count = avail;
  return std::string(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

void Delete(std::string& s, int index, int count) {
  int len = static_cast<int>(s.size());
  if (index < 1 || index > len || count <= 0) return;
  int avail = len - index + 1;
  if (count > avail) count = avail;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(std::string_view sub, std::string& s, int index) {
  if (index < 1) index = 1;
  // Length + 1 is the append position; std::string::insert throws for anything beyond it.
  if (index > static_cast<int>(s.size()) + 1) index = static_cast<int>(s.size()) + 1;
  s.insert(static_cast<size_t>(index - 1), sub);
}

std::string LeftStr(std::string_view s, int count) { return Copy(s, 1, count); }
std::string RightStr(std::string_view s, int count) {
  if (count <= 0) return {};
  // Also keeps the subtraction below from wrapping when count exceeds the size.
  if (count >= static_cast<int>(s.size())) return std::string(s);
  return std::string(s.substr(s.size() - static_cast<size_t>(count)));
}

std::string_view TrimView(std::string_view s) { return TrimRightView(TrimLeftView(s)); }
// The bytes are compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
// negative, count as blanks and be trimmed off accented letters.
std::string_view TrimLeftView(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return s.substr(b);
}
std::string_view TrimRightView(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(0, e);
}
std::string Trim(std::string_view s) { return std::string(TrimView(s)); }
std::string TrimLeft(std::string_view s) { return std::string(TrimLeftView(s)); }
std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

std::string Concat(std::string_view a, std::string_view b, std::string_view c) {
  std::string r;
  // The full size is reserved first, so the three appends need no further allocation.
  r.reserve(a.size() + b.size() + c.size());
  r.append(a);
  r.append(b);
  r.append(c);
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}
std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

namespace {
// Latin letters of code page 1252 (ASCII, Latin-1 and the 1252 extras).
char32_t UpperCp(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Capital and small letters lie 32 apart here. 0xF7 is the division sign, which falls inside the
  // range but has no case.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  // These pairs are not 32 apart and need their own entries. LowerCp mirrors them, so a letter
  // added to one belongs in the other.
  switch (c) {
    case 0xFF: return 0x178;
    case 0x161: return 0x160;
    case 0x153: return 0x152;
    case 0x17E: return 0x17D;
    default: return c;
  }
}
char32_t LowerCp(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x178: return 0xFF;
    case 0x160: return 0x161;
    case 0x152: return 0x153;
    case 0x17D: return 0x17E;
    default: return c;
  }
}
}  // namespace

std::string AnsiUpperCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // The text is decoded and encoded again, so a malformed byte comes out as U+FFFD, three bytes
  // long, and the result can be longer than the source.
  for (char32_t c : ToU32(s)) AppendUtf8(out, UpperCp(c));
  return out;
}
std::string AnsiLowerCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : ToU32(s)) AppendUtf8(out, LowerCp(c));
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Both sides are folded to capitals and compared as unsigned bytes. The fold decides the order
    // of the signs between the two alphabets: "_" (0x5F) sorts after "a", which counts as 0x41.
    unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
    unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // With equal beginnings the shorter text comes first.
  return a.size() < b.size() ? -1 : 1;
}
bool SameText(std::string_view a, std::string_view b) {
  // ASCII folding keeps lengths, so texts of different size cannot match and the scan is skipped.
  return a.size() == b.size() && CompareText(a, b) == 0;
}
bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}
bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}
bool ContainsText(std::string_view s, std::string_view sub) { return FindText(s, sub) != std::string_view::npos; }
size_t FindText(std::string_view s, std::string_view sub) {
  if (sub.empty()) return 0;
  // Without this check the subtraction for ultimo would wrap around.
  if (sub.size() > s.size()) return std::string_view::npos;
  const char primeiro = AsciiUpper(sub[0]);
  // A first character without case (such as "<") lets memchr find the candidates.
  const bool semCaixa = AsciiLower(primeiro) == primeiro;
  // Last position at which sub still fits; any i up to here keeps s[i + k] inside the text.
  const size_t ultimo = s.size() - sub.size();
  size_t i = 0;
  while (i <= ultimo) {
    if (semCaixa) {
      // Only possible starting positions are searched. For "<B" in "a<b", ultimo is 1, so two
      // bytes are looked at and i becomes 1.
      const void* achado = std::memchr(s.data() + i, primeiro, ultimo - i + 1);
      if (achado == nullptr) return std::string_view::npos;
      i = static_cast<size_t>(static_cast<const char*>(achado) - s.data());
    } else if (AsciiUpper(s[i]) != primeiro) {
      ++i;
      continue;
    }
    // The first character has already matched on either path, so the comparison starts at the
    // second.
    size_t k = 1;
    while (k < sub.size() && AsciiUpper(s[i + k]) == AsciiUpper(sub[k])) ++k;
    if (k == sub.size()) return i;
    ++i;
  }
  return std::string_view::npos;
}
// substr cuts the length to what is there, so a shorter text simply compares unequal. EndsStr
// needs its size check because its start position would wrap.
bool StartsStr(std::string_view prefix, std::string_view s) { return s.substr(0, prefix.size()) == prefix; }
bool EndsStr(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, unsigned flags) {
  // An empty search text would match without moving pos forward, and replacing all would never
  // end.
  if (from.empty()) return std::string(s);
  const bool all = flags & rfReplaceAll;
  const bool ic = flags & rfIgnoreCase;
  // The folded copies serve only for searching; output is cut from s and keeps its case. This
  // works because UpperCase keeps every byte position, which a code-point mapping would not
  // guarantee.
  std::string hay = ic ? UpperCase(s) : std::string();
  std::string needle = ic ? UpperCase(from) : std::string();
  std::string_view h = ic ? std::string_view(hay) : s;
  std::string_view n = ic ? std::string_view(needle) : from;
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (true) {
    size_t p = h.find(n, pos);
    if (p == std::string_view::npos) break;
    out.append(s.substr(pos, p - pos));
    out.append(to);
    // The search goes on after the match in the source, so inserted text is never searched.
    // "aXbxc" matches at 1 and 3, leaving the pieces "a", "b" and "c".
    pos = p + n.size();
    if (!all) break;
  }
  out.append(s.substr(pos));
  return out;
}

std::string StringOfChar(char c, int count) { return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string(); }
std::string DupeString(std::string_view s, int count) {
  std::string r;
  for (int i = 0; i < count; ++i) r.append(s);
  return r;
}
std::string QuotedStr(std::string_view s, char quote) {
  std::string r(1, quote);
  for (char c : s) {
    r.push_back(c);
    // A quote inside the text is doubled: it's becomes 'it''s'.
    if (c == quote) r.push_back(c);
  }
  r.push_back(quote);
  return r;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      // The rest is added even when empty, so n separators give n + 1 pieces and an empty text
      // gives one empty piece. SplitToArray differs in both respects.
      parts.emplace_back(s.substr(start));
      break;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
  return parts;
}
std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r.append(sep);
    r.append(parts[i]);
  }
  return r;
}

std::string KeepDigits(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r.push_back(c);
  return r;
}
bool IsAllDigits(std::string_view s) {
  // all_of is true for an empty range, so the empty text must be turned away first.
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
std::string FillLeftToWidth(std::string_view s, int width, char fill) {
  int len = Utf8Length(s);
  // Cutting keeps the beginning even though the fill goes on the left: "ações" at width 3 becomes
  // "açõ". A width of zero or less gives an empty text.
  if (len >= width) return Utf8Copy(s, 1, width);
  return std::string(static_cast<size_t>(width - len), fill) + std::string(s);
}
std::string FillRightToWidth(std::string_view s, int width, char fill) {
  int len = Utf8Length(s);
  if (len >= width) return Utf8Copy(s, 1, width);
  return std::string(s) + std::string(static_cast<size_t>(width - len), fill);
}
std::string TextBetween(std::string_view s, std::string_view start, std::string_view end) {
  auto p = s.find(start);
  // An empty start would be found at 0, but is treated as absent.
  if (p == std::string_view::npos || start.empty()) return {};
  p += start.size();
  auto q = end.empty() ? std::string_view::npos : s.find(end, p);
  if (q == std::string_view::npos) return std::string(s.substr(p));
  return std::string(s.substr(p, q - p));
}

// ---- UTF-8 ----
namespace {
// Decodes one code point at s[i]; advances i. Malformed -> U+FFFD, one byte.
char32_t DecodeOne(std::string_view s, size_t& i, bool* ok = nullptr) {
  // The caller must make sure that i is inside the text. Each path moves i forward by at least one
  // byte, which is what ends the callers' loops.
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (ok) *ok = true;
  if (c < 0x80) { ++i; return c; }
  int n = 0;
  char32_t cp = 0;
  // The lead byte gives the number of continuation bytes, n, and the top bits of the code point.
  if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
  else { ++i; if (ok) *ok = false; return 0xFFFD; }
  // The sequence must fit before its bytes are read. A cut sequence gives up only its first byte,
  // and the next call starts at the one after it.
  if (i + static_cast<size_t>(n) >= s.size()) { ++i; if (ok) *ok = false; return 0xFFFD; }
  for (int k = 1; k <= n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((d & 0xC0) != 0x80) { ++i; if (ok) *ok = false; return 0xFFFD; }
    // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 * 64 + 0x29 gives 0xE9,
    // "é".
    cp = (cp << 6) | (d & 0x3F);
  }
  // Smallest code point allowed for each count of continuation bytes. It rejects overlong forms:
  // C0 80 would decode to 0, below the 0x80 that two bytes require.
  static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i; if (ok) *ok = false; return 0xFFFD;
  }
  i += static_cast<size_t>(n) + 1;
  return cp;
}
}  // namespace

int Utf8Length(std::string_view s) {
  int n = 0;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; ++n; continue; }
    DecodeOne(s, i);
    ++n;
  }
  return n;
}

std::string Utf8Copy(std::string_view s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0) return {};
  size_t i = 0;
  int cp = 1;
  // cp is the 1-based number of the character that starts at byte i, so the loop stops at the
  // first byte of the wanted one.
  while (i < s.size() && cp < index) { DecodeOne(s, i); ++cp; }
  if (i >= s.size()) return {};
  size_t start = i;
  int taken = 0;
  while (i < s.size() && taken < count) { DecodeOne(s, i); ++taken; }
  // The bytes are copied from the source and not encoded again, so malformed ones inside the range
  // stay as they were.
  return std::string(s.substr(start, i - start));
}

std::u32string ToU32(std::string_view s) {
  std::u32string r;
  // The byte count is an upper limit, since each code point uses up at least one byte.
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) r.push_back(DecodeOne(s, i));
  return r;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) out.push_back(static_cast<char>(cp));
  else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // The top four bits go into the lead byte and six into each of the others: U+20AC becomes E2
    // 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string FromU32(std::u32string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char32_t c : s) AppendUtf8(r, c);
  return r;
}

bool IsXmlChar(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Checks byte ranges without building the code point. Callers step by the result, so 0 must be
// handled as a stop or the loop would not advance.
size_t XmlCharLength(std::string_view s, size_t i) {
  if (i >= s.size()) return 0;
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return c >= 0x20 || c == 9 || c == 10 || c == 13 ? 1 : 0;
  const size_t resto = s.size() - i;
  const auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
  // Leads C0 and C1 could only start overlong forms, so they fall through to the final 0, as do
  // stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) return resto >= 2 && cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // The remaining length is tested first; the short circuit keeps cont from reading past the
    // end.
    if (resto < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;                       // overlong
    if (c == 0xED && b(i + 1) > 0x9F) return 0;                       // surrogates
    if (c == 0xEF && b(i + 1) == 0xBF && b(i + 2) >= 0xBE) return 0;  // U+FFFE, U+FFFF
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (resto < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    // After F0, a second byte below 0x90 would be an overlong form of something under U+10000;
    // after F4, one above 0x8F would pass U+10FFFF.
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;
    if (c == 0xF4 && b(i + 1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

size_t FindNonXmlChar(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Eight plain characters at a time: no byte below 0x20 and none from 0x80.
    for (uint64_t w; i + 8 <= s.size(); i += 8) {
      // memcpy reads the eight bytes at any alignment.
      std::memcpy(&w, s.data() + i, 8);
      // A byte from 0x80 up has its high bit set in w itself; one below 0x20 gets it from the
      // subtraction, as 0x09 - 0x20 gives 0xE9. Bytes from 0x20 to 0x7F end at 0x5F or less and
      // borrow nothing from their neighbours. A hit says only that the block needs a closer look,
      // so byte order does not matter.
      if (((w | (w - 0x2020202020202020ull)) & 0x8080808080808080ull) != 0) break;
    }
    // The block loop can stop exactly at the end, where s[i] must not be read.
    if (i >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x80) {
      ++i;
      continue;
    }
    // Tab, LF and CR also break out of the fast loop; they are accepted here with length 1.
    const size_t n = XmlCharLength(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    bool ok;
    DecodeOne(s, i, &ok);
    // The flag decides, not the returned value: a properly encoded U+FFFD is valid and decodes to
    // the same value as a malformed byte.
    if (!ok) return false;
  }
  return true;
}

// ---- code page 1252 ----
namespace {
// 0x80..0x9F of code page 1252 (0 = undefined).
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// ASCII folding of an accented letter (Latin-1 and the 1252 extras); 0 when none.
char FoldLetter(char32_t c) {
  switch (c) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: return 'A';
    case 0xC7: return 'C';
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: return 'E';
    case 0xCC: case 0xCD: case 0xCE: case 0xCF: return 'I';
    case 0xD0: return 'D';
    case 0xD1: return 'N';
    case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD8: return 'O';
    case 0xD9: case 0xDA: case 0xDB: case 0xDC: return 'U';
    case 0xDD: case 0x178: return 'Y';
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: return 'a';
    case 0xE7: return 'c';
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: return 'e';
    case 0xEC: case 0xED: case 0xEE: case 0xEF: return 'i';
    case 0xF0: return 'd';
    case 0xF1: return 'n';
    case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF8: return 'o';
    case 0xF9: case 0xFA: case 0xFB: case 0xFC: return 'u';
    case 0xFD: case 0xFF: return 'y';
    case 0x160: return 'S';
    case 0x161: return 's';
    case 0x17D: return 'Z';
    case 0x17E: return 'z';
    // Zero can stand for "none" because no letter folds to NUL. Characters such as Æ and ß also
    // end here, so StripAccents makes them blanks and FoldAccents keeps them.
    default: return 0;
  }
}
}  // namespace

std::string StripAccents(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = DecodeOne(s, i);
    // Tab (9) is not in this list and becomes a blank, unlike LF and CR.
    if (c == 8 || c == 10 || c == 13 || (c >= 32 && c <= 126)) {
      out.push_back(static_cast<char>(c));
    } else if (char f = FoldLetter(c)) {
      out.push_back(f);
    } else {
      // One blank for each decoded character, not for each byte, though each malformed byte counts
      // as a character of its own.
      out.push_back(' ');
    }
  }
  return out;
}

std::string FoldAccents(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // The start is remembered so that unfolded characters are copied as their original bytes,
    // malformed ones included.
    size_t start = i;
    char32_t c = DecodeOne(s, i);
    if (char f = FoldLetter(c)) out.push_back(f);
    else out.append(s.substr(start, i - start));
  }
  return out;
}

std::string UpperAsciiName(std::string_view s, std::string_view alsoKept) {
  std::string out;
  for (char32_t c : ToU32(s)) {
    // These sets are narrower than FoldLetter: Ø and Š are not in them and become blanks. They are
    // tried before the test for non-ASCII, which would blank the accented letters as well.
    // alsoKept is consulted only for ASCII characters, so an accented letter in it has no effect.
    auto in = [c](std::u32string_view set) { return set.find(c) != std::u32string_view::npos; };
    if (in(U"ÀÁÂÃÄÅàáâãäå")) out += 'A';
    else if (in(U"Çç")) out += 'C';
    else if (in(U"ÈÉÊËèéêë")) out += 'E';
    else if (in(U"ÌÍÎÏìíîï")) out += 'I';
    else if (in(U"Ññ")) out += 'N';
    else if (in(U"ÒÓÔÕÖòóôõö")) out += 'O';
    else if (in(U"ÙÚÛÜùúûü")) out += 'U';
    else if (in(U"Ýýÿ")) out += 'Y';
    else if (c > 127) out += ' ';
    else if (c == ' ' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
             (c >= 'a' && c <= 'z') || alsoKept.find(static_cast<char>(c)) != std::string_view::npos)
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return out;
}

std::string Win1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) out.push_back(ch);
    else if (c < 0xA0) {
      char32_t cp = kCp1252High[c - 0x80];
      // An undefined position passes as the control code of the same number, 0x81 as U+0081, which
      // Utf8ToWin1252 turns back into the same byte.
      AppendUtf8(out, cp ? cp : c);
    } else AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToWin1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = DecodeOne(s, i);
    // In these two ranges the code point equals the code page byte; only 0x80 to 0x9F need the
    // table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    // The position in the table gives the byte: U+20AC is entry 0 and becomes 0x80. U+FFFD is not
    // in the table, so each malformed byte ends as "?".
    for (size_t k = 0; k < kCp1252High.size(); ++k)
      if (kCp1252High[k] == c && c != 0) { mapped = static_cast<char>(0x80 + k); break; }
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] == 0) mapped = static_cast<char>(c);
    out.push_back(mapped);
  }
  return out;
}

std::vector<std::string> SplitToArray(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  // started says that the current piece has begun, even if cur is still empty; quoted says that
  // ";" is plain text for now.
  bool quoted = false, started = false;
  for (char c : s) {
    if (!started && c == '"') {
      quoted = true;
      started = true;
      continue;
    }
    started = true;
    if (quoted) {
      // The closing quote ends only the quoting, not the piece: text between it and the next ";"
      // is still added, so "x"y gives xy.
      if (c == '"') quoted = false;
      else cur += c;
      continue;
    }
    if (c == ';') {
      out.push_back(cur);
      cur.clear();
      started = false;
      continue;
    }
    cur += c;
  }
  // After a final ";" started is false and nothing is added, while a last piece made of just two
  // quotes has started and gives an empty piece.
  if (started || !cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace rtl
