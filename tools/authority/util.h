// Small helpers of the authority service: text, identifiers, encodings, files, clock.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace authority {

std::string Trim(std::string_view s);
std::string Digits(std::string_view s);
bool IsDigits(std::string_view s);
std::vector<std::string> SplitWords(std::string_view s);
std::string ToLower(std::string_view s);
bool StartsWith(std::string_view s, std::string_view prefix);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);
std::string PadLeft(std::string_view s, std::size_t width, char fill = '0');

// XML text and attribute escaping (& < > " and the control characters XML 1.0 allows).
std::string XmlEscape(std::string_view s);

bool ValidCnpj(std::string_view cnpj);
// Same CNPJ base (the first 8 digits, the company without its branch).
bool SameCnpjBase(std::string_view a, std::string_view b);
// A protocol's text with its digVal replaced by a wrong value of the same form (fault scenario).
std::string WithWrongDigVal(const std::string& protocolXml);
bool ValidCpf(std::string_view cpf);
// Modulo-11 check digit of the first 43 digits of an access key.
int AccessKeyCheckDigit(std::string_view first43);
bool ValidAccessKey(std::string_view key);

std::string Base64Encode(std::string_view data);
std::optional<std::string> Base64Decode(std::string_view text);
std::string GzipCompress(std::string_view data);
// Inflates a gzip (or zlib) stream; nothing when damaged or larger than the cap.
std::optional<std::string> Inflate(std::string_view data, std::size_t cap);

std::optional<std::string> ReadFile(const std::string& path);
bool WriteFileAtomic(const std::string& path, std::string_view data);

// UF code <-> abbreviation (the 27 states) and the national environment (91 = AN).
std::string UfSigla(int code);
int UfCode(std::string_view sigla);

// The authority's clock: real time by default; tests fix it or move it.
// Times are written in the authority's own zone, UTC-03:00.
class Clock {
 public:
  std::int64_t Now() const;  // seconds since the epoch
  void SetFixed(std::int64_t epoch);
  void Advance(std::int64_t seconds);
  void SetReal();
  bool Fixed() const;

 private:
  mutable std::mutex mutex_;
  bool fixed_ = false;
  std::int64_t fixed_time_ = 0;
  std::int64_t offset_ = 0;
};

// "YYYY-MM-DDThh:mm:ss-03:00" for an epoch time.
std::string AuthorityTime(std::int64_t epoch);
// Two-digit year of an epoch time in the authority's zone.
int AuthorityYear2(std::int64_t epoch);
// Parses "YYYY-MM-DDThh:mm:ss" with an optional "Z" or "+hh:mm"/"-hh:mm" (none = -03:00).
std::optional<std::int64_t> ParseTime(std::string_view text);

// Minimal JSON reader for the authority tables (objects, arrays, strings, numbers, literals).
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  std::string text;  // String, Number (as written), Bool ("true"/"false")
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;
  const JsonValue* Member(std::string_view name) const;
};
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace authority
