/*
 * Writes prepared pages as a complete PDF held in memory, then stores it under the export's file
 * name. TWriter emits the pages first, collecting on the way the glyphs, pictures and opacities
 * they use, and writes those shared resources afterwards, when their contents are known. Font
 * tables, packed font subsets and encoded pictures are kept in process-wide caches, each behind
 * its own mutex, while a TWriter belongs to a single export. Objects are numbered before they are
 * written, and the cross-reference table at the end ties each number to its byte offset.
 */
#include "report/pdf_export.h"

#include <QImage>
#include <QRawFont>
#include <QTransform>

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "report/fonts.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

// The engine's own PDF writer: the prepared pages become page content in the
// engine's unit (1/100 mm, y down), with every face embedded as a TrueType
// subset of the glyphs the document uses. The faces' tables are read once per
// process, so a document costs its own pages and glyphs only.
namespace report {

namespace {

constexpr double U = kUnitsPerMm;
constexpr double kPointsPerMm = 72.0 / 25.4;

// ---------------------------------------------------------------- numbers

// Lengths in the engine's unit need two decimals; colours and opacity three.
// Written from the value scaled to a whole number, without a general
// floating-point conversion: a page holds thousands of them.
void Num(std::string& out, double v, int decimals = 2) {
  static constexpr long long kScale[] = {1, 10, 100, 1000};
  const long long scale = kScale[std::clamp(decimals, 0, 3)];
  const double scaled = v * static_cast<double>(scale);
  // Written as a negated comparison so that NaN lands here too. NaN and infinities come out as 0,
  // and huge values without decimals; the buffer holds the 309 digits of the largest double and
  // its sign.
  if (!(std::fabs(scaled) < 1e15)) {
    char buf[340];
    auto r = std::to_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0.0, std::chars_format::fixed, 0);
    out.append(buf, r.ptr);
    return;
  }
  // Rounds half away from zero: 3.14159 scales to 314.159, becomes 314 and is written as 3.14. A
  // value such as -0.004 becomes 0 and leaves below as a plain 0, never as -0.
  long long n = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  if (n == 0) {
    out += '0';
    return;
  }
  if (n < 0) {
    out += '-';
    n = -n;
  }
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n / scale);
  out.append(buf, r.ptr);
  long long frac = n % scale;
  if (frac == 0) return;
  char digits[3];
  int count = 0;
  // Takes the decimals from the highest place down, which keeps leading zeros: a remainder of 5 at
  // scale 100 gives the digits 0 and 5. Trailing zeros are then dropped, so 50 becomes .5; the
  // remainder is not zero here, so at least one digit stays.
  for (long long s = scale / 10; s > 0; s /= 10) {
    digits[count++] = static_cast<char>('0' + frac / s);
    frac %= s;
  }
  while (digits[count - 1] == '0') --count;
  out += '.';
  out.append(digits, static_cast<size_t>(count));
}

void Int(std::string& out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Writes operands, operator and a line break. Callers that must continue on the same line remove
// that last character themselves.
void Nums(std::string& out, std::initializer_list<double> vs, const char* op) {
  for (double v : vs) {
    Num(out, v);
    out += ' ';
  }
  out += op;
  out += '\n';
}

// One compressor per thread, at its fastest level: a page of a long invoice
// is hundreds of kilobytes of drawing operators, compressed for every PDF.
std::string Deflate(std::string_view data) {
  struct TCompressor {
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    ~TCompressor() {
      if (c) libdeflate_free_compressor(c);
    }
  };
  // A compressor is working memory that must not be used by two threads at once. Each thread
  // allocates its own on first use and frees it when the thread ends.
  thread_local TCompressor t;
  if (!t.c) throw EReportError("Não foi possível compactar o conteúdo do PDF.");
  // The bound is the largest size the packed data can take, so a result of 0 below is a real
  // failure and not a short buffer.
  std::string out(libdeflate_zlib_compress_bound(t.c, data.size()), '\0');
  const size_t n = libdeflate_zlib_compress(t.c, data.data(), data.size(), out.data(), out.size());
  if (n == 0) throw EReportError("Não foi possível compactar o conteúdo do PDF.");
  out.resize(n);
  return out;
}

// A PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
std::string PdfText(const std::string& utf8) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "<FEFF";
  // Characters outside the basic plane go out as their two surrogate units. The text A becomes
  // <FEFF0041>, and an empty text is the byte-order mark alone.
  for (char16_t c : QString::fromStdString(utf8).toStdU16String()) {
    for (int shift : {12, 8, 4, 0}) out += hex[(c >> shift) & 0xF];
  }
  out += '>';
  return out;
}

void Hex4(std::string& out, unsigned v) {
  static const char* hex = "0123456789ABCDEF";
  for (int shift : {12, 8, 4, 0}) out += hex[(v >> shift) & 0xF];
}

// ---------------------------------------------------------------- faces

uint16_t U16(const QByteArray& t, int at) {
  // A read outside the table gives 0 instead of running past it, so the readers built on this one
  // may compute offsets from the font's own fields without checking each of them.
  if (at < 0 || at + 2 > t.size()) return 0;
  return static_cast<uint16_t>((static_cast<uint8_t>(t[at]) << 8) | static_cast<uint8_t>(t[at + 1]));
}
int16_t S16(const QByteArray& t, int at) { return static_cast<int16_t>(U16(t, at)); }
uint32_t U32(const QByteArray& t, int at) { return (static_cast<uint32_t>(U16(t, at)) << 16) | U16(t, at + 2); }
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v >> 16));
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
}
void Set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// What a document needs of one font file, read from its tables once.
struct TFace {
  // Measures here are in the font's design units, independent of any text size. That is why one
  // TFace serves all sizes of a face.
  std::string postScriptName;
  int unitsPerEm = 1000;
  int numGlyphs = 0;
  int bbox[4] = {0, 0, 0, 0};
  int ascent = 0, descent = 0, capHeight = 0;
  double italicAngle = 0;
  bool fixedPitch = false, serif = false;
  std::vector<uint32_t> loca;      // numGlyphs + 1 offsets into glyf
  std::vector<uint16_t> advances;  // per glyph, design units
  // Glyphs from this number on repeat the last advance, and hmtx holds only a left side bearing
  // for them.
  int numberOfHMetrics = 1;
  // Kept whole as the source for each subset. Subset patches its own copies of head, hhea and maxp
  // and never these.
  QByteArray glyf, head, hhea, maxp, hmtx;
  std::vector<std::pair<std::string, QByteArray>> copied;  // tables taken as they are
};

