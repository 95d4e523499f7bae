/*
 * Shows a report's prepared pages one at a time in a modal window and offers printing and PDF
 * export. The current page index and zoom factor are the view state; the buttons change them
 * through SetPage and SetZoom, which clamp the value and then call Refresh to redraw the page into
 * a new image. Printing is handed to the report and saving to TPdfExport, with their exceptions
 * turned into message boxes. The report is held by reference and must outlive the dialog.
 */
#include "report/preview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "report/pdf_export.h"
#include "report/report.h"

namespace report {

TPreviewDialog::TPreviewDialog(TReport& report, QWidget* parent) : QDialog(parent), report_(report) {
  setObjectName("frmPreview");
  setWindowTitle(QString::fromUtf8("Visualização"));
  setModal(true);
  // Runs before the first Refresh because it may lower zoom_ to fit a small screen.
  AjustarATela();
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  const bool captions = report.PreviewOptions.ShowCaptions;
  // The tooltip carries the full caption in both modes, so a button showing just its symbol can
  // still be identified. Capturing by reference is fine since the helper is called only inside
  // this constructor.
  auto button = [&](const char* name, const char* caption, const char* symbol, auto&& action) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(captions ? caption : symbol));
    b->setToolTip(QString::fromUtf8(caption));
    connect(b, &QToolButton::clicked, this, action);
    bar->addWidget(b);
    return b;
  };
  button("btnPrimeira", "Primeira", "|<", [this] { SetPage(0); });
  // No range check is needed at either end, as SetPage clamps: going back from page 0 stays on
  // page 0.
  button("btnAnterior", "Anterior", "<", [this] { SetPage(page_ - 1); });
  button("btnProxima", "Próxima", ">", [this] { SetPage(page_ + 1); });
  button("btnUltima", "Última", ">|", [this] { SetPage(PageCount() - 1); });
  button("btnMenosZoom", "Reduzir", "-", [this] { SetZoom(zoom_ / 1.25); });
  button("btnMaisZoom", "Ampliar", "+", [this] { SetZoom(zoom_ * 1.25); });
  button("btnImprimir", "Imprimir", "Imprimir", [this] { PrintReport(); });
  button("btnSalvarPDF", "Salvar PDF", "PDF", [this] { SaveAsPdf(); });
  button("btnFechar", "Fechar", "X", [this] { reject(); });
  status_ = new QLabel(this);
  status_->setObjectName("lblPagina");
  bar->addStretch();
  bar->addWidget(status_);
  layout->addLayout(bar);
  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  // Created without a parent because setWidget below hands ownership to the scroll area.
  view_ = new QLabel;
  view_->setObjectName("imgPagina");
  scroll_->setWidget(view_);
  layout->addWidget(scroll_);
  // Must come last: it writes to status_ and view_, which have to exist by now.
  Refresh();
}

// 900 × 1000 where the screen has room; on a smaller screen the window takes
// what there is, less its frame, and the page starts as wide as the window.
void TPreviewDialog::AjustarATela() {
  QSize tamanho(900, 1000);
  const QScreen* tela = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!tela) {
    resize(tamanho);
    return;
  }
  const QRect area = tela->availableGeometry();
  // With 1366 x 728 available the limit is 1350 x 680, so the window becomes 900 x 680. It is then
  // centred horizontally but placed at a quarter of the spare height, here 12 pixels from the top.
  tamanho = tamanho.boundedTo(area.size() - QSize(16, 48));
  resize(tamanho);
  move(area.x() + (area.width() - tamanho.width()) / 2, area.y() + (area.height() - tamanho.height()) / 4);
  if (PageCount() > 0) {
    // Page width in pixels at zoom 1, taken from the first page only. A 210 mm page needs about
    // 794 pixels: it fits the 840 left in a 900-wide window, while a 700-wide one leaves 640 and
    // starts at a zoom of about 0.81.
    const double larguraPagina = report_.PreparedPages()[0].Width * 96.0 / 25.4;
    const double livre = tamanho.width() - 60;  // margins and the vertical scroll bar
    if (larguraPagina > livre) zoom_ = std::max(0.25, livre / larguraPagina);
  }
}

int TPreviewDialog::PageCount() const { return report_.PreparedPages().Count(); }

void TPreviewDialog::SetPage(int index) {
  // The inner max keeps the upper bound at 0 when there are no pages; std::clamp is undefined if
  // the upper bound is below the lower.
  page_ = std::clamp(index, 0, std::max(0, PageCount() - 1));
  Refresh();
}

void TPreviewDialog::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  Refresh();
}

void TPreviewDialog::Refresh() {
  const int count = PageCount();
  status_->setText(QString::fromUtf8("Página %1 de %2").arg(count ? page_ + 1 : 0).arg(count));
  if (count == 0) {
    view_->clear();
    return;
  }
  const TPreparedPage& page = report_.PreparedPages()[page_];
  const double dotsPerMm = zoom_ * 96.0 / 25.4;
  // At least one pixel each way, since a QImage with a zero side is null and cannot be painted on.
  QImage image(std::max(1, static_cast<int>(page.Width * dotsPerMm)),
               std::max(1, static_cast<int>(page.Height * dotsPerMm)), QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, and RenderPage paints no paper background.
  image.fill(Qt::white);
  {
    // The block ends the painter before the image is converted to a pixmap.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    RenderPage(p, page, dotsPerMm);
  }
  view_->setPixmap(QPixmap::fromImage(image));
  // The scroll area does not resize its widget by default, so the label must follow the image size
  // for the scroll bars to match.
  view_->resize(image.size());
}

void TPreviewDialog::PrintReport() {
  try {
    report_.Print();
  } catch (const std::exception& e) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
  }
}

void TPreviewDialog::SaveAsPdf() {
  // The document's own name in its folder when the printer gave one; else the template's name.
  std::string suggested = report_.SaveName;
  if (suggested.empty())
    suggested = report_.FileName.empty()
                    ? "relatorio.pdf"
                    : QFileInfo(QString::fromStdString(report_.FileName)).completeBaseName().toStdString() + ".pdf";
  // An empty name, from either the callback or the file dialog, means cancelled and ends the save
  // silently.
  std::string file;
  if (report_.OnSelectFile) {
    file = report_.OnSelectFile(suggested);
  } else {
    file = QFileDialog::getSaveFileName(this, QString::fromUtf8("Salvar como PDF"), QString::fromStdString(suggested),
                                        QString::fromUtf8("Arquivos PDF (*.pdf)"))
               .toStdString();
  }
  if (file.empty()) return;
  try {
    TPdfExport pdf;
    pdf.FileName = file;
    pdf.Title = windowTitle().toStdString();
    pdf.Creator = pdf.Producer = "Vestrel";
    pdf.Export(report_.PreparedPages());
  } catch (const std::exception& e) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
  }
}

}  // namespace report
