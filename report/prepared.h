#pragma once
// Prepared pages: the laid-out result of a report, ready to be drawn on any
// device. Positions are millimetres from the top-left corner of the printable
// area, so changing a page's margins moves its content with them.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "report/template.h"

class QPainter;

namespace report {

class TFontEntry;

struct TTextRun {
  QString Text;
  double X = 0, Y = 0;  // baseline start, mm, inside the item's (unrotated) box
};

struct TPreparedItem {
  enum class TKind { Text, Line, Rect, Image, Bars };
  TKind Kind = TKind::Text;
  std::string Name;      // the template object's name
  double X = 0, Y = 0, W = 0, H = 0;

  // text
  const TFontEntry* Face = nullptr;  // the cached font it is drawn in (its Font)
  QColor Color = Qt::black;
  std::vector<TTextRun> Runs;
  double Rotation = 0;
  std::string Text;      // the evaluated text, as one string
  // text and rectangles
  TFrame Frame;
  QColor Fill;
  double Radius = 0;
  // line: from (X, Y) to (X + W, Y + H)
  double LineWidth = 0.2;
  bool Dashed = false;
  // pictures
  std::shared_ptr<const QImage> Image;
  bool KeepAspectRatio = true, Center = true;
  // bar codes and QR codes: dark modules, mm inside the box
  std::shared_ptr<const std::vector<QRectF>> Bars;
};

class TPreparedPage {
public:
  double Width = 210, Height = 297;  // paper, mm
  double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  std::vector<TPreparedItem> Items;
  // Texts of the page, in drawing order (tests, searches).
  std::vector<std::string> Texts() const;
};

class TPreparedPages {
public:
  int Count() const { return static_cast<int>(pages_.size()); }
  TPreparedPage& operator[](int i);
  const TPreparedPage& operator[](int i) const;
  TPreparedPage& Add() { pages_.emplace_back(); return pages_.back(); }
  void Clear() { pages_.clear(); }
  void Truncate(int count) { if (count < Count()) pages_.resize(static_cast<size_t>(count)); }

private:
  std::vector<TPreparedPage> pages_;
};

// Where a picture item is drawn inside its box (in the box's unit).
QRectF ImageTarget(const TPreparedItem& it, const QRectF& box);

// Draws one page. The painter's device is `dotsPerMm` pixels per millimetre
// at the paper's top-left corner.
void RenderPage(QPainter& painter, const TPreparedPage& page, double dotsPerMm);

}  // namespace report