// Finds the PostScript name, name id 6. A Windows Unicode record is returned as soon as it is met;
// a Macintosh record is only the fallback, used when no Windows one gives any character. Blanks
// and characters outside printable ASCII are dropped, since the result becomes a PDF name. An
// empty result makes ReadFace build a name from the family and style.
std::string NameOf(const QByteArray& name) {
  const int count = U16(name, 2), strings = U16(name, 4);
  std::string mac;
  for (int i = 0; i < count; ++i) {
    // The table starts with a 6-byte header, followed by records of 12 bytes.
    const int r = 6 + 12 * i;
    const int platform = U16(name, r), encoding = U16(name, r + 2), id = U16(name, r + 6);
    const int length = U16(name, r + 8), offset = strings + U16(name, r + 10);
    if (id != 6 || offset + length > name.size()) continue;
    std::string s;
    if (platform == 3 && encoding == 1) {
      for (int k = 0; k + 1 < length; k += 2) {
        const uint16_t c = U16(name, offset + k);
        if (c > 32 && c < 127) s += static_cast<char>(c);
      }
      if (!s.empty()) return s;
    } else if (platform == 1) {
      for (int k = 0; k < length; ++k) {
        const char c = name[offset + k];
        if (c > 32 && c < 127) mac += c;
      }
    }
  }
  return mac;
}

std::shared_ptr<const TFace> ReadFace(const QRawFont& raw) {
  auto f = std::make_shared<TFace>();
  f->head = raw.fontTable("head");
  f->maxp = raw.fontTable("maxp");
  f->hhea = raw.fontTable("hhea");
  f->hmtx = raw.fontTable("hmtx");
  const QByteArray &maxp = f->maxp, &hhea = f->hhea, &hmtx = f->hmtx;
  const QByteArray loca = raw.fontTable("loca");
  f->glyf = raw.fontTable("glyf");
  // The minimum sizes cover the fields read below and also the bytes Subset overwrites in its
  // copies: 50 and 51 of head, 34 and 35 of hhea, 4 and 5 of maxp. A font with no glyf or loca
  // table, such as one with CFF outlines, is refused here.
  if (f->head.size() < 54 || maxp.size() < 6 || hhea.size() < 36 || f->glyf.isEmpty() || loca.isEmpty())
    throw EReportError("A fonte \"" + raw.familyName().toStdString() + "\" não é TrueType e não pode ir ao PDF.");
  // The advances and box are later divided by this value, so it must not be 0.
  f->unitsPerEm = std::max<int>(16, U16(f->head, 18));
  for (int i = 0; i < 4; ++i) f->bbox[i] = S16(f->head, 36 + 2 * i);
  f->numGlyphs = U16(maxp, 4);
  const bool longLoca = S16(f->head, 50) == 1;
  // One entry more than there are glyphs: the outline of glyph g runs from loca[g] to loca[g + 1],
  // for the last glyph too.
  f->loca.resize(static_cast<size_t>(f->numGlyphs) + 1);
  // The short form stores each offset halved in 16 bits, so a stored 300 means byte 600.
  for (int g = 0; g <= f->numGlyphs; ++g)
    f->loca[static_cast<size_t>(g)] = longLoca ? U32(loca, 4 * g) : 2u * U16(loca, 2 * g);
  f->ascent = S16(hhea, 4);
  f->descent = S16(hhea, 6);
  const int metrics = std::max(1, static_cast<int>(U16(hhea, 34)));
  f->numberOfHMetrics = metrics;
  f->advances.resize(static_cast<size_t>(f->numGlyphs));
  // A fixed-pitch font may list a single advance for all its glyphs; the index stops at the last
  // one listed.
  for (int g = 0; g < f->numGlyphs; ++g) f->advances[static_cast<size_t>(g)] = U16(hmtx, 4 * std::min(g, metrics - 1));
  const QByteArray os2 = raw.fontTable("OS/2"), post = raw.fontTable("post");
  // The capital height exists only from version 2 of the table, at bytes 88 and 89. Without it the
  // ascent stands in.
  f->capHeight = os2.size() >= 90 && U16(os2, 0) >= 2 ? S16(os2, 88) : f->ascent;
  f->serif = os2.size() > 32 && static_cast<uint8_t>(os2[32]) >= 2 && static_cast<uint8_t>(os2[32]) <= 10 &&
             static_cast<uint8_t>(os2[30]) == 2;
  if (post.size() >= 16) {
    // A signed 16.16 fixed-point number: 0xFFF40000 is -786432, which divided by 65536 gives -12
    // degrees.
    f->italicAngle = static_cast<int32_t>(U32(post, 4)) / 65536.0;
    f->fixedPitch = U32(post, 12) != 0;
  }
  f->postScriptName = NameOf(raw.fontTable("name"));
  if (f->postScriptName.empty())
    f->postScriptName = rtl::StringReplace((raw.familyName() + raw.styleName()).toStdString(), " ", "");
  // The glyphs' own instructions call into these, so they travel with the glyphs.
  for (const char* tag : {"cvt ", "fpgm", "prep"}) {
    QByteArray t = raw.fontTable(tag);
    if (!t.isEmpty()) f->copied.emplace_back(tag, std::move(t));
  }
  return f;
}

// Faces are keyed without the size, so entries for 8 and 12 points share one. They are never
// dropped, which lets other code identify a face by its address and keep the returned reference. A
// face that ReadFace refuses is not stored, so each request for it raises again.
const std::shared_ptr<const TFace>& FaceOf(const QRawFont& raw) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const TFace>> faces;
  const std::string key = (raw.familyName() + '|' + raw.styleName() + '|' + QString::number(raw.weight()) + '|' +
                           QString::number(static_cast<int>(raw.style())))
                              .toStdString();
  std::lock_guard lock(mutex);
  auto it = faces.find(key);
  if (it == faces.end()) it = faces.emplace(key, ReadFace(raw)).first;
  return it->second;
}

