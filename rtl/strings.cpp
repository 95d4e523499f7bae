/*
 * Keeps an ordered list of text lines that can also be read as name=value pairs, and converts
 * bytes to and from base64. Members that take an index check it before touching the list and raise
 * EListError through one shared helper. The pair functions keep no separate map: a lookup by name
 * scans the lines from the top, so the first match wins. The base64 functions are independent of
 * the list.
 */
#include "rtl/strings.h"

#include "rtl/exception.h"
#include "rtl/format.h"
#include "rtl/text.h"

namespace rtl {

namespace {
[[noreturn]] void BadIndex(int i) { throw EListError(Format("Índice de lista fora dos limites (%d)", {i})); }
}  // namespace

void TStringList::Insert(int index, std::string s) {
  // An index equal to Count() is valid here and appends; Delete and operator[] stop at Count() -
  // 1.
  if (index < 0 || index > Count()) BadIndex(index);
  items_.insert(items_.begin() + index, std::move(s));
}
void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) BadIndex(index);
  items_.erase(items_.begin() + index);
}
const std::string& TStringList::operator[](int i) const {
  if (i < 0 || i >= Count()) BadIndex(i);
  return items_[static_cast<size_t>(i)];
}
std::string& TStringList::operator[](int i) {
  if (i < 0 || i >= Count()) BadIndex(i);
  return items_[static_cast<size_t>(i)];
}
int TStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<size_t>(i)], s)) return i;
  return -1;
}
std::string TStringList::Text() const {
  std::string r;
  for (const auto& l : items_) { r += l; r += "\r\n"; }
  return r;
}
void TStringList::SetText(std::string_view text) {
  items_.clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      items_.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break: "a\r\n\nb" gives "a", "" and "b".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // Keeps a last line that has no break. After a final break start equals the size, so Text()
  // output reads back as the same items, provided none contains CR or LF.
  if (start < text.size()) items_.emplace_back(text.substr(start));
}
std::string TStringList::Names(int index) const {
  const std::string& l = (*this)[index];
  auto eq = l.find('=');
  // Splits at the first '=' only: "a=b=c" has name "a" and value "b=c".
  return eq == std::string::npos ? std::string() : l.substr(0, eq);
}
std::string TStringList::ValueFromIndex(int index) const {
  const std::string& l = (*this)[index];
  auto eq = l.find('=');
  return eq == std::string::npos ? std::string() : l.substr(eq + 1);
}
std::string TStringList::Values(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Names(i), name)) return ValueFromIndex(i);
  return {};
}
void TStringList::SetValues(std::string_view name, std::string_view value) {
  for (int i = 0; i < Count(); ++i) {
    if (SameText(Names(i), name)) {
      // An empty value removes the line. Otherwise the whole line is rebuilt, so it takes the
      // caller's spelling of the name; later duplicates stay as they are.
      if (value.empty()) Delete(i);
      else items_[static_cast<size_t>(i)] = std::string(name) + "=" + std::string(value);
      return;
    }
  }
  if (!value.empty()) Add(std::string(name) + "=" + std::string(value));
}

std::string EncodeBase64(std::string_view data) {
  static const char* kAlpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  while (i + 2 < data.size()) {
    uint32_t v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                 static_cast<unsigned char>(data[i + 2]);
    out.push_back(kAlpha[(v >> 18) & 63]);
    out.push_back(kAlpha[(v >> 12) & 63]);
    out.push_back(kAlpha[(v >> 6) & 63]);
    out.push_back(kAlpha[v & 63]);
    i += 3;
  }
  if (i < data.size()) {
    // One or two bytes remain; the absent low bits stay zero. "M" gives "TQ==" and "Ma" gives
    // "TWE=".
    uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out.push_back(kAlpha[(v >> 18) & 63]);
    out.push_back(kAlpha[(v >> 12) & 63]);
    out.push_back(i + 1 < data.size() ? kAlpha[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string DecodeBase64(std::string_view text) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    // Takes both the standard and the URL-safe alphabet.
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    // After '=' only blanks or more '=' may follow. Padding is not counted: "TQ" and "TQ==" both
    // give "M".
    if (c == '=') { padding = true; continue; }
    int v = val(c);
    if (v < 0 || padding) throw EConvertError("Texto base64 inválido");
    // acc is never cleared: older bits shift out at the top, and only the lowest `bits` bits are
    // still pending. Fewer than 8 left at the end are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace rtl
