/*
 * Holds an INI file as the plain list of its lines and looks sections and keys up by scanning that
 * list, with no index to keep in step. Loading decodes the bytes to UTF-8 and splits them; a
 * lookup then finds the section header, the end of its block and the key between the two.
 * Comments, blank lines and line endings stay in the list, so an edit touches just the lines
 * concerned. Edits stay in memory until UpdateFile joins the lines, encodes them again and
 * replaces the file.
 */
#include "rtl/ini.h"

#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace rtl {

namespace {
struct RawLine {
  std::string text, eol;
};
// Cuts text into lines along with the ending each one had: "a\r\nb" gives {"a", CR LF} and {"b",
// ""}. A break at the very end adds no empty line after it.
std::vector<RawLine> SplitLines(std::string_view text) {
  std::vector<RawLine> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // CR LF must count as one ending; taken singly, its two characters would produce an extra
      // blank line.
      size_t eolLen = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      lines.push_back({std::string(text.substr(start, i - start)), std::string(text.substr(i, eolLen))});
      i += eolLen - 1;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back({std::string(text.substr(start)), ""});
  return lines;
}
// Blanks are dropped both outside and inside the brackets, so " [ Main ] " names "Main". "[]" is a
// section with an empty name.
bool IsSectionLine(const std::string& line, std::string* name = nullptr) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  if (name) *name = Trim(t.substr(1, t.size() - 2));
  return true;
}
// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". The value keeps its blanks.
// Lines without '=', with an empty key or starting with ';' are not keys; for the last two the
// output strings have been overwritten nonetheless.
bool SplitKey(const std::string& line, std::string& key, std::string& value) {
  auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = line.substr(eq + 1);
  return !key.empty() && key[0] != ';';
}
}  // namespace

TMemIniFile::TMemIniFile(std::string fileName, TextEncoding encoding)
    : fileName_(std::move(fileName)), encoding_(encoding) {
  if (!fileName_.empty() && FileExists(fileName_)) {
    std::string raw = ReadFileBytes(fileName_);
    // The list holds UTF-8 whatever the file uses. A UTF-8 byte order mark has to go, since it
    // would stand before the '[' of a header on the first line and hide that section.
    if (encoding_ == TextEncoding::Win1252) raw = Win1252ToUtf8(raw);
    else if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    SetText(raw);
  }
}

void TMemIniFile::SetText(std::string_view t) {
  lines_.clear();
  for (auto& l : SplitLines(t)) lines_.push_back({std::move(l.text), std::move(l.eol)});
}
std::string TMemIniFile::GetText() const {
  std::string r;
  for (size_t i = 0; i < lines_.size(); ++i) {
    r += lines_[i].text;
    // a file whose last line had no line break gets one only when lines follow it
    r += lines_[i].eol.empty() && i + 1 < lines_.size() ? "\r\n" : lines_[i].eol;
  }
  return r;
}
void TMemIniFile::SetStrings(const std::vector<std::string>& lines) {
  lines_.clear();
  for (const auto& l : lines) lines_.push_back({l, "\r\n"});
}
std::vector<std::string> TMemIniFile::GetStrings() const {
  std::vector<std::string> r;
  for (const auto& l : lines_) r.push_back(l.text);
  return r;
}

// The first match wins: when a section name occurs twice, reads and writes see just the first
// block.
int TMemIniFile::FindSection(std::string_view section) const {
  std::string name;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (IsSectionLine(lines_[i].text, &name) && SameText(name, section)) return static_cast<int>(i);
  return -1;
}
// Expects the index of a header line; callers test for -1 first. For the last section the result
// is the size of the list, so it is not an index to read from.
int TMemIniFile::SectionEnd(int sectionLine) const {
  size_t i = static_cast<size_t>(sectionLine) + 1;
  while (i < lines_.size() && !IsSectionLine(lines_[i].text)) ++i;
  return static_cast<int>(i);
}
// Returns an index into the whole list, not one relative to the section. Of duplicate keys the
// first is found.
int TMemIniFile::FindKey(int sectionLine, std::string_view key) const {
  int end = SectionEnd(sectionLine);
  std::string k, v;
  for (int i = sectionLine + 1; i < end; ++i)
    if (SplitKey(lines_[static_cast<size_t>(i)].text, k, v) && SameText(k, key)) return i;
  return -1;
}

