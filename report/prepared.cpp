/*
 * Gives bounds-checked access to prepared pages and paints one of them on whatever painter the
 * caller supplies. RenderPage sets up a single scaled coordinate system, then draws the items in
 * list order, so a later item covers an earlier one. Positions, sizes and line widths arrive in
 * millimetres and are multiplied by U on the way to the painter.
 */
#include "report/prepared.h"

#include <QPainter>
#include <QPainterPath>

#include "report/fonts.h"
#include "rtl/exception.h"
#include "rtl/format.h"

namespace report {

TPreparedPage& TPreparedPages::operator[](int i) {
  if (i < 0 || i >= Count()) throw rtl::EListError(rtl::Format("Índice de lista fora dos limites (%d)", {i}));
  return pages_[static_cast<size_t>(i)];
}

// Reuses the checked overload above; casting const away is harmless because that overload modifies
// nothing.
const TPreparedPage& TPreparedPages::operator[](int i) const {
  return const_cast<TPreparedPages&>(*this)[i];
}

std::vector<std::string> TPreparedPage::Texts() const {
  std::vector<std::string> out;
  for (const auto& it : Items)
    if (it.Kind == TPreparedItem::TKind::Text && !it.Text.empty()) out.push_back(it.Text);
  return out;
}

namespace {

constexpr double U = kUnitsPerMm;

QPen PenFor(double widthMm, const QColor& color, bool dashed) {
  QPen pen(color, widthMm * U, dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  return pen;
}

void DrawFrame(QPainter& p, const QRectF& r, const TFrame& f) {
  if (!f.Any() || f.Width <= 0) return;
  p.setPen(PenFor(f.Width, f.Color, f.Dashed));
  // A full frame goes out as one rectangle so the mitred joins close its corners. The brush is
  // cleared because drawRect also fills, and a rounded rectangle drawn earlier may have left a
  // brush set.
  if (f.Left && f.Top && f.Right && f.Bottom) {
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    return;
  }
  if (f.Top) p.drawLine(r.topLeft(), r.topRight());
  if (f.Bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
  if (f.Left) p.drawLine(r.topLeft(), r.bottomLeft());
  if (f.Right) p.drawLine(r.topRight(), r.bottomRight());
}

void DrawRun(QPainter& p, const TPreparedItem& it, const QPointF& at, const QString& text) {
  if (it.Face) p.drawGlyphRun(at, it.Face->Run(text));
  else p.drawText(at, text);
}

}  // namespace

// Without KeepAspectRatio the picture fills the whole box. Otherwise a 200 x 100 picture in a 50 x
// 50 box becomes 50 x 25, moved down 12.5 when Center is set and kept at the top left when not.
QRectF ImageTarget(const TPreparedItem& it, const QRectF& box) {
  if (!it.KeepAspectRatio || !it.Image) return box;
  const QSizeF s = QSizeF(it.Image->size()).scaled(box.size(), Qt::KeepAspectRatio);
  const double x = it.Center ? box.x() + (box.width() - s.width()) / 2 : box.x();
  const double y = it.Center ? box.y() + (box.height() - s.height()) / 2 : box.y();
  return QRectF(QPointF(x, y), s);
}

void RenderPage(QPainter& p, const TPreparedPage& page, double dotsPerMm) {
  p.save();
  // U cancels out here: at 4 dots per mm, a width of 10 mm is passed as 10 * U and covers 40
  // pixels. The margin shift comes after the scale, so it is in the same units.
  p.scale(dotsPerMm / U, dotsPerMm / U);
  p.translate(page.LeftMargin * U, page.TopMargin * U);
  for (const TPreparedItem& it : page.Items) {
    const QRectF r(it.X * U, it.Y * U, it.W * U, it.H * U);
    switch (it.Kind) {
      case TPreparedItem::TKind::Text: {
        if (it.Fill.isValid()) p.fillRect(r, it.Fill);
        if (!it.Runs.empty()) {
          if (it.Face) p.setFont(it.Face->Font);
          p.setPen(it.Color);
          if (it.Rotation != 0) {
            p.save();
            p.translate(r.center());
            // QPainter turns clockwise for positive angles, so the negation makes a positive
            // Rotation counter-clockwise.
            p.rotate(-it.Rotation);
            // Within one degree of 90 or 270 the text's own box has width and height swapped. A 10
            // x 40 box at 90 degrees gives w = 40 and h = 10, so the origin moves by (-20, -5)
            // from the centre and the runs keep their unrotated coordinates.
            const bool side = std::fabs(std::fmod(std::fabs(it.Rotation), 180.0) - 90) < 1;
            const double w = side ? r.height() : r.width(), h = side ? r.width() : r.height();
            p.translate(-w / 2, -h / 2);
            for (const auto& run : it.Runs) DrawRun(p, it, QPointF(run.X * U, run.Y * U), run.Text);
            p.restore();
          } else {
            for (const auto& run : it.Runs) DrawRun(p, it, QPointF(r.x() + run.X * U, r.y() + run.Y * U), run.Text);
          }
        }
        DrawFrame(p, r, it.Frame);
        break;
      }
      case TPreparedItem::TKind::Rect:
        if (it.Radius > 0) {
          p.setPen(it.Frame.Any() ? PenFor(it.Frame.Width, it.Frame.Color, it.Frame.Dashed) : QPen(Qt::NoPen));
          p.setBrush(it.Fill.isValid() ? QBrush(it.Fill) : QBrush(Qt::NoBrush));
          p.drawRoundedRect(r, it.Radius * U, it.Radius * U);
        } else {
          if (it.Fill.isValid()) p.fillRect(r, it.Fill);
          DrawFrame(p, r, it.Frame);
        }
        break;
      case TPreparedItem::TKind::Line:
        p.setPen(PenFor(it.LineWidth, it.Color, it.Dashed));
        p.drawLine(QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y() + r.height()));
        break;
      case TPreparedItem::TKind::Image: {
        if (!it.Image || it.Image->isNull()) break;
        p.drawImage(ImageTarget(it, r), *it.Image);
        break;
      }
      case TPreparedItem::TKind::Bars: {
        if (!it.Bars) break;
        const bool aa = p.testRenderHint(QPainter::Antialiasing);
        // Smoothing would blur module edges into grey, so it is off for the bars and then put back
        // as the caller had it.
        p.setRenderHint(QPainter::Antialiasing, false);
        QPainterPath path;
        // The path keeps Qt's default odd-even fill, so modules must not overlap: an area covered
        // twice would stay blank.
        for (const QRectF& b : *it.Bars) path.addRect(QRectF(r.x() + b.x() * U, r.y() + b.y() * U, b.width() * U, b.height() * U));
        p.fillPath(path, Qt::black);
        p.setRenderHint(QPainter::Antialiasing, aa);
        break;
      }
    }
  }
  p.restore();
}

}  // namespace report
