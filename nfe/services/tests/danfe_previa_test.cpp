/*
 * Prints an authorised invoice with the preview on, while two callbacks set beforehand record
 * where the dialog stands and which file it proposes, so that both can be checked after Imprimir
 * returns.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "nfe/model/tests/nfe_builder.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "pdf_tools.h"
#include "report/report.h"

namespace {

// The DANFE's preview on a 1366 × 768 screen: inside the screen, and "save as
// PDF" proposes the invoice's own file (its key) in the PDF folder.
TEST(DanfePrevia, FitsASmallScreenAndProposesTheInvoicesOwnFile) {
  report_test::TempDir dir;
  nfe::TNFe nfe = nfe::testing::MakeNFe55();
  nfe.procNFe.nProt = "135240000123456";
  nfe.procNFe.cStat = 100;
  nfe::TVstNFeDANFEFR danfe;
  danfe.FastFile = std::string(VST_SOURCE_DIR) + "/share/Report/DANFeRetrato.fr3";
  danfe.SetPathPDF(dir.path + "pdf");
  danfe.MostrarPreview = true;
  report::TReport& r = danfe.dmDanfe().frxReport();
  std::string proposta;
  // The empty answer hands back no chosen file; only the proposed name matters here.
  r.OnSelectFile = [&](const std::string& sugerido) {
    proposta = sugerido;
    return std::string();
  };
  QRect janela;
  r.OnPreview = [&](QDialog& d) {
    // The zero timer runs at the dialog's next turn of the event loop, after this callback has
    // returned. The geometry is read first, and reject comes last because it closes the dialog and
    // lets Imprimir go on.
    QTimer::singleShot(0, &d, [&] {
      janela = d.frameGeometry();
      d.grab().save(QString::fromStdString(dir.path + "previa-danfe.png"));
      report_test::Keep(dir.path + "previa-danfe.png");
      d.findChild<QToolButton*>("btnSalvarPDF")->click();
      d.reject();
    });
  };
  danfe.Imprimir(&nfe);
  const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(tela.size(), QSize(1366, 768));
  EXPECT_TRUE(tela.contains(janela)) << janela.width() << "x" << janela.height();
  EXPECT_EQ(proposta, dir.path + "pdf/" + nfe.infNFe.ID.substr(3) + "-nfe.pdf");
  r.OnPreview = nullptr;
  r.OnSelectFile = nullptr;
}

}  // namespace
