#pragma once
// The runtime's Format: "%s", "%d", "%x", "%f", "%.2f", "%5d", "%-10s", "%%".
// Locale-free ('.' decimal separator). A directive whose argument is missing or
// of the wrong kind raises EConvertError, as the runtime does.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace rtl {

class FormatArg {
public:
  FormatArg(int v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : v_(v) {}
  FormatArg(const char* v) : v_(std::string(v ? v : "")) {}
  FormatArg(std::string_view v) : v_(std::string(v)) {}
  FormatArg(const std::string& v) : v_(v) {}
  const std::variant<int64_t, double, std::string>& value() const { return v_; }

private:
  std::variant<int64_t, double, std::string> v_;
};

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args);

}  // namespace rtl
