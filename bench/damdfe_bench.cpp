// The DAMDFE from the procMDFe text to a PDF file: reading the manifest,
// filling the report data, laying out the portrait template and writing the
// file. Prints documents per second ("docs_per_second") for manifests of 1,
// 60 and 300 invoices, beside the DANFE's cases (danfe_bench.cpp).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "impressao.h"
#include "mdfe/damdfe/damdfe_fr.h"
#include "mdfe/mdfe_r.h"
#include "mdfe/mdfe_w.h"
#include "mdfe/tests/mdfe_fixtures.h"
#include "mdfe/vst_mdfe.h"
#include "report/fonts.h"
#include "report/report.h"
#include "rtl/datetime.h"
#include "rtl/files.h"

namespace {

// The road fixture carrying `notas` invoices in all, authorised.
std::string ProcMDFe(int notas) {
  mdfe::TMDFe m = mdfe::testing::MDFeRodoviario();
  for (auto& mun : m.infDoc.infMunDescarga) mun.infNFe.Clear();
  auto& nfes = m.infDoc.infMunDescarga[0].infNFe;
  for (int i = 0; i < notas; ++i) nfes.Add().chNFe = mdfe::testing::Chave(55, 1000 + i);
  m.tot.qNFe = notas;
  m.Ide.tpAmb = foundation::taProducao;
  m.procMDFe.cStat = 100;
  m.procMDFe.nProt = "935250000012345";
  m.procMDFe.xMotivo = "Autorizado o uso do MDF-e";
  m.procMDFe.verAplic = "SVRS2025";
  m.procMDFe.dhRecbto = rtl::EncodeDateTime(2025, 3, 10, 8, 31, 5);
  mdfe::TMDFeW w(m);
  w.GerarXML();
  m.procMDFe.chMDFe = m.infMDFe.Id.substr(4);
  w.GerarXML();
  return w.Gerador().ArquivoFormatoXML;
}

void DamdfePdf(benchmark::State& state) {
  report::EnsureGuiApplication();
  const std::string xml = ProcMDFe(static_cast<int>(state.range(0)));
  const std::string folder = rtl::MakeTempFolder("vst_bench_damdfe_");
  mdfe::TVstMDFe componente;
  mdfe::TVstMDFeDAMDFEFR damdfe;
  damdfe.FastFile = std::string(VST_SOURCE_DIR) + "/share/Report/DAMDFe_Retrato.fr3";
  damdfe.SetPathPDF(folder);
  damdfe.Sistema = "Vestrel";
  damdfe.SetVstMDFe(&componente);
  vst_bench::LerEImprimir<mdfe::TMDFe, mdfe::TMDFeR>(state, xml, [&](mdfe::TMDFe& m) {
    damdfe.ImprimirPDF(&m);
    return damdfe.frxReport().PreparedPages().Count();
  });
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(DamdfePdf)->Arg(1)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
