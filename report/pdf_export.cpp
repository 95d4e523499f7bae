#include "report/pdf_export.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <filesystem>

#include "report/fonts.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace report {

namespace {

QPageLayout LayoutFor(const TPreparedPage& page) {
  if (page.Width > page.Height)
    return QPageLayout(QPageSize(QSizeF(page.Height, page.Width), QPageSize::Millimeter, QString(),
                                 QPageSize::ExactMatch),
                       QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  return QPageLayout(QPageSize(QSizeF(page.Width, page.Height), QPageSize::Millimeter, QString(),
                               QPageSize::ExactMatch),
                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
std::string PdfText(const std::string& utf8) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "<FEFF";
  for (char16_t c : QString::fromStdString(utf8).toStdU16String()) {
    for (int shift : {12, 8, 4, 0}) out += hex[(c >> shift) & 0xF];
  }
  out += '>';
  return out;
}

// The number after `key` in a PDF dictionary text ("/Size 12" -> 12); -1 when absent.
long NumberAfter(const std::string& dict, const std::string& key, size_t* end = nullptr) {
  size_t at = dict.find(key);
  while (at != std::string::npos) {
    size_t i = at + key.size();
    if (i < dict.size() && (dict[i] == ' ' || dict[i] == '\n' || dict[i] == '\r')) {
      while (i < dict.size() && (dict[i] == ' ' || dict[i] == '\n' || dict[i] == '\r')) ++i;
      size_t b = i;
      while (i < dict.size() && dict[i] >= '0' && dict[i] <= '9') ++i;
      if (i > b) {
        if (end) *end = i;
        return std::stol(dict.substr(b, i - b));
      }
    }
    at = dict.find(key, at + 1);
  }
  return -1;
}

// Appends an incremental update whose trailer names a new information dictionary.
void WriteInfo(std::string& pdf, const TPdfExport& e) {
  size_t sx = pdf.rfind("startxref");
  size_t tr = pdf.rfind("trailer", sx);
  if (sx == std::string::npos || tr == std::string::npos)
    throw EReportError("PDF sem tabela de referências; as informações do documento não foram gravadas.");
  const std::string trailer = pdf.substr(tr, sx - tr);
  const long size = NumberAfter(trailer, "/Size");
  size_t rootEnd = 0;
  const long root = NumberAfter(trailer, "/Root", &rootEnd);
  const long prev = NumberAfter(pdf.substr(sx), "startxref");
  if (size <= 0 || root <= 0 || prev <= 0) throw EReportError("PDF com trailer inesperado.");
  long rootGen = 0;
  {
    size_t i = rootEnd;
    while (i < trailer.size() && trailer[i] == ' ') ++i;
    size_t b = i;
    while (i < trailer.size() && std::isdigit(static_cast<unsigned char>(trailer[i]))) ++i;
    if (i > b) rootGen = std::stol(trailer.substr(b, i - b));
  }
  if (!pdf.empty() && pdf.back() != '\n') pdf += '\n';
  const size_t objAt = pdf.size();
  auto parts = rtl::DecodeDateTime(rtl::GetClock().NowUtc());
  auto two = [](int v) { return (v < 10 ? "0" : "") + rtl::IntToStr(v); };
  std::string date = "(D:" + rtl::IntToStr(parts.year) + two(parts.month) + two(parts.day) + two(parts.hour) +
                     two(parts.minute) + two(parts.second) + "Z)";
  pdf += rtl::IntToStr(size) + " 0 obj\n<<";
  pdf += "/Title " + PdfText(e.Title);
  pdf += "/Subject " + PdfText(e.Subject);
  pdf += "/Keywords " + PdfText(e.Keywords);
  pdf += "/Author " + PdfText(e.Author);
  pdf += "/Creator " + PdfText(e.Creator);
  pdf += "/Producer " + PdfText(e.Producer);
  pdf += "/CreationDate " + date;
  pdf += ">>\nendobj\n";
  const size_t xrefAt = pdf.size();
  std::string offset = rtl::IntToStr(static_cast<int64_t>(objAt));
  offset.insert(0, 10 - offset.size(), '0');
  pdf += "xref\n" + rtl::IntToStr(size) + " 1\n" + offset + " 00000 n \n";
  pdf += "trailer\n<</Size " + rtl::IntToStr(size + 1) + " /Root " + rtl::IntToStr(root) + " " +
         rtl::IntToStr(rootGen) + " R /Info " + rtl::IntToStr(size) + " 0 R /Prev " + rtl::IntToStr(prev) +
         ">>\nstartxref\n" + rtl::IntToStr(static_cast<int64_t>(xrefAt)) + "\n%%EOF\n";
}

}  // namespace

void TPdfExport::Export(const TPreparedPages& pages) const {
  if (rtl::Trim(FileName).empty()) throw EReportError("Nome do arquivo PDF não informado.");
  if (pages.Count() == 0) throw EReportError("Não há páginas preparadas para exportar.");
  EnsureFonts();
  const std::string temp = FileName + ".tmp";
  {
    QPdfWriter writer(QString::fromStdString(temp));
    writer.setResolution(1200);
    writer.setTitle(QString::fromStdString(Title));
    writer.setCreator(QString::fromStdString(Creator));
    writer.setPageLayout(LayoutFor(pages[0]));
    QPainter painter;
    if (!painter.begin(&writer)) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      throw EReportError("Não foi possível gravar o arquivo PDF \"" + FileName + "\".");
    }
    for (int i = 0; i < pages.Count(); ++i) {
      if (i > 0) {
        writer.setPageLayout(LayoutFor(pages[i]));
        writer.newPage();
      }
      RenderPage(painter, pages[i], writer.resolution() / 25.4);
    }
    painter.end();
  }
  try {
    std::string pdf = rtl::ReadFileBytes(temp);
    WriteInfo(pdf, *this);
    rtl::WriteFileBytes(FileName, pdf);
  } catch (const rtl::Exception& e) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    throw EReportError("Não foi possível gravar o arquivo PDF \"" + FileName + "\": " + e.Message());
  }
  std::error_code ec;
  std::filesystem::remove(temp, ec);
}

}  // namespace report
