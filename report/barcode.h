#pragma once
// Bar codes as vectors: the dark modules of a symbol as rectangles that fill
// a box, so every output device draws them sharp at its own resolution.
#include <QRectF>

#include <string>
#include <vector>

namespace report {

// Code 128 (zint picks set C for runs of digits, so a 44-digit key is
// 22 set-C symbols). `quietModules` blank modules are kept inside the box on
// each side. Raises EReportError for data Code 128 cannot carry.
std::vector<QRectF> Code128Bars(const std::string& data, double width, double height,
                                double quietModules = 0);

// QR code of the text's UTF-8 bytes at error level 'L', 'M', 'Q' or 'H',
// as a square centred in the box with `quietZone` blank modules around it.
std::vector<QRectF> QRCodeModules(const std::string& text, char level, int quietZone, double width,
                                  double height);

}  // namespace report
