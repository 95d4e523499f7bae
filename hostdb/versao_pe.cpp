// The "FileVersion" of a Windows executable's version resource (VS_VERSIONINFO),
// read from the PE file itself.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostdb/utils.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace hostdb::utils {
namespace {

// A file that is no PE image, or a damaged one.
struct Malformed {};

// A little-endian reader over the file's bytes in which every access is checked and a bad offset
// throws Malformed. It holds a view, so the underlying string has to outlive it.
class Bytes {
public:
  explicit Bytes(std::string_view data) : data_(data) {}
  // Written as a subtraction because at + n could wrap around for a huge offset and pass the test.
  bool Has(size_t at, size_t n) const { return at <= data_.size() && n <= data_.size() - at; }
  uint16_t U16(size_t at) const {
    if (!Has(at, 2)) throw Malformed{};
    return static_cast<uint16_t>(static_cast<unsigned char>(data_[at]) | static_cast<unsigned char>(data_[at + 1]) << 8);
  }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  std::string_view Sub(size_t at, size_t n) const {
    if (!Has(at, n)) throw Malformed{};
    return data_.substr(at, n);
  }
  size_t Size() const { return data_.size(); }

private:
  std::string_view data_;
};

// The field order is relied on by the brace initialisation in ReadVersion. va and size describe
// the section in memory, raw and rawSize in the file.
struct Section {
  uint32_t va, size, raw, rawSize;
};

// A UTF-16 text ending at its first NUL (or the end); `end` gets the offset past the NUL.
std::string Utf16(const Bytes& b, size_t at, size_t limit, size_t* end = nullptr) {
  std::u32string out;
  size_t i = at;
  while (i + 1 < limit) {
    uint16_t c = b.U16(i);
    i += 2;
    if (c == 0) break;
    out += static_cast<char32_t>(c);
  }
  if (end) *end = i;
  return rtl::FromU32(out);
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. It works on offsets from the start of
// the file, so the version data itself must begin on such a multiple.
size_t Align4(size_t v) { return (v + 3) & ~static_cast<size_t>(3); }

// One version-information block: its key, value and children.
struct Block {
  size_t start, end, valueAt;
  uint16_t valueLength, type;
  std::string key;
  size_t childrenAt;
};

// Reads the header of three 16-bit numbers (length, value length, type) and the key after it, then
// works out where the value and the children start.
Block ReadBlock(const Bytes& b, size_t at) {
  Block blk;
  blk.start = at;
  uint16_t length = b.U16(at);
  // A block shorter than its own header is rejected; a zero length would also keep Children at the
  // same offset forever.
  if (length < 6) throw Malformed{};
  blk.end = at + length;
  if (!b.Has(at, length)) throw Malformed{};
  blk.valueLength = b.U16(at + 2);
  blk.type = b.U16(at + 4);
  size_t keyEnd;
  blk.key = Utf16(b, at + 6, blk.end, &keyEnd);
  blk.valueAt = Align4(keyEnd);
  // Text values (type 1) count their length in 16-bit units, others in bytes: a text length of 10
  // takes 20 bytes.
  size_t valueBytes = blk.type == 1 ? blk.valueLength * 2u : blk.valueLength;
  blk.childrenAt = Align4(blk.valueAt + valueBytes);
  return blk;
}

// Calls f for each direct child in file order. A child that reaches past its parent throws, which
// keeps nested walks within the outer block.
template <class F>
void Children(const Bytes& b, const Block& parent, F&& f) {
  size_t at = parent.childrenAt;
  while (at + 6 <= parent.end) {
    Block child = ReadBlock(b, at);
    if (child.end > parent.end) throw Malformed{};
    f(child);
    at = Align4(child.end);
  }
}

// Walks the tree twice, since the string table's name depends on the translation and that block
// may come after the strings. Only the first translation pair is used; without one the result is
// empty.
std::string FromVersionInfo(const Bytes& b, size_t at, size_t size) {
  Block root = ReadBlock(b, at);
  if (root.end > at + size || root.key != "VS_VERSION_INFO") return {};
  std::optional<std::pair<uint16_t, uint16_t>> translation;
  Children(b, root, [&](const Block& c) {
    if (c.key != "VarFileInfo") return;
    Children(b, c, [&](const Block& v) {
      if (!translation && v.key == "Translation" && v.valueLength >= 4)
        translation = std::make_pair(b.U16(v.valueAt), b.U16(v.valueAt + 2));
    });
  });
  if (!translation) return {};
  // "\StringFileInfo\0%x0%x\FileVersion": "0" and each number in hexadecimal, nothing more in front.
  std::string table = "0" + rtl::IntToHex(translation->first, 1) + "0" + rtl::IntToHex(translation->second, 1);
  std::string version;
  Children(b, root, [&](const Block& c) {
    if (c.key != "StringFileInfo") return;
    Children(b, c, [&](const Block& t) {
      // The pair 0x0409 and 0x04E4 gives the table name "040904E4"; case is ignored because the
      // hexadecimal letters may be stored either way.
      if (!rtl::SameText(t.key, table)) return;
      Children(b, t, [&](const Block& s) {
        // The length is in 16-bit units, hence the doubling, and the block's end caps it when the
        // stated length is too large.
        if (version.empty() && rtl::SameText(s.key, "FileVersion") && s.valueLength > 0)
          version = Utf16(b, s.valueAt, std::min(s.end, s.valueAt + s.valueLength * 2u));
      });
    });
  });
  return version;
}

// Goes from the DOS header to the PE header, the section table and the resource tree, and then to
// the version data. Absent parts give an empty text, while offsets outside the file throw
// Malformed.
std::string ReadVersion(const Bytes& b) {
  if (b.Sub(0, 2) != "MZ") return {};
  size_t pe = b.U32(0x3C);
  if (b.Sub(pe, 4) != std::string_view("PE\0\0", 4)) return {};
  uint16_t sections = b.U16(pe + 6);
  uint16_t optionalSize = b.U16(pe + 20);
  size_t opt = pe + 24;
  uint16_t magic = b.U16(opt);
  // The data directories start at 112 in a 64-bit image (0x20b) and at 96 in a 32-bit one (0x10b).
  // Their count is the four bytes just before them.
  size_t dirs = magic == 0x20b ? opt + 112 : magic == 0x10b ? opt + 96 : 0;
  if (!dirs) return {};
  uint32_t count = b.U32(dirs - 4);
  if (count < 3) return {};
  // Resources are the third directory; with 8 bytes per entry it starts at 16, which is why at
  // least three must be present.
  uint32_t resourceRva = b.U32(dirs + 16);
  if (!resourceRva) return {};
  std::vector<Section> table;
  for (size_t i = 0, at = opt + optionalSize; i < sections; ++i, at += 40)
    table.push_back({b.U32(at + 12), b.U32(at + 8), b.U32(at + 20), b.U32(at + 16)});
  auto offset = [&](uint32_t rva) -> size_t {
    for (const Section& s : table) {
      // The larger of the two sizes is used because either can be the smaller one. With va 0x3000
      // and raw 0x1800, address 0x3010 maps to file offset 0x1810.
      uint32_t span = std::max(s.size, s.rawSize);
      if (rva >= s.va && rva - s.va < span) return s.raw + (rva - s.va);
    }
    throw Malformed{};
  };
  size_t root = offset(resourceRva);
  // Type 16 (version), then the first name and the first language.
  auto entry = [&](size_t dir, std::optional<uint32_t> id) -> std::optional<uint32_t> {
    // Named entries and numbered entries are counted separately but stored in one run, so the two
    // counts are added.
    size_t n = b.U16(dir + 12) + static_cast<size_t>(b.U16(dir + 14));
    for (size_t i = 0; i < n; ++i) {
      size_t e = dir + 16 + i * 8;
      if (!id || b.U32(e) == *id) return b.U32(e + 4);
    }
    return std::nullopt;
  };
  auto type = entry(root, 16u);
  // The high bit marks an offset to another directory, and the low 31 bits count from the resource
  // root. The language level must have it clear, since it points to the data entry.
  if (!type || !(*type & 0x80000000u)) return {};
  auto name = entry(root + (*type & 0x7FFFFFFFu), std::nullopt);
  if (!name || !(*name & 0x80000000u)) return {};
  auto lang = entry(root + (*name & 0x7FFFFFFFu), std::nullopt);
  if (!lang || (*lang & 0x80000000u)) return {};
  size_t data = root + *lang;
  // The data entry holds an image address, not an offset from the resource root, so it goes
  // through the section table again.
  return FromVersionInfo(b, offset(b.U32(data)), b.U32(data + 4));
}

}  // namespace

// Every failure ends in an empty text: no file, no "MZ" at the start, a read error or a malformed
// image.
std::string VersaoArquivo(const std::string& arquivo) {
  if (!rtl::FileExists(arquivo)) return {};
  {
    // Only a PE image is read whole.
    std::ifstream f(arquivo, std::ios::binary);
    char mz[2] = {};
    if (!f.read(mz, 2) || mz[0] != 'M' || mz[1] != 'Z') return {};
  }
  std::string bytes;
  try {
    bytes = rtl::ReadFileBytes(arquivo);
  } catch (const std::exception&) {
    return {};
  }
  try {
    // bytes is declared outside the try block and stays alive while ReadVersion works on the view;
    // the result is a string of its own.
    return ReadVersion(Bytes(bytes));
  } catch (const Malformed&) {
    return {};  // not a PE file, or a damaged one: no version resource
  }
}

}  // namespace hostdb::utils
