/*
 * Turns a family, point size and style into a shared font entry and measures text as the plain sum
 * of per-character advances. FontFor registers the fonts first, then looks in a small per-thread
 * table, and takes the lock and the process-wide map only on a miss. An entry fills its glyph and
 * advance tables as characters are met: Lookup writes them, while Width and Run depend on Lookup
 * for what is not there yet. Measuring and drawing therefore use the same advances.
 */
#include "report/fonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace report {

namespace {
std::mutex& FontMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

void EnsureFonts() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* folders[] = {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation"};
    for (const char* f : folders) {
      QDir dir(QString::fromUtf8(f));
      for (const QString& file : dir.entryList({"*.ttf"}, QDir::Files))
        QFontDatabase::addApplicationFont(dir.filePath(file));
    }
  });
}

const TFontEntry& FontFor(const std::string& family, double points, bool bold, bool italic,
                          bool underline) {
  EnsureFonts();
  // One pixel is one engine unit, so points become millimetres and then hundredths: 10 points are
  // 3.528 mm, rounded to 353 pixels. The floor of 1 keeps a zero or tiny size valid for
  // setPixelSize.
  const int pixels = std::max(1, static_cast<int>(std::lround(points * 25.4 / 72.0 * kUnitsPerMm)));
  // Every text of every row asks for its font: each thread remembers the last
  // entries it was given, so most asks take neither the lock nor the map.
  struct TRecent {
    std::string family;
    int pixels = 0, flags = -1;
    const TFontEntry* entry = nullptr;
  };
  thread_local TRecent recent[16];
  const int flags = (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0);
  // The hash only picks one of 16 slots. Two fonts that share a slot evict each other, and the
  // full comparison below decides whether the slot really holds the font asked for.
  size_t h = std::hash<std::string>()(family) ^ (static_cast<size_t>(pixels) * 31 + static_cast<size_t>(flags));
  TRecent& slot = recent[h % 16];
  if (slot.entry && slot.pixels == pixels && slot.flags == flags && slot.family == family) return *slot.entry;
  using Key = std::tuple<std::string, int, bool, bool, bool>;
  // Entries are held by pointer and never erased, so the references handed out, and the pointers
  // kept in each thread's slots, stay valid for the life of the process.
  static std::map<Key, std::unique_ptr<TFontEntry>> cache;
  // Held until the new entry is stored, so two threads asking for the same new font do not both
  // build it.
  std::lock_guard lock(FontMutex());
  Key key{family, pixels, bold, italic, underline};
  auto remember = [&](const TFontEntry& e) -> const TFontEntry& {
    slot = TRecent{family, pixels, flags, &e};
    return e;
  };
  auto it = cache.find(key);
  if (it != cache.end()) return remember(*it->second);
  QFont font(QString::fromStdString(family));
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  auto entry = std::make_unique<TFontEntry>(font);
  return remember(*cache.emplace(key, std::move(entry)).first->second);
}

// An advance of -1 marks a character not looked up yet; glyph 0 cannot serve as the mark because
// it is a valid result, the missing-glyph box.
TFontEntry::TFontEntry(const QFont& font)
    : Font(font),
      Metrics(font),
      Raw(QRawFont::fromFont(font)),
      LineSpacing(Metrics.lineSpacing()),
      Ascent(Metrics.ascent()),
      glyphs_(kCached, 0),
      advances_(kCached, -1.0f) {}

void TFontEntry::Lookup(const QString& s, std::vector<quint32>& glyphs, std::vector<double>& advances) const {
  glyphs.clear();
  advances.clear();
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < kCached && advances_[c] >= 0) {
      glyphs.push_back(glyphs_[c]);
      advances.push_back(advances_[c]);
      continue;
    }
    // A surrogate pair is looked up as one character. A high surrogate that ends the text is
    // looked up alone.
    qsizetype n = (QChar::isHighSurrogate(c) && i + 1 < s.size()) ? 2 : 1;
    QList<quint32> g = Raw.glyphIndexesForString(s.mid(i, n));
    quint32 glyph = g.isEmpty() ? 0 : g[0];
    QList<QPointF> adv = Raw.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    double a = adv.isEmpty() ? 0 : adv[0].x();
    if (c < kCached) {
      glyphs_[c] = glyph;
      advances_[c] = static_cast<float>(a);
    }
    glyphs.push_back(glyph);
    advances.push_back(a);
    // Skips the second half of a pair; the loop's own step covers the first.
    i += n - 1;
  }
}

double TFontEntry::Width(const QString& s) const {
  double w = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < kCached && advances_[c] >= 0) {
      w += advances_[c];
      continue;
    }
    std::vector<quint32> g;
    std::vector<double> a;
    qsizetype n = (QChar::isHighSurrogate(c) && i + 1 < s.size()) ? 2 : 1;
    // Lookup stores the advance of a character below kCached, so its next occurrence takes the
    // short path above. Characters beyond that range are asked of the font each time.
    Lookup(s.mid(i, n), g, a);
    for (double x : a) w += x;
    i += n - 1;
  }
  return w;
}

double TFontEntry::Advance(QChar c) const { return Width(QString(c)); }

QGlyphRun TFontEntry::Run(const QString& s) const {
  std::vector<quint32> g;
  std::vector<double> a;
  Lookup(s, g, a);
  QList<quint32> glyphs(g.begin(), g.end());
  QList<QPointF> positions;
  positions.reserve(static_cast<qsizetype>(a.size()));
  double x = 0;
  for (double adv : a) {
    positions.push_back(QPointF(x, 0));
    x += adv;
  }
  QGlyphRun run;
  run.setRawFont(Raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  run.setUnderline(Font.underline());
  return run;
}

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QApplication keeps references to argc and argv for as long as it lives, so they must outlast
  // this call.
  static int argc = 1;
  static char name[] = "vestrel";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

}  // namespace report
