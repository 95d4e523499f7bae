#pragma once
// Fonts of the report engine. Text is laid out and drawn in a unit of
// 1/100 mm with pixel-sized fonts, so measurements do not depend on any
// device's resolution and preview, printer and PDF break lines alike.
#include <QFont>
#include <QFontMetricsF>

#include <string>

namespace report {

constexpr double kUnitsPerMm = 100.0;

// Registers Debian's Liberation fonts (metric-compatible with Arial, Times
// New Roman and Courier New) with the application once.
void EnsureFonts();

struct TFontEntry {
  QFont Font;
  QFontMetricsF Metrics;
};
// The font and its metrics for a family at a size in points (cached).
const TFontEntry& FontFor(const std::string& family, double points, bool bold, bool italic,
                          bool underline);

// Creates a QGuiApplication-compatible application when none exists (tests,
// benchmarks, command-line tools), on the offscreen platform when no display is named.
void EnsureGuiApplication();

}  // namespace report