// The font file with only the document's glyphs, renumbered in the order
// `glyphs` gives them (glyph 0 first), followed by the glyphs their composites
// are built from, which `glyphs` receives.
std::string Subset(const TFace& f, std::vector<uint16_t>& glyphs) {
  // Maps a glyph of the face to its number in the subset. Parts already present keep their number,
  // so a component shared by several composites is stored once.
  std::map<uint16_t, uint16_t> number;
  for (size_t i = 0; i < glyphs.size(); ++i) number.emplace(glyphs[i], static_cast<uint16_t>(i));
  std::string glyf, loca, hmtx;
  // The list grows while it is walked: a composite appends its parts at the end and the loop
  // reaches them later, so composites made of composites are followed too. For this reason the
  // size is read anew each time and the glyph copied out of the vector.
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const uint16_t g = glyphs[i];
    // Recorded before the loop can skip to the next glyph. A glyph without an outline, such as a
    // space, then gets the same offset as its successor, which is how the format marks it empty.
    Put32(loca, static_cast<uint32_t>(glyf.size()));
    const uint16_t metric = static_cast<uint16_t>(std::min<int>(g, f.numberOfHMetrics - 1));
    Put16(hmtx, U16(f.hmtx, 4 * metric));
    // Below the limit the bearing follows its advance in a 4-byte pair. Beyond it the bearings
    // stand alone, 2 bytes each, after the pairs.
    Put16(hmtx, g < f.numberOfHMetrics ? U16(f.hmtx, 4 * g + 2) : U16(f.hmtx, 4 * f.numberOfHMetrics + 2 * (g - f.numberOfHMetrics)));
    if (g >= f.numGlyphs) continue;
    const uint32_t at = f.loca[g], end = f.loca[g + 1u];
    if (end <= at || end > static_cast<uint32_t>(f.glyf.size())) continue;
    const size_t start = glyf.size();
    glyf.append(f.glyf.constData() + at, end - at);
    // A negative contour count in the 10-byte glyph header marks a composite. The outline has
    // already been copied, so the renumbering below changes the copy and leaves the face's table
    // alone.
    if (end - at >= 10 && S16(f.glyf, static_cast<int>(at)) < 0) {
      // A composite: its parts join the font and take their new numbers.
      size_t p = start + 10;
      for (;;) {
        if (p + 4 > glyf.size()) break;
        const uint16_t flags = static_cast<uint16_t>((static_cast<uint8_t>(glyf[p]) << 8) | static_cast<uint8_t>(glyf[p + 1]));
        const uint16_t part = static_cast<uint16_t>((static_cast<uint8_t>(glyf[p + 2]) << 8) | static_cast<uint8_t>(glyf[p + 3]));
        auto [slot, fresh] = number.emplace(part, static_cast<uint16_t>(glyphs.size()));
        if (fresh) glyphs.push_back(part);
        glyf[p + 2] = static_cast<char>(slot->second >> 8);
        glyf[p + 3] = static_cast<char>(slot->second & 0xFF);
        // The step depends on the component's flags: 4 bytes for flags and glyph, 2 or 4 for the
        // arguments, then 0, 2, 4 or 8 for the scale. Flags 0x0023 give 4 + 4 + 0 = 8 bytes, and
        // the 0x20 bit says that another component follows.
        p += 4 + ((flags & 0x1) ? 4 : 2) + ((flags & 0x8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
        if (!(flags & 0x20)) break;
      }
    }
    while (glyf.size() % 4) glyf += '\0';
  }
  Put32(loca, static_cast<uint32_t>(glyf.size()));
  const uint16_t count = static_cast<uint16_t>(glyphs.size());
  std::string head(f.head.constData(), static_cast<size_t>(f.head.size()));
  // The field must be zero while the checksums are taken, both that of head and that of the whole
  // file.
  Set32(head, 8, 0);    // checkSumAdjustment, set below
  head[50] = 0;
  head[51] = 1;         // long offsets
  std::string hhea(f.hhea.constData(), static_cast<size_t>(f.hhea.size()));
  // The new hmtx holds a full advance and bearing pair for each glyph, so the number of metrics is
  // the number of glyphs.
  hhea[34] = static_cast<char>(count >> 8);
  hhea[35] = static_cast<char>(count & 0xFF);
  std::string maxp(f.maxp.constData(), static_cast<size_t>(f.maxp.size()));
  maxp[4] = static_cast<char>(count >> 8);
  maxp[5] = static_cast<char>(count & 0xFF);

  // The views point into the strings above, which must not change from here until the file is
  // assembled.
  std::vector<std::pair<std::string, std::string_view>> tables;
  for (const auto& [tag, data] : f.copied) tables.emplace_back(tag, std::string_view(data.constData(), data.size()));
  tables.emplace_back("glyf", glyf);
  tables.emplace_back("head", head);
  tables.emplace_back("hhea", hhea);
  tables.emplace_back("hmtx", hmtx);
  tables.emplace_back("loca", loca);
  tables.emplace_back("maxp", maxp);
  // The format requires the directory in ascending order of tag.
  std::sort(tables.begin(), tables.end());

  auto checksum = [](std::string_view d) {
    uint32_t sum = 0;
    for (size_t i = 0; i < d.size(); i += 4) {
      uint32_t v = 0;
      // Sums big-endian 32-bit words. Bytes missing from the last word count as zero, so the sum
      // matches the padded table.
      for (size_t k = 0; k < 4; ++k) v = (v << 8) | (i + k < d.size() ? static_cast<uint8_t>(d[i + k]) : 0u);
      sum += v;
    }
    return sum;
  };
  const uint16_t n = static_cast<uint16_t>(tables.size());
  // The directory's search fields come from the largest power of two not above the table count:
  // with 9 tables that is 8, giving 128, 3 and 16.
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  std::string out;
  Put32(out, 0x00010000);
  Put16(out, n);
  Put16(out, static_cast<uint16_t>(power * 16));
  Put16(out, log2);
  Put16(out, static_cast<uint16_t>(n * 16 - power * 16));
  // The first table follows the 12-byte header and 16 bytes for each directory entry: with 9
  // tables it starts at byte 156.
  size_t offset = 12 + 16u * n, headAt = 0;
  for (const auto& [tag, data] : tables) {
    out += tag;
    Put32(out, checksum(data));
    Put32(out, static_cast<uint32_t>(offset));
    Put32(out, static_cast<uint32_t>(data.size()));
    if (tag == "head") headAt = offset;
    // Rounds up to a multiple of 4, as the padding below does: a table of 10 bytes takes 12. The
    // two must agree or the directory would point to the wrong places.
    offset += (data.size() + 3) & ~size_t(3);
  }
  for (const auto& [tag, data] : tables) {
    out += data;
    while (out.size() % 4) out += '\0';
  }
  // Chosen so that the whole file, with this field filled in, sums to the constant the format
  // prescribes.
  Set32(out, headAt + 8, 0xB1B0AFBAu - checksum(out));
  return out;
}

// A face's subset for a run of glyphs, compressed: the same face and glyphs
// give the same program, so a document set in the same glyphs as one before
// (a reprint, the next copy) takes the program as it was packed.
struct TPackedSubset {
  const TFace* face = nullptr;
  // Compared in order as well as content, because the order decides the number each glyph has in
  // the program.
  std::vector<uint16_t> asked;   // the run of glyphs
  std::vector<uint16_t> glyphs;  // the same, then the parts of its composites
  size_t size = 0;               // of the program unpacked
  std::string packed;
};

// Keeps the 16 subsets used last, newest first. The lock is released while a subset is built, so
// other documents do not wait; two threads may then build the same one, which costs time but gives
// equal results. Callers hold a shared pointer, so dropping an entry here does not take it from a
// document still using it.
std::shared_ptr<const TPackedSubset> PackedSubset(const TFace& face, const std::vector<uint16_t>& glyphs) {
  static std::mutex mutex;
  static std::list<std::shared_ptr<const TPackedSubset>> recent;
  constexpr size_t kKept = 16;
  {
    std::lock_guard lock(mutex);
    for (auto it = recent.begin(); it != recent.end(); ++it)
      if ((*it)->face == &face && (*it)->asked == glyphs) {
        // Moving the node to the front leaves the iterator valid, so it can still be read on the
        // next line.
        recent.splice(recent.begin(), recent, it);
        return *it;
      }
  }
  auto s = std::make_shared<TPackedSubset>();
  s->face = &face;
  // The request is kept apart from the list that Subset extends; otherwise a later request for the
  // same glyphs would not match whenever composites had added parts.
  s->asked = s->glyphs = glyphs;
  const std::string program = Subset(face, s->glyphs);
  s->size = program.size();
  s->packed = Deflate(program);
  std::lock_guard lock(mutex);
  recent.emplace_front(s);
  if (recent.size() > kKept) recent.pop_back();
  return s;
}

// ---------------------------------------------------------------- pictures

// A picture's compressed pixels and transparency. The same picture (a logo on
// every invoice) is compressed once: QImage's cache key names its pixels.
struct TEncodedImage {
  std::string dimensions, pixels, mask;
};

std::string Dimensions(const QImage& i) {
  std::string d = " /Type /XObject /Subtype /Image /Width ";
  Int(d, i.width());
  d += " /Height ";
  Int(d, i.height());
  return d;
}

// Works like PackedSubset, with the 8 pictures used last: the lock is free while pixels are
// converted and compressed, and the shared pointer keeps a dropped picture alive for its users.
std::shared_ptr<const TEncodedImage> Encoded(const QImage& source) {
  static std::mutex mutex;
  static std::list<std::pair<qint64, std::shared_ptr<const TEncodedImage>>> recent;
  constexpr size_t kKept = 8;
  const qint64 key = source.cacheKey();
  {
    std::lock_guard lock(mutex);
    for (auto it = recent.begin(); it != recent.end(); ++it)
      if (it->first == key) {
        recent.splice(recent.begin(), recent, it);
        return it->second;
      }
  }
  auto e = std::make_shared<TEncodedImage>();
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  e->dimensions = Dimensions(rgb);
  std::string pixels;
  pixels.reserve(static_cast<size_t>(rgb.width()) * rgb.height() * 3);
  // Copied line by line because QImage pads each line to a multiple of 4 bytes: 5 pixels take 15
  // bytes in a 16-byte line, and the PDF expects only the 15.
  for (int y = 0; y < rgb.height(); ++y)
    pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), static_cast<size_t>(rgb.width()) * 3);
  e->pixels = Deflate(pixels);
  // An image without an alpha channel leaves the mask empty, which tells WriteImage to write no
  // soft mask.
  if (source.hasAlphaChannel()) {
    const QImage a = source.convertToFormat(QImage::Format_ARGB32);
    std::string mask;
    mask.reserve(static_cast<size_t>(a.width()) * a.height());
    for (int y = 0; y < a.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
      for (int x = 0; x < a.width(); ++x) mask += static_cast<char>(qAlpha(line[x]));
    }
    e->mask = Deflate(mask);
  }
  std::lock_guard lock(mutex);
  recent.emplace_front(key, e);
  if (recent.size() > kKept) recent.pop_back();
  return e;
}

