#pragma once
// Fonts of the report engine. Text is laid out and drawn in a unit of
// 1/100 mm with pixel-sized fonts, so measurements do not depend on any
// device's resolution and preview, printer and PDF break lines alike.
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>

#include <string>
#include <vector>

namespace report {

constexpr double kUnitsPerMm = 100.0;

// Registers Debian's Liberation fonts (metric-compatible with Arial, Times
// New Roman and Courier New) with the application once.
void EnsureFonts();

// Glyphs are looked up and measured once per character and drawn as glyph
// runs, so neither layout nor output shapes text again and again.
class TFontEntry {
public:
  explicit TFontEntry(const QFont& font);
  QFont Font;
  QFontMetricsF Metrics;
  QRawFont Raw;
  double LineSpacing = 0, Ascent = 0;  // Metrics', asked once
  double Width(const QString& s) const;  // units, no kerning
  double Advance(QChar c) const;
  // A glyph run of the text with its baseline at (0, 0).
  QGlyphRun Run(const QString& s) const;
  // The text's glyphs and their advances (units), one per character or surrogate pair.
  void Lookup(const QString& s, std::vector<quint32>& glyphs, std::vector<double>& advances) const;

private:
  static constexpr int kCached = 0x2500;  // Latin, Greek, Cyrillic, punctuation, currency signs
  mutable std::vector<quint32> glyphs_;
  mutable std::vector<float> advances_;   // < 0: not looked up yet
};
// The font and its metrics for a family at a size in points (cached).
const TFontEntry& FontFor(const std::string& family, double points, bool bold, bool italic,
                          bool underline);

// Creates a QGuiApplication-compatible application when none exists (tests,
// benchmarks, command-line tools), on the offscreen platform when no display is named.
void EnsureGuiApplication();

}  // namespace report
