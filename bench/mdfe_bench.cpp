// Build (model -> XML) and sign a road manifest of 50 invoices, as the
// MDF-e component does for each manifest; the certificate's key is loaded
// once. Reports docs_per_second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_util.h"
#include "mdfe/mdfe_w.h"
#include "mdfe/tests/mdfe_fixtures.h"

namespace {

// The road fixture with 50 invoices in its first unloading municipality.
mdfe::TMDFe RodoviarioCom50NFe() {
  mdfe::TMDFe m = mdfe::testing::MDFeRodoviario();
  auto& nfes = m.infDoc.infMunDescarga[0].infNFe;
  const mdfe::TinfNFeCollectionItem modelo = nfes[0];
  for (int i = nfes.Count(); i < 50 - m.infDoc.infMunDescarga[1].infNFe.Count(); ++i) {
    auto& n = nfes.Add(std::make_unique<mdfe::TinfNFeCollectionItem>(modelo));
    n.chNFe = mdfe::testing::Chave(55, 1000 + i);
  }
  m.tot.qNFe = 50;
  return m;
}

void BM_MDFeRodoviario50NFe_GerarEAssinar(benchmark::State& state) {
  mdfe::TMDFe m = RodoviarioCom50NFe();
  {  // the key and the signer's state are set up before the timed loop
    mdfe::TMDFeW w(m);
    w.GerarXML();
    vst_bench::Assinador().Assinar(w.Gerador().ArquivoFormatoXML, "MDFe", "infMDFe");
  }
  for (auto _ : state) {
    mdfe::TMDFeW w(m);
    w.GerarXML();
    benchmark::DoNotOptimize(vst_bench::Assinador().Assinar(w.Gerador().ArquivoFormatoXML, "MDFe", "infMDFe"));
  }
  vst_bench::Taxa(state);
}
BENCHMARK(BM_MDFeRodoviario50NFe_GerarEAssinar)->Unit(benchmark::kMicrosecond);

}  // namespace
