#include "report/report.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <sys/stat.h>

#include <ctime>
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

// What tells a template file changed without reading it: its inode, size and
// times. A file written within the last seconds may still change inside its
// timestamp's tick, so its text is compared as well until it has settled.
struct TAssinatura {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  bool operator==(const TAssinatura& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

std::optional<TAssinatura> AssinaturaDe(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return TAssinatura{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool Assentado(const TAssinatura& a) {
  constexpr time_t kTick = 2;
  const time_t agora = ::time(nullptr);
  return a.mtime.tv_sec + kTick < agora && a.ctime.tv_sec + kTick < agora;
}

struct TModeloLido {
  TAssinatura assinatura;
  bool assentado = false;
  std::string texto;
  std::shared_ptr<const TReportTemplate> modelo;
};

}  // namespace

void TReport::LoadFromFile(const std::string& path) {
  SaveName.clear();
  if (!rtl::FileExists(path)) throw EReportError("Arquivo de relatório \"" + path + "\" não encontrado.");
  // A template file is parsed once per process while it stays the same; each
  // report gets its own copy to change.
  static std::mutex mutex;
  static std::map<std::string, TModeloLido> lidos;
  const std::optional<TAssinatura> assinatura = AssinaturaDe(path);
  std::shared_ptr<const TReportTemplate> modelo;
  if (assinatura) {
    std::lock_guard lock(mutex);
    auto it = lidos.find(path);
    if (it != lidos.end() && it->second.assentado && it->second.assinatura == *assinatura) modelo = it->second.modelo;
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
    if (assinatura) {
      std::lock_guard lock(mutex);
      lidos[path] = {*assinatura, Assentado(*assinatura), std::move(text), modelo};
    }
  }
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
        printer.setPageLayout(PrinterLayout(pages_[i]));
        printer.newPage();
      }
      first = false;
      RenderPage(painter, pages_[i], printer.resolution() / 25.4);
    }
  }
  painter.end();
  return true;
}

}  // namespace report
