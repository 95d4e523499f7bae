// The DANFE from the nfeProc text to a PDF file: reading the invoice, filling
// the report data, laying out the portrait template and writing the file.
// Prints documents per second ("docs_per_second") for 1, 60 and 300 items, and
// for 1 item with the issuer's logo.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <string>

#include "impressao.h"
#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/tests/nfe_builder.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "report/fonts.h"
#include "rtl/files.h"

namespace {

std::string NfeProcDanfe(int itens) {
  nfe::TNFe nfe = nfe::testing::MakeNFe55();
  while (nfe.Det.Count() > 1) nfe.Det.Delete(nfe.Det.Count() - 1);
  for (int i = 1; i < itens; ++i) nfe.Det.Add() = nfe.Det[0];
  nfe.procNFe.nProt = "135240000123456";
  nfe.procNFe.chNFe = nfe.infNFe.ID.substr(3);
  nfe.procNFe.cStat = 100;
  nfe.procNFe.verAplic = "SP_NFE_PL009_V4";
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
  nfe.procNFe.dhRecbto = 45366.4375;
  nfe::TNFeW w(nfe);
  w.GerarXML();
  return w.Gerador().ArquivoFormatoXML;
}

void Danfe(benchmark::State& state, bool logo) {
  report::EnsureGuiApplication();
  const std::string xml = NfeProcDanfe(static_cast<int>(state.range(0)));
  const std::string folder = rtl::MakeTempFolder("vst_bench_danfe_");
  nfe::TVstNFeDANFEFR danfe;
  if (logo) {
    // A 480 x 240 logo with a transparent background, as issuers send them.
    QImage picture(480, 240, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 20; y < 220; ++y)
      for (int x = 20; x < 460; ++x) picture.setPixelColor(x, y, QColor(x % 256, y % 256, 128));
    danfe.Logo = folder + "/logo.png";
    picture.save(QString::fromStdString(danfe.Logo));
  }
  danfe.FastFile = std::string(VST_SOURCE_DIR) + "/share/Report/DANFeRetrato.fr3";
  danfe.SetPathPDF(folder);
  danfe.Sistema = "Vestrel";
  vst_bench::LerEImprimir<nfe::TNFe, nfe::TNFeR>(state, xml, [&](nfe::TNFe& nfe) {
    danfe.ImprimirDANFEPDF(&nfe);
    return danfe.dmDanfe().frxReport().PreparedPages().Count();
  });
  std::filesystem::remove_all(folder);
}

void DanfePdf(benchmark::State& state) { Danfe(state, false); }
void DanfePdfComLogo(benchmark::State& state) { Danfe(state, true); }

}  // namespace

BENCHMARK(DanfePdf)->Arg(1)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DanfePdfComLogo)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
