/*
 * Encodes text with zint or libqrencode and turns the resulting modules into rectangles scaled to
 * the caller's box. Neighbouring dark modules in a row become one rectangle, which keeps the list
 * short and leaves no seams inside a bar. Empty text gives an empty list, and a failed encoding
 * raises EReportError; the deleters free the library's symbol in either case.
 */
#include "report/barcode.h"

#include <qrencode.h>
#include <zint.h>

#include <memory>

#include "report/template.h"

namespace report {

namespace {
struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
struct QRDeleter {
  void operator()(QRcode* q) const { QRcode_free(q); }
};
}  // namespace

std::vector<QRectF> Code128Bars(const std::string& data, double width, double height,
                                double quietModules) {
  std::vector<QRectF> bars;
  if (data.empty()) return bars;
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) throw EReportError("Sem memória para o código de barras");
  symbol->symbology = BARCODE_CODE128;
  symbol->show_hrt = 0;
  int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<int>(data.size()));
  // Codes below ZINT_ERROR are warnings, and the symbol can still be drawn.
  if (rc >= ZINT_ERROR)
    throw EReportError("Código de barras inválido para \"" + data + "\": " + symbol->errtxt);
  const int modules = symbol->width;
  // The quiet modules count in the width: 100 modules with 10 quiet on each side in a width of 240
  // give a unit of 2, and the first bar starts at 20.
  const double unit = width / (modules + 2 * quietModules);
  // zint packs eight modules to a byte, lowest bit first: column 10 is bit 2 of byte 1.
  auto dark = [&](int col) { return (symbol->encoded_data[0][col >> 3] >> (col & 7)) & 1; };
  for (int col = 0; col < modules;) {
    if (!dark(col)) { ++col; continue; }
    int end = col;
    while (end < modules && dark(end)) ++end;
    bars.emplace_back((quietModules + col) * unit, 0.0, (end - col) * unit, height);
    col = end;
  }
  return bars;
}

std::vector<QRectF> QRCodeModules(const std::string& text, char level, int quietZone, double width,
                                  double height) {
  std::vector<QRectF> cells;
  if (text.empty()) return cells;
  // Level M also serves for a letter outside the four known ones.
  QRecLevel l = QR_ECLEVEL_M;
  switch (level) {
    case 'L': l = QR_ECLEVEL_L; break;
    case 'Q': l = QR_ECLEVEL_Q; break;
    case 'H': l = QR_ECLEVEL_H; break;
    default: break;
  }
  std::unique_ptr<QRcode, QRDeleter> qr(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, l));
  if (!qr) throw EReportError("Texto grande demais para um QR Code (" + std::to_string(text.size()) + " bytes)");
  const int n = qr->width;
  const double side = std::min(width, height);
  // For 21 modules, a quiet zone of 4 and a box of 58 by 100, the side is 58 and the unit 2, so x0
  // is 8 and y0 is 21 + 8 = 29.
  const double unit = side / (n + 2 * quietZone);
  const double x0 = (width - side) / 2 + quietZone * unit, y0 = (height - side) / 2 + quietZone * unit;
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n;) {
      // Only the lowest bit tells dark from light; the other bits describe the module's role and
      // must be masked off.
      if (!(qr->data[row * n + col] & 1)) { ++col; continue; }
      int end = col;
      while (end < n && (qr->data[row * n + end] & 1)) ++end;
      cells.emplace_back(x0 + col * unit, y0 + row * unit, (end - col) * unit, unit);
      col = end;
    }
  }
  return cells;
}

}  // namespace report