// ---------------------------------------------------------------- document

struct TDocFont {
  // The number in the resource name, as in /F1; it counts from 1 in the order the document meets
  // its faces.
  int index = 0;
  std::shared_ptr<const TFace> face;
  // Starts with glyph 0 because a TrueType font must have its missing-glyph shape at number 0. The
  // texts below start with an empty entry to stay in step with this list.
  std::vector<uint16_t> glyphs{0};  // the face's glyph of each number of the subset
  std::vector<uint16_t> numbers;  // and back, by glyph (0: none yet, but for glyph 0)
  std::vector<std::u16string> texts{std::u16string()};  // the text each number stands for
};

// Builds one document and is then spent: Write moves the result out and nothing is reset for a
// second run. The page operators gather in c_, the file itself in out_.
class TWriter {
public:
  explicit TWriter(const TPdfExport& e) : e_(e) {}

  std::string Write(const TPreparedPages& pages) {
    // The comment line of bytes above 127 tells programs that move files that this one is binary.
    out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // These numbers are taken before anything is written because pages refer to their parent and
    // to the shared resources, which come later in the file.
    const int catalog = NewObject(), pagesObj = NewObject();
    resources_ = NewObject();
    std::vector<int> kids;
    for (int i = 0; i < pages.Count(); ++i) kids.push_back(WritePage(pages[i], pagesObj));
    Begin(pagesObj);
    out_ += "<</Type /Pages /Count ";
    Int(out_, pages.Count());
    out_ += " /Kids [";
    for (int k : kids) Ref(k);
    out_ += "]>>\n";
    End();
    Begin(catalog);
    out_ += "<</Type /Catalog /Pages ";
    Ref(pagesObj);
    out_ += ">>\n";
    End();
    WriteResources();
    const int info = WriteInfo();
    const size_t xref = out_.size();
    out_ += "xref\n0 ";
    Int(out_, static_cast<long long>(offsets_.size()));
    out_ += "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets_.size(); ++i) {
      char line[24];
      // Each entry must be exactly 20 bytes, space and line break included, since readers find an
      // object's entry by multiplying its number.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[i]);
      out_ += line;
    }
    out_ += "trailer\n<</Size ";
    Int(out_, static_cast<long long>(offsets_.size()));
    out_ += " /Root ";
    Ref(catalog);
    out_ += " /Info ";
    Ref(info);
    out_ += ">>\nstartxref\n";
    Int(out_, static_cast<long long>(xref));
    out_ += "\n%%EOF\n";
    return std::move(out_);
  }

