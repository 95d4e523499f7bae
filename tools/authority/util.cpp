/*
 * Gathers the helpers for text, identifier checks, encoding, compression, files, time and JSON
 * that sit beneath the rest of the program. Almost everything is a free function that keeps
 * nothing between calls; Clock is the exception and guards its mode and times with a mutex.
 * Failure is reported through the result (std::nullopt, false, 0, an empty string or a null
 * pointer), so callers have to test it. Character tests compare plain ASCII ranges and do not
 * depend on the locale. Times travel as epoch seconds and become -03:00 wall time only when
 * formatted or parsed. ParseJson drives a private recursive parser and hands out a value only when
 * the whole text was consumed.
 */
#include "util.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace authority {

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

// Keeps the digits in order and drops the rest, so "11.222.333/0001-81" becomes "11222333000181".
// The length is not checked here.
std::string Digits(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

bool IsDigits(std::string_view s) {
  // An empty string counts as not numeric, so callers need no separate test for a blank field.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::vector<std::string> SplitWords(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A run of separators yields no empty words because cur is pushed only when it holds
      // something. The clear() is needed since a moved-from string has an unspecified value.
      if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Changes only A to Z; bytes of multi-byte UTF-8 characters pass through unchanged.
std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  // An empty pattern matches at every position, so without this return the loop would never end.
  if (from.empty()) return s;
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Continues after the inserted text, so a replacement that contains the pattern is not
    // expanded again: "a" to "aa" turns "aba" into "aabaa" and stops.
    pos += to.size();
  }
  return s;
}

// Never truncates: text already as long as width, or longer, comes back whole.
std::string PadLeft(std::string_view s, std::size_t width, char fill) {
  if (s.size() >= width) return std::string(s);
  return std::string(width - s.size(), fill) + std::string(s);
}

std::string XmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative,
  // fall below 0x20 and be dropped as control characters.
  for (unsigned char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') break;  // not allowed in XML 1.0
        out += static_cast<char>(c);
    }
  }
  return out;
}

bool ValidCnpj(std::string_view cnpj) {
  if (cnpj.size() != 14 || !IsDigits(cnpj)) return false;
  // Repeated digits need their own test because some pass the arithmetic: fourteen zeros give the
  // sum 0 and both check digits 0.
  bool same = true;
  for (char c : cnpj) same = same && c == cnpj[0];
  if (same) return false;
  // Computes the check digit that follows the first n digits, with one weight per position. For
  // 11222333000181 the first sum is 102, remainder 3, digit 8; the second sum, which includes that
  // 8, is 120, remainder 10, digit 1.
  auto dv = [&](int n) {
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += (cnpj[i] - '0') * (n == 12 ? w1[i] : w2[i]);
    int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
  };
  return dv(12) == cnpj[12] - '0' && dv(13) == cnpj[13] - '0';
}

// Compares just the first eight characters, so two branches of one company match although their
// later digits differ. Input shorter than eight never matches, not even itself.
bool SameCnpjBase(std::string_view a, std::string_view b) {
  return a.size() >= 8 && b.size() >= 8 && a.substr(0, 8) == b.substr(0, 8);
}

// Swaps the content of the first digVal element for a constant and leaves the rest of the text as
// it was. Without such an element the input is returned unchanged.
std::string WithWrongDigVal(const std::string& protocolXml) {
  std::size_t b = protocolXml.find("<digVal>");
  std::size_t e = protocolXml.find("</digVal>");
  if (b == std::string::npos || e == std::string::npos) return protocolXml;
  // Steps over the eight characters of the opening tag so that b marks the start of the value.
  b += 8;
  static const std::string first = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", second = "BBBBBBBBBBBBBBBBBBBBBBBBBBB=";
  // The second constant is used when the value already equals the first, so the result differs
  // from the input in either case.
  return protocolXml.substr(0, b) + (protocolXml.substr(b, e - b) == first ? second : first) + protocolXml.substr(e);
}

bool ValidCpf(std::string_view cpf) {
  if (cpf.size() != 11 || !IsDigits(cpf)) return false;
  bool same = true;
  for (char c : cpf) same = same && c == cpf[0];
  if (same) return false;
  // The second round includes the first check digit, with weights running from n + 1 down to 2.
  // For 123456789 the first sum is 210, and 2100 % 11 is 10, which is written as 0.
  for (int n = 9; n <= 10; ++n) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += (cpf[i] - '0') * (n + 1 - i);
    int r = (sum * 10) % 11;
    if (r == 10) r = 0;
    if (r != cpf[n] - '0') return false;
  }
  return true;
}

