#pragma once
// TStringList-like list of lines, and base64.
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TStringList {
public:
  TStringList() = default;
  int Count() const { return static_cast<int>(items_.size()); }
  void Add(std::string s) { items_.push_back(std::move(s)); }
  void Insert(int index, std::string s);
  void Delete(int index);
  void Clear() { items_.clear(); }
  const std::string& operator[](int i) const;
  std::string& operator[](int i);
  int IndexOf(std::string_view s) const;  // case-insensitive, as the runtime; -1 when absent
  // Lines joined, each followed by CR LF (the runtime's Text).
  std::string Text() const;
  // Splits on CR LF, LF or CR; a trailing line break adds no empty line.
  void SetText(std::string_view text);
  // "name=value" access.
  std::string Values(std::string_view name) const;
  void SetValues(std::string_view name, std::string_view value);
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  const std::vector<std::string>& Items() const { return items_; }
  std::vector<std::string>& Items() { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

private:
  std::vector<std::string> items_;
};

std::string EncodeBase64(std::string_view data);
// Ignores line breaks and blanks; raises EConvertError on other bad characters.
std::string DecodeBase64(std::string_view text);

}  // namespace rtl