private:
  // Only reserves a number. Its offset stays 0 until Begin, so each reserved object must be
  // written before the cross-reference table is.
  int NewObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size()) - 1;
  }
  void Begin(int n) {
    // The offset is that of the object's first byte. Objects cannot nest, so an object must be
    // closed with End before the next one is begun.
    offsets_[static_cast<size_t>(n)] = out_.size();
    Int(out_, n);
    out_ += " 0 obj\n";
  }
  void End() { out_ += "endobj\n"; }
  void Ref(int n) {
    Int(out_, n);
    out_ += " 0 R ";
  }
  void Stream(int n, const std::string& dict, std::string_view data) { Packed(n, dict, Deflate(data)); }
  // Takes data that is already compressed, such as cached fonts and pictures; Stream compresses
  // first. The length counts the packed bytes alone, without the line break before endstream.
  void Packed(int n, const std::string& dict, std::string_view packed) {
    Begin(n);
    out_ += "<<" + dict + " /Filter /FlateDecode /Length ";
    Int(out_, static_cast<long long>(packed.size()));
    out_ += ">>\nstream\n";
    out_ += packed;
    out_ += "\nendstream\n";
    End();
  }

  // ---- page content

  // Colours, the pen and the font are written only when they change: a table
  // of items would otherwise repeat them for every cell.
  void Fill(const QColor& c) {
    Alpha(c);
    // The packed colour is compared first, which avoids formatting numbers. It includes the
    // opacity, so red at half opacity after solid red passes this test, but Change then finds the
    // same operator text and writes nothing more than the opacity already set.
    if (fillKey_ == quint64(c.rgba64())) return;
    fillKey_ = quint64(c.rgba64());
    Colour(c, "rg", fill_);
  }
  void Stroke(double widthMm, const QColor& c, bool dashed) {
    Alpha(c);
    if (strokeKey_ != quint64(c.rgba64())) {
      strokeKey_ = quint64(c.rgba64());
      Colour(c, "RG", stroke_);
    }
    if (penKnown_ && penWidth_ == widthMm && penDashed_ == dashed) return;
    penKnown_ = true;
    penWidth_ = widthMm;
    penDashed_ = dashed;
    state_.clear();
    const double w = std::max(0.0, widthMm * U);
    Num(state_, w);
    state_ += " w 0 J 0 j ";
    if (dashed) {
      // Dashes scale with the pen: a 0.25 mm pen is 25 units wide and gets dashes of 100 and gaps
      // of 50. A zero width, the thinnest line a device draws, uses 1 as its base so that the
      // pattern is not all zeros, which PDF does not allow.
      const double unit = w > 0 ? w : 1;
      state_ += '[';
      Num(state_, 4 * unit);
      state_ += ' ';
      Num(state_, 2 * unit);
      state_ += "] 0 d\n";
    } else {
      state_ += "[] 0 d\n";
    }
    Change(pen_);
  }
  void Colour(const QColor& c, const char* op, std::string& last) {
    state_.clear();
    for (double v : {c.redF(), c.greenF(), c.blueF()}) {
      Num(state_, v, 3);
      state_ += ' ';
    }
    state_ += op;
    state_ += '\n';
    Change(last);
  }
  // Writes state_ unless it is what `last` last set.
  void Change(std::string& last) {
    if (state_ == last) return;
    c_ += state_;
    last = state_;
  }
  // After a Q the state is the one before its q, which the writer no longer knows.
  void ForgetState() {
    // No real opacity is -1, so the next colour writes its opacity whatever it is. The other
    // resets likewise force the next fill, pen and font to be written in full.
    alpha_ = -1;
    fill_.clear();
    stroke_.clear();
    pen_.clear();
    font_.clear();
    fillKey_.reset();
    strokeKey_.reset();
    penKnown_ = false;
    fontKey_ = {nullptr, 0};
  }
  void Alpha(const QColor& c) {
    const int a = c.alpha();
    if (a == alpha_) return;
    alpha_ = a;
    // Collected for WriteResources, which defines one graphics state for each opacity used:
    // opacity 128 is named /GA128.
    alphas_.insert(a);
    c_ += "/GA";
    Int(c_, a);
    c_ += " gs\n";
  }
  void Rect(const QRectF& r, const char* op) { Nums(c_, {r.x(), r.y(), r.width(), r.height()}, op); }
  void Line(QPointF a, QPointF b) {
    Nums(c_, {a.x(), a.y()}, "m");
    Nums(c_, {b.x(), b.y()}, "l S");
  }
  void Frame(const QRectF& r, const TFrame& f) {
    if (!f.Any() || f.Width <= 0) return;
    Stroke(f.Width, f.Color, f.Dashed);
    // A full frame is one closed rectangle, so its corners are joined; single sides are separate
    // lines with butt ends.
    if (f.Left && f.Top && f.Right && f.Bottom) {
      Rect(r, "re S");
      return;
    }
    if (f.Top) Line(r.topLeft(), r.topRight());
    if (f.Bottom) Line(r.bottomLeft(), r.bottomRight());
    if (f.Left) Line(r.topLeft(), r.bottomLeft());
    if (f.Right) Line(r.topRight(), r.bottomRight());
  }
  void RoundedRect(const QRectF& r, double radius, const char* op) {
    // Each radius is capped at half its side, so opposite corners meet at most: a radius of 300 on
    // a box of 400 by 1000 gives 200 across and 300 down.
    const double rx = std::min(radius, r.width() / 2), ry = std::min(radius, r.height() / 2);
    // The distance of the control points, as a share of the radius, at which a Bézier curve comes
    // closest to a quarter circle.
    const double k = 0.5522847498;
    const double l = r.left(), t = r.top(), ri = r.right(), b = r.bottom();
    Nums(c_, {l + rx, t}, "m");
    Nums(c_, {ri - rx, t}, "l");
    Nums(c_, {ri - rx + k * rx, t, ri, t + ry - k * ry, ri, t + ry}, "c");
    Nums(c_, {ri, b - ry}, "l");
    Nums(c_, {ri, b - ry + k * ry, ri - rx + k * rx, b, ri - rx, b}, "c");
    Nums(c_, {l + rx, b}, "l");
    Nums(c_, {l + rx - k * rx, b, l, b - ry + k * ry, l, b - ry}, "c");
    Nums(c_, {l, t + ry}, "l");
    Nums(c_, {l, t + ry - k * ry, l + rx - k * rx, t, l + rx, t}, "c");
    c_ += op;
    c_ += '\n';
  }

  // Several font entries, one for each size and style, can lead to the same face, and then they
  // share one embedded font and one numbering. The first loop answers for entries already met
  // without taking FaceOf's lock. The pointers kept in entries_ and fontKey_ stay valid because a
  // map does not move its elements when it grows.
  TDocFont& FontOf(const TFontEntry& face) {
    for (const auto& [entry, font] : entries_)
      if (entry == &face) return *font;
    const std::shared_ptr<const TFace>& f = FaceOf(face.Raw);
    auto it = fonts_.find(f.get());
    if (it == fonts_.end()) {
      TDocFont d;
      d.index = static_cast<int>(fonts_.size()) + 1;
      d.face = f;
      d.numbers.assign(static_cast<size_t>(f->numGlyphs), 0);
      it = fonts_.emplace(f.get(), std::move(d)).first;
    }
    entries_.emplace_back(&face, &it->second);
    return it->second;
  }

  void Text(const TFontEntry& face, QPointF at, const QString& text) {
    face.Lookup(text, glyphs_, advances_);
    if (glyphs_.empty()) return;
    TDocFont& font = FontOf(face);
    c_ += "BT ";
    // The font is part of the graphics state and outlives ET, so it need not be repeated for each
    // text. The pixel size goes out unchanged because one pixel is one unit of the page's
    // coordinates.
    if (fontKey_ != std::pair<const TDocFont*, double>(&font, face.Raw.pixelSize())) {
      fontKey_ = {&font, face.Raw.pixelSize()};
      state_ = "/F";
      Int(state_, font.index);
      state_ += ' ';
      Num(state_, face.Raw.pixelSize());
      state_ += " Tf ";
      Change(font_);
    }
    // The page's matrix turns the y axis downwards, which would draw the letters upside down; the
    // negative scale here turns them back.
    c_ += "1 0 0 -1 ";
    Nums(c_, {at.x(), at.y()}, "Tm (");
    c_.pop_back();  // the line break Nums ends with
    qsizetype i = 0;
    double width = 0;
    // Walks glyphs and text together by the rule Lookup uses, one glyph per character or surrogate
    // pair. Both must split the text alike, or the wrong characters would be recorded for copying
    // and searching.
    for (size_t k = 0; k < glyphs_.size(); ++k) {
      const qsizetype n = i + 1 < text.size() && QChar::isHighSurrogate(text[i].unicode()) ? 2 : 1;
      const uint16_t glyph = static_cast<uint16_t>(glyphs_[k]);
      if (glyph >= font.numbers.size()) font.numbers.resize(glyph + 1u, 0);
      uint16_t& number = font.numbers[glyph];
      // Numbers are given in order of first use, so the first new glyph becomes 1. If two
      // characters share a glyph, the text kept is that of the one met first.
      if (number == 0 && glyph != 0) {
        number = static_cast<uint16_t>(font.glyphs.size());
        font.glyphs.push_back(glyph);
        font.texts.push_back(i < text.size() ? text.mid(i, n).toStdU16String() : std::u16string());
      }
      i += n;
      width += advances_[k];
      // Identity-H reads each code as two bytes, the high one first.
      Code(number >> 8);
      Code(number & 0xFF);
    }
    c_ += ") Tj ET\n";
    if (face.Font.underline()) {
      // Drawn as a filled rectangle, so it takes the text's colour. It is centred on the font's
      // underline position and at least one unit thick, so that it does not vanish in small sizes.
      const double thick = std::max(face.Raw.lineThickness(), 1.0);
      Rect(QRectF(at.x(), at.y() + face.Raw.underlinePosition() - thick / 2, width, thick), "re f");
    }
  }
  // One byte of a glyph code in a literal string: two bytes per glyph instead
  // of four hexadecimal digits.
  void Code(int byte) {
    // A bare parenthesis or backslash would change where the string ends or how it is read, and a
    // raw carriage return would be read as a line feed, which is another code.
    switch (byte) {
      case '(': case ')': case '\\': c_ += '\\'; c_ += static_cast<char>(byte); break;
      case '\r': c_ += "\\r"; break;
      case '\n': c_ += "\\n"; break;
      default: c_ += static_cast<char>(byte);
    }
  }

  const TFontEntry& FaceFor(const TPreparedItem& it) {
    if (it.Face) return *it.Face;
    const QFont f;
    return FontFor(f.family().toStdString(), f.pixelSize() / U * 72.0 / 25.4, f.bold(), f.italic(), f.underline());
  }

  void Image(const TPreparedItem& it, const QRectF& r) {
    if (!it.Image || it.Image->isNull()) return;
    const QRectF target = ImageTarget(it, r);
    // Pictures are recognised by address. The map holds the shared pointer too, so the image
    // cannot be freed and its address reused while the document is being written.
    auto found = images_.find(it.Image.get());
    int index = 0;
    if (found == images_.end()) {
      index = static_cast<int>(images_.size()) + 1;
      images_.emplace(it.Image.get(), std::make_pair(index, it.Image));
    } else {
      index = found->second.first;
    }
    c_ += "q ";
    // A PDF picture fills the unit square with its first row at the top of an upward y axis. In
    // the page's downward axis the height is therefore negative and the origin lies at the
    // target's lower edge.
    Nums(c_, {target.width(), 0, 0, -target.height(), target.x(), target.y() + target.height()}, "cm /Im");
    c_.pop_back();
    Int(c_, index);
    c_ += " Do Q\n";
  }

  int WritePage(const TPreparedPage& page, int parent) {
    c_.clear();
    ForgetState();
    // A page starts opaque, so an opacity of 255 needs no operator until another has been set.
    alpha_ = 255;
    // The page box is in whole points: A4, 210 by 297 mm, gives 595 by 842.
    const long width = std::lround(page.Width * kPointsPerMm), height = std::lround(page.Height * kPointsPerMm);
    const double pageHeight = static_cast<double>(height);
    const double k = kPointsPerMm / U;
    char scale[32];
    // The factor is about 0.028346457 points per unit. Num's two decimals would turn it into 0.03
    // and enlarge the page by almost 6 percent, hence nine decimals.
    const auto r = std::to_chars(scale, scale + sizeof scale, k, std::chars_format::fixed, 9);
    const std::string ks(scale, r.ptr);
    // Flips the y axis: unit 0 lands on the page height, the top edge, and larger values move
    // down.
    c_ += ks + " 0 0 -" + ks + " 0 ";
    Num(c_, pageHeight);
    c_ += " cm\n";
    Nums(c_, {1, 0, 0, 1, page.LeftMargin * U, page.TopMargin * U}, "cm");
    for (const TPreparedItem& it : page.Items) {
      const QRectF r(it.X * U, it.Y * U, it.W * U, it.H * U);
      switch (it.Kind) {
        case TPreparedItem::TKind::Text: {
          if (it.Fill.isValid()) {
            Fill(it.Fill);
            Rect(r, "re f");
          }
          if (!it.Runs.empty()) {
            const TFontEntry& face = FaceFor(it);
            Fill(it.Color);
            if (it.Rotation != 0) {
              QTransform t;
              t.translate(r.center().x(), r.center().y());
              // With y running downwards a positive angle would turn clockwise, so the sign is
              // changed to make positive rotations counterclockwise on paper.
              t.rotate(-it.Rotation);
              // True within one degree of a quarter turn either way: 270 leaves 90 after the
              // remainder, and the difference is 0. The text then runs along the box's height, so
              // width and height change places.
              const bool side = std::fabs(std::fmod(std::fabs(it.Rotation), 180.0) - 90) < 1;
              const double w = side ? r.height() : r.width(), h = side ? r.width() : r.height();
              t.translate(-w / 2, -h / 2);
              c_ += "q ";
              Nums(c_, {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}, "cm");
              // The matrix has already moved the origin to the corner of the turned box, so the
              // runs are placed without the item's position.
              for (const auto& run : it.Runs) Text(face, QPointF(run.X * U, run.Y * U), run.Text);
              c_ += "Q\n";
              ForgetState();
            } else {
              for (const auto& run : it.Runs) Text(face, QPointF(r.x() + run.X * U, r.y() + run.Y * U), run.Text);
            }
          }
          // Drawn after the rotation has been undone, so the frame stays upright around turned
          // text.
          Frame(r, it.Frame);
          break;
        }
        case TPreparedItem::TKind::Rect:
          if (it.Radius > 0) {
            const bool pen = it.Frame.Any(), brush = it.Fill.isValid();
            if (!pen && !brush) break;
            if (brush) Fill(it.Fill);
            if (pen) Stroke(it.Frame.Width, it.Frame.Color, it.Frame.Dashed);
            // B fills and strokes the path in one step, S only strokes and f only fills.
            RoundedRect(r, it.Radius * U, pen && brush ? "B" : pen ? "S" : "f");
          } else {
            if (it.Fill.isValid()) {
              Fill(it.Fill);
              Rect(r, "re f");
            }
            Frame(r, it.Frame);
          }
          break;
        case TPreparedItem::TKind::Line:
          Stroke(it.LineWidth, it.Color, it.Dashed);
          Line(r.topLeft(), QPointF(r.x() + r.width(), r.y() + r.height()));
          break;
        case TPreparedItem::TKind::Image:
          Image(it, r);
          break;
        case TPreparedItem::TKind::Bars: {
          if (!it.Bars || it.Bars->empty()) break;
          Fill(Qt::black);
          // The bars join a single path that is filled once after the loop, instead of one fill
          // operator for each bar.
          for (const QRectF& b : *it.Bars)
            Rect(QRectF(r.x() + b.x() * U, r.y() + b.y() * U, b.width() * U, b.height() * U), "re");
          c_ += "f\n";
          break;
        }
      }
    }
    const int pageObj = NewObject(), content = NewObject();
    Stream(content, "", c_);
    Begin(pageObj);
    out_ += "<</Type /Page /Parent ";
    Ref(parent);
    out_ += "/MediaBox [0 0 ";
    Int(out_, width);
    out_ += ' ';
    Int(out_, height);
    out_ += "] /Resources ";
    Ref(resources_);
    out_ += "/Contents ";
    Ref(content);
    out_ += ">>\n";
    End();
    return pageObj;
  }

  // ---- shared objects

  int WriteFont(const TDocFont& d) {
    const TFace& f = *d.face;
    const std::shared_ptr<const TPackedSubset> subset = PackedSubset(f, d.glyphs);
    const std::vector<uint16_t>& glyphs = subset->glyphs;
    // The subset tag: six capitals from the glyphs, the same for the same glyphs.
    uint32_t h = 2166136261u;
    // Folds the glyph numbers into 32 bits, and the loop below spells the result as six base-26
    // digits from A to Z. The parts of composites count too, as they are in the subset.
    for (uint16_t g : glyphs) h = (h ^ g) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
    const std::string name = tag + "+" + f.postScriptName;
    // PDF states font measures in thousandths of the em: with 2048 units per em, an advance of
    // 1024 becomes 500.
    const double scale = 1000.0 / f.unitsPerEm;

    // Reserved together because the objects refer to each other by number, whatever order they are
    // written in.
    const int type0 = NewObject(), cid = NewObject(), descriptor = NewObject(), file = NewObject(),
              toUnicode = NewObject();
    std::string dict = " /Length1 ";
    Int(dict, static_cast<long long>(subset->size));
    Packed(file, dict, subset->packed);

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<uint16_t, std::u16string>> mapped;
    // Number 0 has no text and is left out. Parts added for composites lie beyond this list, so
    // they get no text either; the page never shows them by themselves.
    for (size_t i = 0; i < d.texts.size(); ++i)
      if (!d.texts[i].empty()) mapped.emplace_back(static_cast<uint16_t>(i), d.texts[i]);
    // A block may hold at most 100 entries, so 250 characters go out as blocks of 100, 100 and 50.
    for (size_t i = 0; i < mapped.size(); i += 100) {
      const size_t n = std::min<size_t>(100, mapped.size() - i);
      Int(cmap, static_cast<long long>(n));
      cmap += " beginbfchar\n";
      for (size_t k = i; k < i + n; ++k) {
        cmap += '<';
        Hex4(cmap, mapped[k].first);
        cmap += "> <";
        // A surrogate pair is written as eight digits, one UTF-16 unit after the other.
        for (char16_t c : mapped[k].second) Hex4(cmap, c);
        cmap += ">\n";
      }
      cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    Stream(toUnicode, "", cmap);

    Begin(descriptor);
    out_ += "<</Type /FontDescriptor /FontName /" + name + " /Flags ";
    // The flag 4 is always set and declares a symbolic font, one whose glyphs are not tied to the
    // standard Latin set. The others add 1 for fixed pitch, 2 for serifs and 64 for italics.
    Int(out_, 4 | (f.fixedPitch ? 1 : 0) | (f.serif ? 2 : 0) | (f.italicAngle != 0 ? 64 : 0));
    out_ += " /FontBBox [";
    Nums(out_, {f.bbox[0] * scale, f.bbox[1] * scale, f.bbox[2] * scale, f.bbox[3] * scale}, "]");
    out_ += "/ItalicAngle ";
    Num(out_, f.italicAngle);
    out_ += " /Ascent ";
    Num(out_, f.ascent * scale);
    out_ += " /Descent ";
    Num(out_, f.descent * scale);
    out_ += " /CapHeight ";
    Num(out_, f.capHeight * scale);
    out_ += " /StemV 80 /FontFile2 ";
    Ref(file);
    out_ += ">>\n";
    End();

    Begin(cid);
    out_ += "<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
            " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ";
    Ref(descriptor);
    // The codes in the page are already the subset's glyph numbers, so the mapping is the
    // identity. The widths must follow the same order, starting at number 0.
    out_ += "/CIDToGIDMap /Identity /W [0 [";
    for (uint16_t g : glyphs) {
      Num(out_, g < f.advances.size() ? f.advances[g] * scale : 0);
      out_ += ' ';
    }
    out_ += "]]>>\n";
    End();

    Begin(type0);
    out_ += "<</Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
    Ref(cid);
    out_ += "] /ToUnicode ";
    Ref(toUnicode);
    out_ += ">>\n";
    End();
    return type0;
  }

  int WriteImage(const QImage& source) {
    const std::shared_ptr<const TEncodedImage> image = Encoded(source);
    // Object 0 is never handed out, so 0 can mean that there is no mask.
    int smask = 0;
    if (!image->mask.empty()) {
      smask = NewObject();
      Packed(smask, image->dimensions + " /ColorSpace /DeviceGray /BitsPerComponent 8", image->mask);
    }
    const int obj = NewObject();
    std::string dict = image->dimensions + " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    if (smask) {
      dict += " /SMask ";
      Int(dict, smask);
      dict += " 0 R";
    }
    Packed(obj, dict, image->pixels);
    return obj;
  }
  void WriteResources() {
    std::vector<std::pair<int, int>> fonts, images;
    // Fonts and pictures are written completely before the resources object is begun, since
    // objects cannot nest. The pages must all be done by now, because each text may still add
    // glyphs to a font.
    for (const auto& [key, d] : fonts_) fonts.emplace_back(d.index, WriteFont(d));
    for (const auto& [key, entry] : images_) images.emplace_back(entry.first, WriteImage(*entry.second));
    Begin(resources_);
    out_ += "<</ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (auto [index, obj] : fonts) {
      out_ += "/F";
      Int(out_, index);
      out_ += ' ';
      Ref(obj);
    }
    out_ += ">> /XObject <<";
    for (auto [index, obj] : images) {
      out_ += "/Im";
      Int(out_, index);
      out_ += ' ';
      Ref(obj);
    }
    out_ += ">> /ExtGState <<";
    for (int a : alphas_) {
      out_ += "/GA";
      Int(out_, a);
      out_ += " <</ca ";
      // Turns the 0 to 255 scale into a fraction for filling and for stroking alike: 128 becomes
      // 0.502.
      Num(out_, a / 255.0, 3);
      out_ += " /CA ";
      Num(out_, a / 255.0, 3);
      out_ += ">> ";
    }
    out_ += ">>>>\n";
    End();
  }

  int WriteInfo() {
    const int info = NewObject();
    auto parts = rtl::DecodeDateTime(rtl::GetClock().NowUtc());
    // PDF dates need fixed two-digit fields, so 7 is written as 07. The closing Z marks the time
    // as UTC, matching the clock read above.
    auto two = [](int v) { return (v < 10 ? "0" : "") + rtl::IntToStr(v); };
    const std::string date = "(D:" + rtl::IntToStr(parts.year) + two(parts.month) + two(parts.day) +
                             two(parts.hour) + two(parts.minute) + two(parts.second) + "Z)";
    Begin(info);
    out_ += "<</Title " + PdfText(e_.Title) + " /Subject " + PdfText(e_.Subject) + " /Keywords " +
            PdfText(e_.Keywords) + " /Author " + PdfText(e_.Author) + " /Creator " + PdfText(e_.Creator) +
            " /Producer " + PdfText(e_.Producer) + " /CreationDate " + date + ">>\n";
    End();
    return info;
  }

  // Only a reference, so the export must outlive the writer.
  const TPdfExport& e_;
  std::string out_, c_;
  std::string state_, fill_, stroke_, pen_, font_;  // what was last set on the page
  std::optional<quint64> fillKey_, strokeKey_;     // and what it was set from
  bool penKnown_ = false, penDashed_ = false;
  double penWidth_ = 0;
  std::pair<const TDocFont*, double> fontKey_{nullptr, 0};
  std::vector<quint32> glyphs_;
  std::vector<double> advances_;
  // The first entry stands for object 0, the head of the free list, so real objects start at 1 and
  // a number is also an index here.
  std::vector<size_t> offsets_{0};
  int resources_ = 0;
  int alpha_ = 255;
  std::set<int> alphas_;
  // Ordered by address, so fonts may be written in another order than they were met; the index
  // kept in each one ties it to its name on the pages.
  std::map<const TFace*, TDocFont> fonts_;
  std::vector<std::pair<const TFontEntry*, TDocFont*>> entries_;  // the sizes of each face met so far
  std::map<const QImage*, std::pair<int, std::shared_ptr<const QImage>>> images_;
};

}  // namespace

void TPdfExport::Export(const TPreparedPages& pages) const {
  if (rtl::Trim(FileName).empty()) throw EReportError("Nome do arquivo PDF não informado.");
  if (pages.Count() == 0) throw EReportError("Não há páginas preparadas para exportar.");
  EnsureFonts();
  // The whole file is built before the disk is touched, so an error while writing pages or reading
  // fonts leaves the target file as it was.
  const std::string pdf = TWriter(*this).Write(pages);
  try {
    rtl::WriteFileBytes(FileName, pdf, rtl::WriteMode::Regenerable);
  } catch (const rtl::Exception& e) {
    // File errors are raised again as the report's own kind, so callers have a single exception
    // type to handle, with the path and the cause in its message.
    throw EReportError("Não foi possível gravar o arquivo PDF \"" + FileName + "\": " + e.Message());
  }
}

}  // namespace report
