/*
 * Builds small PE32 images in memory and checks which file version VersaoArquivo reads from them.
 * The byte helpers write little-endian numbers and UTF-16 text, VersionBlock nests them into a
 * version resource, and PeImage puts that behind a resource directory and the file headers. The
 * test writes each image to a temporary folder and expects an empty text whenever the version
 * cannot be found.
 */
#include <gtest/gtest.h>

#include "db_test_util.h"
#include "hostdb/utils.h"
#include "rtl/files.h"

namespace hostdb {
namespace {

// Writes the low byte first and overwrites what is there. A string too short is first extended
// with zeros, which lets a caller start from an empty one.
void Put16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
// Suits ASCII only, since each character simply gets a zero high byte. The two closing zero bytes
// are the terminator, so "1.0" becomes 8 bytes.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out + std::string(2, '\0');
}
// Rounds the length up to a multiple of four: 38 becomes 40, and 40 stays. Padding relative to a
// block's own start is enough because children are themselves placed at multiples of four.
void Pad4(std::string& s) { s.resize((s.size() + 3) & ~size_t{3}, '\0'); }

// A version-information block: header, key, value, children.
std::string VersionBlock(const std::string& key, uint16_t type, const std::string& value, uint16_t valueLength,
                         const std::vector<std::string>& children) {
  // Room for the three header words, which are filled in last because the total length is known
  // only after the children are added.
  std::string b(6, '\0');
  b += Utf16(key);
  Pad4(b);
  b += value;
  for (const std::string& c : children) {
    Pad4(b);
    b += c;
  }
  Put16(b, 0, static_cast<uint16_t>(b.size()));
  // The caller passes this length because its unit varies: bytes for binary values, UTF-16 units
  // with the terminator for text, so "Zendro" counts 7.
  Put16(b, 2, valueLength);
  Put16(b, 4, type);
  return b;
}

// A PE32 image whose only section holds the version resource.
std::string PeImage(uint16_t language, uint16_t codePage, const std::string& table, const std::string& version) {
  // Apart from its signature the fixed block is zero, so the expected version can only come from
  // the FileVersion text.
  std::string fixed(52, '\0');
  Put32(fixed, 0, 0xFEEF04BD);
  std::string translation;
  Put16(translation, 0, language);
  Put16(translation, 2, codePage);
  std::string info = VersionBlock(
      "VS_VERSION_INFO", 0, fixed, 52,
      {VersionBlock("StringFileInfo", 1, "", 0,
                    {VersionBlock(table, 1, "", 0,
                                  {VersionBlock("CompanyName", 1, Utf16("Zendro"), 7, {}),
                                   VersionBlock("FileVersion", 1, Utf16(version),
                                                static_cast<uint16_t>(version.size() + 1), {})})}),
       VersionBlock("VarFileInfo", 1, "", 0, {VersionBlock("Translation", 0, translation, 4, {})})});
  // Three directory levels of 24 bytes each (a 16-byte header and one 8-byte entry) start at 0, 24
  // and 48, and the 16-byte data entry at 72. The version block therefore begins at 88.
  std::string rsrc(88, '\0');
  Put16(rsrc, 14, 1);
  Put32(rsrc, 16, 16);
  // The high bit marks an offset to a further directory. The language entry below lacks it and so
  // leads to the data entry at 72.
  Put32(rsrc, 20, 0x80000000u | 24);
  Put16(rsrc, 24 + 14, 1);
  Put32(rsrc, 24 + 16, 1);
  Put32(rsrc, 24 + 20, 0x80000000u | 48);
  Put16(rsrc, 48 + 14, 1);
  Put32(rsrc, 48 + 16, language);
  Put32(rsrc, 48 + 20, 72);
  // The data entry holds an address in the loaded image, not an offset in the section: 0x1000 + 88
  // = 0x1058.
  Put32(rsrc, 72, 0x1000 + 88);
  Put32(rsrc, 76, static_cast<uint32_t>(info.size()));
  rsrc += info;

  std::string pe(512, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  Put32(pe, 0x3C, 64);
  pe.replace(64, 4, std::string("PE\0\0", 4));
  Put16(pe, 68, 0x14c);
  Put16(pe, 70, 1);
  Put16(pe, 84, 224);
  Put16(pe, 88, 0x10b);
  Put32(pe, 88 + 92, 16);
  // Directory entries are 8 bytes and the resource one has index 2, hence the 16 after the start
  // of the table at 96.
  Put32(pe, 88 + 96 + 16, 0x1000);
  Put32(pe, 88 + 96 + 20, static_cast<uint32_t>(rsrc.size()));
  // The section table follows the optional header: 88 + 224 = 312. Its raw data pointer is 512,
  // exactly the length of the header part, so appending the section puts it in the right place.
  pe.replace(312, 5, ".rsrc");
  Put32(pe, 312 + 8, static_cast<uint32_t>(rsrc.size()));
  Put32(pe, 312 + 12, 0x1000);
  Put32(pe, 312 + 16, static_cast<uint32_t>(rsrc.size()));
  Put32(pe, 312 + 20, 512);
  return pe + rsrc;
}

TEST(VersaoArquivo, ReadsTheFileVersionOfTheFirstTranslation) {
  test::TempFolder folder;
  struct Case {
    uint16_t language, codePage;
    std::string table, expected;
  };
  // The table is looked up by the language and code page of the translation, in hexadecimal
  // without regard to case. In the last case the only table belongs to another translation and is
  // not used instead.
  for (const Case& c : std::vector<Case>{{0x0416, 0x04E4, "041604E4", "4.2.0.17"},
                                         {0x0416, 0x04E4, "041604e4", "4.2.0.17"},
                                         {0x0409, 0x04B0, "040904B0", "4.2.0.17"},
                                         // code page 65001: "0FDE9" names no 8-digit table
                                         {0x0416, 0xFDE9, "0416FDE9", ""},
                                         {0x0416, 0x04E4, "040904B0", ""}}) {
    std::string path = folder.Path() + "host.exe";
    rtl::WriteFileBytes(path, PeImage(c.language, c.codePage, c.table, "4.2.0.17"));
    EXPECT_EQ(utils::VersaoArquivo(path), c.expected) << c.table;
  }
  std::string damaged = PeImage(0x0416, 0x04E4, "041604E4", "1.0");
  // 700 bytes keep the headers and the resource directories but only 100 bytes of the version
  // block, whose stated length then runs past the end of the file.
  rtl::WriteFileBytes(folder.Path() + "cut.exe", damaged.substr(0, 700));
  EXPECT_EQ(utils::VersaoArquivo(folder.Path() + "cut.exe"), "");
  EXPECT_EQ(utils::VersaoArquivo("/proc/self/exe"), "");
  EXPECT_EQ(utils::VersaoArquivo(folder.Path() + "missing.exe"), "");
}

}  // namespace
}  // namespace hostdb
