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
  const int pixels = std::max(1, static_cast<int>(std::lround(points * 25.4 / 72.0 * kUnitsPerMm)));
  using Key = std::tuple<std::string, int, bool, bool, bool>;
  static std::map<Key, std::unique_ptr<TFontEntry>> cache;
  std::lock_guard lock(FontMutex());
  Key key{family, pixels, bold, italic, underline};
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  QFont font(QString::fromStdString(family));
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  auto entry = std::make_unique<TFontEntry>(TFontEntry{font, QFontMetricsF(font)});
  return *cache.emplace(key, std::move(entry)).first->second;
}

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "vestrel";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

}  // namespace report