// Weights run 2 to 9 from the rightmost digit and then start again at 2. For the short input "43"
// the sum is 3*2 + 4*3 = 18, remainder 7, digit 4. The characters must already be digits, as
// nothing is tested here.
int AccessKeyCheckDigit(std::string_view first43) {
  int sum = 0, weight = 2;
  // The decrement inside the condition lets an unsigned index reach 0 without wrapping round.
  for (std::size_t i = first43.size(); i-- > 0;) {
    sum += (first43[i] - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  int r = sum % 11;
  return (r == 0 || r == 1) ? 0 : 11 - r;
}

bool ValidAccessKey(std::string_view key) {
  // The order counts: length and digits are settled before the arithmetic and before key[43] is
  // read. The fields inside the key are not examined.
  return key.size() == 44 && IsDigits(key) && AccessKeyCheckDigit(key.substr(0, 43)) == key[43] - '0';
}

static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap for inputs shorter than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    // The casts stop bytes from 0x80 up being sign-extended over their neighbours' bits.
    unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                 static_cast<unsigned char>(data[i + 2]);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  // One or two bytes are left. A single "M" (0x4D) gives the indexes 19 and 16 and so "TQ==",
  // while two bytes give three characters and one "=".
  if (i < data.size()) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < data.size() ? kB64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=' || c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    else return std::nullopt;
    // Old bits run off the top of the unsigned accumulator harmlessly, since fewer than eight are
    // still pending after each step. For "TQ==" the value 19*64 + 16 = 1232 shifted right by 4 is
    // 77, "M", and the four spare bits are dropped.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string GzipCompress(std::string_view data) {
  z_stream zs{};
  // Adding 16 to the window size asks zlib for a gzip header and trailer instead of its own.
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size, which lets a single Z_FINISH call do all the work;
  // total_out then trims the string to its real length.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Expands at most cap bytes of output; more than that, damaged data or a stream that stops early
// gives std::nullopt rather than a partial result.
std::optional<std::string> Inflate(std::string_view data, std::size_t cap) {
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return std::nullopt;  // gzip or zlib header
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[16384];
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      return std::nullopt;
    }
    out.append(buf, sizeof buf - zs.avail_out);
    // Tested after every 16 KB block, so a small input that expands enormously is stopped at most
    // one block past the cap.
    if (out.size() > cap) {
      inflateEnd(&zs);
      return std::nullopt;
    }
  } while (rc != Z_STREAM_END && (zs.avail_in > 0 || zs.avail_out == 0));
  inflateEnd(&zs);
  // Running out of input is not success: only Z_STREAM_END shows that the stream and its checksum
  // were complete.
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// An existing empty file gives an empty string, which differs from the std::nullopt of a file that
// cannot be opened.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteFileAtomic(const std::string& path, std::string_view data) {
  // The temporary file lies beside the target so the rename stays within one file system, and the
  // process id keeps two processes from sharing a name.
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    // The enclosing block ends the stream's life, which flushes and closes the file before it is
    // renamed.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

namespace {
// Serves both lookups below, which stop at the first match, so each code and each sigla has to
// stay unique.
const struct {
  int code;
  const char* sigla;
} kUfs[] = {{11, "RO"}, {12, "AC"}, {13, "AM"}, {14, "RR"}, {15, "PA"}, {16, "AP"}, {17, "TO"},
            {21, "MA"}, {22, "PI"}, {23, "CE"}, {24, "RN"}, {25, "PB"}, {26, "PE"}, {27, "AL"},
            {28, "SE"}, {29, "BA"}, {31, "MG"}, {32, "ES"}, {33, "RJ"}, {35, "SP"}, {41, "PR"},
            {42, "SC"}, {43, "RS"}, {50, "MS"}, {51, "MT"}, {52, "GO"}, {53, "DF"}, {91, "AN"}};
}

std::string UfSigla(int code) {
  for (auto& u : kUfs)
    if (u.code == code) return u.sigla;
  return {};
}

// Case counts, so "sp" is not found. 0 can mean unknown because no entry uses it.
int UfCode(std::string_view sigla) {
  for (auto& u : kUfs)
    if (sigla == u.sigla) return u.code;
  return 0;
}

// A fixed clock stands still between calls; otherwise the system time is shifted by offset_. The
// mutex is not recursive, so these methods must not call one another while holding it.
std::int64_t Clock::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fixed_) return fixed_time_;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count() + offset_;
}