// The default stands in for a missing section or key only; a key present with nothing after '='
// gives "".
std::string TMemIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  int s = FindSection(section);
  if (s < 0) return std::string(def);
  int k = FindKey(s, key);
  if (k < 0) return std::string(def);
  std::string kk, v;
  SplitKey(lines_[static_cast<size_t>(k)].text, kk, v);
  // As the Windows profile routines read them: without the blanks around.
  return Trim(v);
}
int TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  std::string v = ReadString(section, key, "");
  // An empty or non-numeric value falls back to def just like a missing key. Hexadecimal is
  // accepted too: "$1F" reads as 31.
  return StrToIntDef(Trim(v), def);
}
bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  std::string v = Trim(ReadString(section, key, ""));
  int n;
  if (!TryStrToInt(v, n)) return def;
  return n != 0;
}
double TMemIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  std::string v = Trim(ReadString(section, key, ""));
  double d;
  // Accepts either decimal mark: "1.5" and "1,5" both give 1.5. A value holding both, such as
  // "1.234,5", fails both attempts and gives def.
  if (TryStrToFloat(v, d, '.') || TryStrToFloat(v, d, ',')) return d;
  return def;
}

// Three cases: no such section appends header and key at the end; an existing key has its line
// replaced in place; otherwise a line is inserted in the section.
void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  int s = FindSection(section);
  if (s < 0) {
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = "\r\n";
    lines_.push_back({"[" + std::string(section) + "]", "\r\n"});
    lines_.push_back({line, "\r\n"});
    return;
  }
  int k = FindKey(s, key);
  if (k >= 0) {
    // keep the key as it was written in the file
    std::string kk, v;
    SplitKey(lines_[static_cast<size_t>(k)].text, kk, v);
    // The stored letter case survives but blanks around the key do not, because SplitKey trims it:
    // "Name = a" becomes "Name=b". The line ending is left alone.
    lines_[static_cast<size_t>(k)].text = kk + "=" + std::string(value);
    return;
  }
  // With "[A]", "x=1", a blank line and "[B]", the end is 3 and the new key goes in at 2, so the
  // blank line still separates the sections. Stopping at the header puts the first key of an empty
  // section directly below it.
  int end = SectionEnd(s);
  // insert after the last non-blank line of the section
  int at = end;
  while (at - 1 > s && Trim(lines_[static_cast<size_t>(at - 1)].text).empty()) --at;
  if (at == static_cast<int>(lines_.size()) && !lines_.empty() && lines_.back().eol.empty())
    lines_.back().eol = "\r\n";
  lines_.insert(lines_.begin() + at, Line{line, "\r\n"});
}
void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, IntToStr(value));
}
void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}
void TMemIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FloatToStr(value));
}

bool TMemIniFile::SectionExists(std::string_view section) const { return FindSection(section) >= 0; }
bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  int s = FindSection(section);
  return s >= 0 && FindKey(s, key) >= 0;
}
// Comments and lines without '=' are left out; duplicate keys are listed as often as they occur.
std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  int s = FindSection(section);
  if (s < 0) return keys;
  int end = SectionEnd(s);
  std::string k, v;
  for (int i = s + 1; i < end; ++i)
    if (SplitKey(lines_[static_cast<size_t>(i)].text, k, v)) keys.push_back(k);
  return keys;
}
std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> names;
  std::string n;
  for (const auto& l : lines_)
    if (IsSectionLine(l.text, &n)) names.push_back(n);
  return names;
}
std::vector<std::string> TMemIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> out;
  int s = FindSection(section);
  if (s < 0) return out;
  int end = SectionEnd(s);
  std::string k, v;
  for (int i = s + 1; i < end; ++i)
    if (SplitKey(lines_[static_cast<size_t>(i)].text, k, v)) out.push_back(k + "=" + v);
  // The value keeps its blanks here, unlike in ReadString.
  return out;
}
void TMemIniFile::EraseSection(std::string_view section) {
  int s;
  // Loops because a name may head several blocks. A pass removes the header and everything up to
  // the next one, comments included, so the loop ends.
  while ((s = FindSection(section)) >= 0) {
    int end = SectionEnd(s);
    lines_.erase(lines_.begin() + s, lines_.begin() + end);
  }
}
void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
  int s = FindSection(section);
  if (s < 0) return;
  int k = FindKey(s, key);
  // Removes one line; a later duplicate of the key then becomes the one that reads find.
  if (k >= 0) lines_.erase(lines_.begin() + k);
}

void TMemIniFile::UpdateFile() const {
  if (fileName_.empty()) throw EInOutError("Nome do arquivo INI não informado");
  std::string text = GetText();
  // Encoding is converted back at this last step, mirroring the constructor, so the list itself
  // stays UTF-8.
  if (encoding_ == TextEncoding::Win1252) text = Utf8ToWin1252(text);
  WriteFileBytes(fileName_, text);
}

}  // namespace rtl
