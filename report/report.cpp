/*
 * Loads report templates, keeps the named data sets, and sends prepared pages to a preview, a
 * printer or a PDF. A template comes from text or from a file, the latter through a cache that
 * reports in the process share, and each report ends up with a template of its own to alter.
 * Output reads only pages_, so pages must be prepared first, and loading another template leaves
 * those already prepared as they are.
 */
#include "report/report.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>

#include "report/fonts.h"
#include "report/pdf_export.h"
#include "report/preview.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace report {

TReport::TReport() = default;
TReport::~TReport() = default;

namespace {

std::optional<struct stat> EstadoDe(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// One cache entry per path. The text stays beside the parsed template so that a file whose state
// changed but whose bytes did not needs no new parse.
struct TModeloLido {
  struct stat estado{};
  // Settled: its state alone tells whether it changed.
  bool assentado = false;
  std::string texto;
  std::shared_ptr<const TReportTemplate> modelo;
};

}  // namespace

// Tries the cheapest way first: a settled entry with an equal file state is used unread, then
// equal text reuses the parsed template, and only new text is parsed. template_ and FileName are
// set last, so a failed load keeps the previous ones.
void TReport::LoadFromFile(const std::string& path) {
  SaveName.clear();
  if (!rtl::FileExists(path)) throw EReportError("Arquivo de relatório \"" + path + "\" não encontrado.");
  // A template file is parsed once per process while it stays the same; each
  // report gets its own copy to change.
  static std::mutex mutex;
  static std::map<std::string, TModeloLido> lidos;
  const std::optional<struct stat> estado = EstadoDe(path);
  std::shared_ptr<const TReportTemplate> modelo;
  if (estado) {
    // The lock covers map access alone. Reading and parsing run outside it, so two threads may
    // both parse a new file, and the later entry stays.
    std::lock_guard lock(mutex);
    auto it = lidos.find(path);
    if (it != lidos.end() && it->second.assentado && rtl::SameFileState(it->second.estado, *estado))
      modelo = it->second.modelo;
  }
  if (!modelo) {
    std::string text;
    try {
      text = rtl::ReadFileBytes(path);
    } catch (const rtl::Exception& e) {
      throw EReportError("Não foi possível ler o arquivo de relatório \"" + path + "\": " + e.Message());
    }
    {
      std::lock_guard lock(mutex);
      auto it = lidos.find(path);
      if (it != lidos.end() && it->second.texto == text) modelo = it->second.modelo;
    }
    if (!modelo) modelo = TReportTemplate::Parse(text, path);
    // Signed as it stood before the read: a change since shows on the next load.
    if (estado) {
      std::lock_guard lock(mutex);
      // A file changed recently is stored as not settled, which makes the next load read it again
      // and compare the text.
      lidos[path] = {*estado, !rtl::ChangedRecently(*estado), std::move(text), modelo};
    }
  }
  // Needs no lock: the shared_ptr keeps the cached template alive even if another thread replaces
  // its entry meanwhile.
  template_ = modelo->Clone();
  FileName = path;
}

void TReport::LoadFromString(std::string_view text) {
  FileName.clear();
  SaveName.clear();
  template_ = TReportTemplate::Parse(text, "texto do modelo");
}

TReportObject* TReport::FindObject(std::string_view name) const {
  return template_ ? template_->FindObject(name) : nullptr;
}

// Stores the bare pointer without owning it. A name already present in any letter case has its
// pointer replaced, so "Itens" followed by "ITENS" leaves one entry.
void TReport::AddDataSet(const std::string& name, rtl::TClientDataSet* dataSet) {
  for (auto& d : dataSets_)
    if (rtl::SameText(d.first, name)) { d.second = dataSet; return; }
  dataSets_.emplace_back(name, dataSet);
}

rtl::TClientDataSet* TReport::FindDataSet(std::string_view name) const {
  for (const auto& d : dataSets_)
    if (rtl::SameText(d.first, name)) return d.second;
  return nullptr;
}

void TReport::ShowPreparedReport() {
  TPreviewDialog dialog(*this);
  if (OnPreview) OnPreview(dialog);
  dialog.exec();
}

void TReport::Export(TPdfExport& exporter) { exporter.Export(pages_); }

namespace {
// The size is given upright and the turn as an orientation: a page 297 wide and 210 high becomes
// 210 x 297 with Landscape.
QPageLayout PrinterLayout(const TPreparedPage& page) {
  const bool landscape = page.Width > page.Height;
  QSizeF size = landscape ? QSizeF(page.Height, page.Width) : QSizeF(page.Width, page.Height);
  return QPageLayout(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}
}  // namespace

bool TReport::Print() {
  if (pages_.Count() == 0) return false;
  EnsureFonts();
  QPrinter printer(QPrinter::HighResolution);
  if (!PrintOptions.OutputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(PrintOptions.OutputFile));
  } else if (!PrintOptions.Printer.empty()) {
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(PrintOptions.Printer));
    if (info.isNull()) throw EReportError("Impressora \"" + PrintOptions.Printer + "\" não encontrada.");
    printer.setPrinterName(info.printerName());
  } else if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    throw EReportError("Nenhuma impressora instalada.");
  }
  printer.setFullPage(true);
  // Beginning the painter starts the first sheet, so the first page's layout must be set by then.
  printer.setPageLayout(PrinterLayout(pages_[0]));
  const int copies = std::max(1, PrintOptions.Copies);
  printer.setCopyCount(copies);
  if (PrintOptions.ShowDialog) {
    if (OnSelectPrinter) {
      if (!OnSelectPrinter(printer)) return false;
    } else {
      QPrintDialog dialog(&printer);
      if (dialog.exec() != QDialog::Accepted) return false;
    }
  }
  // A device that cannot make copies itself gets the pages again.
  const int passes = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
  QPainter painter;
  if (!painter.begin(&printer))
    throw EReportError("Não foi possível iniciar a impressão em \"" + printer.printerName().toStdString() +
                       printer.outputFileName().toStdString() + "\".");
  bool first = true;
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = 0; i < pages_.Count(); ++i) {
      if (!first) {
        // The layout has to precede newPage, which starts the sheet that uses it.
        printer.setPageLayout(PrinterLayout(pages_[i]));
        printer.newPage();
      }
      first = false;
      // The scale is device dots per millimetre: 1200 dpi gives 1200 / 25.4, about 47.24.
      RenderPage(painter, pages_[i], printer.resolution() / 25.4);
    }
  }
  painter.end();
  return true;
}

}  // namespace report