void Clock::SetFixed(std::int64_t epoch) {
  std::lock_guard<std::mutex> lock(mutex_);
  fixed_ = true;
  fixed_time_ = epoch;
}

// Moves whichever time is in force. Steps add up: two calls with 60 on the running clock leave it
// 120 seconds ahead.
void Clock::Advance(std::int64_t seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fixed_) fixed_time_ += seconds;
  else offset_ += seconds;
}

void Clock::SetReal() {
  std::lock_guard<std::mutex> lock(mutex_);
  fixed_ = false;
  // Earlier advances are forgotten too, so the clock matches the system time again.
  offset_ = 0;
}

bool Clock::Fixed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fixed_;
}

static constexpr std::int64_t kZoneOffset = -3 * 3600;

std::string AuthorityTime(std::int64_t epoch) {
  // Shifting the epoch first and then using gmtime_r gives -03:00 wall time whatever time zone the
  // process runs in.
  std::time_t t = static_cast<std::time_t>(epoch + kZoneOffset);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d-03:00", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// The zone decides the year near midnight on New Year: epoch 0 is still 1969-12-31 21:00 here and
// gives 69.
int AuthorityYear2(std::int64_t epoch) {
  std::time_t t = static_cast<std::time_t>(epoch + kZoneOffset);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return (tm.tm_year + 1900) % 100;
}

// Accepts a date alone, taken as midnight, or a date and time with an optional "Z" or "+hh:mm"
// style zone; anything else after the seconds, such as a fraction, is refused.
std::optional<std::int64_t> ParseTime(std::string_view text) {
  std::string s = Trim(text);
  int y, mo, d, h = 0, mi = 0, se = 0;
  if (s.size() < 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d", &y, &mo, &d) != 3) return std::nullopt;
  std::size_t pos = 10;
  if (s.size() > 10) {
    if (s[10] != 'T' && s[10] != ' ') return std::nullopt;
    if (std::sscanf(s.c_str() + 11, "%2d:%2d:%2d", &h, &mi, &se) != 3) return std::nullopt;
    pos = 19;
  }
  // Text without a zone is read as -03:00.
  std::int64_t offset = kZoneOffset;
  if (pos < s.size()) {
    std::string z = s.substr(pos);
    if (z == "Z") offset = 0;
    else if ((z[0] == '+' || z[0] == '-') && z.size() == 6 && z[3] == ':') {
      int oh = std::atoi(z.substr(1, 2).c_str()), om = std::atoi(z.substr(4, 2).c_str());
      // The sign applies to hours and minutes together, so "-03:30" is -12600 seconds.
      offset = (oh * 3600 + om * 60) * (z[0] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  std::int64_t utc = static_cast<std::int64_t>(timegm(&tm));
  // Local time minus its offset is UTC: 12:00 at -03:00 becomes 15:00.
  return utc - offset;
}

// Duplicate names are all stored in order, and the first one wins. The pointer leads into members
// and lasts only as long as that list is unchanged.
const JsonValue* JsonValue::Member(std::string_view name) const {
  for (auto& m : members)
    if (m.first == name) return &m.second;
  return nullptr;
}

namespace {
// Recursive descent over a view, with p_ as the shared read position. The text must outlive the
// parser, and after a false result both p_ and the value may be left half way.
class JsonParser {
 public:
  explicit JsonParser(std::string_view t) : t_(t) {}
  bool Parse(JsonValue& v) {
    if (!Value(v, 0)) return false;
    Ws();
    // Anything but whitespace after the first value makes the whole text invalid.
    return p_ == t_.size();
  }

 private:
  void Ws() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\r' || t_[p_] == '\t')) ++p_;
  }
  // Writes one code point as one to four UTF-8 bytes; 0xE9, for instance, becomes C3 A9.
  static void Utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) out += static_cast<char>(0xC0 | (cp >> 6)), out += static_cast<char>(0x80 | (cp & 63));
    else if (cp < 0x10000)
      out += static_cast<char>(0xE0 | (cp >> 12)), out += static_cast<char>(0x80 | ((cp >> 6) & 63)),
          out += static_cast<char>(0x80 | (cp & 63));
    else
      out += static_cast<char>(0xF0 | (cp >> 18)), out += static_cast<char>(0x80 | ((cp >> 12) & 63)),
          out += static_cast<char>(0x80 | ((cp >> 6) & 63)), out += static_cast<char>(0x80 | (cp & 63));
  }
  bool Hex4(unsigned& v) {
    if (p_ + 4 > t_.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = t_[p_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool String(std::string& out) {
    if (p_ >= t_.size() || t_[p_] != '"') return false;
    ++p_;
    while (p_ < t_.size()) {
      char c = t_[p_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= t_.size()) return false;
      char e = t_[p_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned cp;
          if (!Hex4(cp)) return false;
          // Characters above U+FFFF arrive as two escapes. D83D followed by DE00 gives 0x10000 +
          // 0xF400 + 0x200 = 0x1F600.
          if (cp >= 0xD800 && cp < 0xDC00 && p_ + 1 < t_.size() && t_[p_] == '\\' && t_[p_ + 1] == 'u') {
            p_ += 2;
            unsigned lo;
            if (!Hex4(lo)) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          Utf8(out, cp);
          break;
        }
        // Covers the quote, backslash and slash escapes, which stand for themselves.
        default: out += e;
      }
    }
    return false;
  }
  bool Value(JsonValue& v, int depth) {
    // Bounds the recursion so that deeply nested input fails instead of exhausting the stack.
    if (depth > 64) return false;
    Ws();
    if (p_ >= t_.size()) return false;
    char c = t_[p_];
    if (c == '{') {
      v.kind = JsonValue::Kind::Object;
      ++p_;
      Ws();
      // Empty objects are handled before the loop, which insists on a name; that is also why a
      // comma just before the closing brace fails.
      if (p_ < t_.size() && t_[p_] == '}') return ++p_, true;
      while (true) {
        Ws();
        std::string name;
        if (!String(name)) return false;
        Ws();
        if (p_ >= t_.size() || t_[p_] != ':') return false;
        ++p_;
        JsonValue member;
        if (!Value(member, depth + 1)) return false;
        v.members.emplace_back(std::move(name), std::move(member));
        Ws();
        if (p_ < t_.size() && t_[p_] == ',') { ++p_; continue; }
        if (p_ < t_.size() && t_[p_] == '}') return ++p_, true;
        return false;
      }
    }
    if (c == '[') {
      v.kind = JsonValue::Kind::Array;
      ++p_;
      Ws();
      if (p_ < t_.size() && t_[p_] == ']') return ++p_, true;
      while (true) {
        JsonValue item;
        if (!Value(item, depth + 1)) return false;
        v.items.push_back(std::move(item));
        Ws();
        if (p_ < t_.size() && t_[p_] == ',') { ++p_; continue; }
        if (p_ < t_.size() && t_[p_] == ']') return ++p_, true;
        return false;
      }
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      return String(v.text);
    }
    std::size_t b = p_;
    while (p_ < t_.size() && t_[p_] != ',' && t_[p_] != '}' && t_[p_] != ']' && t_[p_] != ' ' &&
           t_[p_] != '\n' && t_[p_] != '\r' && t_[p_] != '\t')
      ++p_;
    // Numbers keep their text as written, so no precision is lost here and the caller chooses the
    // conversion. An empty run, as after the comma in "[1,]", is an error.
    v.text = std::string(t_.substr(b, p_ - b));
    if (v.text == "true" || v.text == "false") v.kind = JsonValue::Kind::Bool;
    else if (v.text == "null") v.kind = JsonValue::Kind::Null;
    else if (!v.text.empty()) v.kind = JsonValue::Kind::Number;
    else return false;
    return true;
  }
  std::string_view t_;
  std::size_t p_ = 0;
};
}  // namespace

std::optional<JsonValue> ParseJson(std::string_view text) {
  JsonValue v;
  JsonParser p(text);
  if (!p.Parse(v)) return std::nullopt;
  return v;
}

}  // namespace authority
