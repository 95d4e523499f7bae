#pragma once
// INI files: case-insensitive sections and keys, CR LF line ends, Windows-1252
// or UTF-8 on disk. Writing one key keeps every other line of the file as it was.
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class TextEncoding { Utf8, Win1252 };

class TMemIniFile {
public:
  TMemIniFile() = default;
  // Reads `fileName` when it exists (an absent file is an empty INI).
  explicit TMemIniFile(std::string fileName, TextEncoding encoding = TextEncoding::Utf8);

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string f) { fileName_ = std::move(f); }
  TextEncoding Encoding() const { return encoding_; }

  // Whole content as UTF-8 text; lines split on CR LF, LF or CR.
  void SetText(std::string_view utf8Text);
  std::string GetText() const;  // lines joined with CR LF, a CR LF after the last
  void SetStrings(const std::vector<std::string>& lines);
  std::vector<std::string> GetStrings() const;

  // The value without the blanks around it (writing keeps what is given).
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // "1"/"0" as the runtime writes them; any other integer is true when non-zero; a non-number gives def.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteFloat(std::string_view section, std::string_view key, double value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSection(std::string_view section) const;   // keys, in file order
  std::vector<std::string> ReadSections() const;
  // "key=value" lines of a section, in file order.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  // Writes the file (to a temporary name, then renamed). Raises EInOutError on failure.
  void UpdateFile() const;

private:
  int FindSection(std::string_view section) const;  // line index of "[section]" or -1
  int FindKey(int sectionLine, std::string_view key) const;
  int SectionEnd(int sectionLine) const;  // index past the last line of the section

  std::string fileName_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  struct Line {
    std::string text;        // UTF-8
    std::string eol = "\r\n";  // the line's own ending, kept as read
  };
  std::vector<Line> lines_;
};

// TIniFile: the same, writing the file at every Write/Erase/Delete.
class TIniFile : public TMemIniFile {
public:
  explicit TIniFile(std::string fileName, TextEncoding encoding = TextEncoding::Utf8)
      : TMemIniFile(std::move(fileName), encoding) {}
  void WriteString(std::string_view section, std::string_view key, std::string_view value) {
    TMemIniFile::WriteString(section, key, value);
    UpdateFile();
  }
  void WriteInteger(std::string_view section, std::string_view key, int value) {
    TMemIniFile::WriteInteger(section, key, value);
    UpdateFile();
  }
  void WriteBool(std::string_view section, std::string_view key, bool value) {
    TMemIniFile::WriteBool(section, key, value);
    UpdateFile();
  }
  void WriteFloat(std::string_view section, std::string_view key, double value) {
    TMemIniFile::WriteFloat(section, key, value);
    UpdateFile();
  }
  void EraseSection(std::string_view section) {
    TMemIniFile::EraseSection(section);
    UpdateFile();
  }
  void DeleteKey(std::string_view section, std::string_view key) {
    TMemIniFile::DeleteKey(section, key);
    UpdateFile();
  }
};

}  // namespace rtl
