// Build (model -> XML) and sign a road manifest of 50 invoices, as the
// MDF-e component does for each manifest; the certificate's key is loaded
// once. Reports docs_per_second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "dfe/dfe_ssl.h"
#include "mdfe/mdfe_w.h"
#include "mdfe/tests/mdfe_fixtures.h"
#include "test_certs.h"

namespace {

dfe::TDFeSSL& AssinadorMDFe() {
  static std::unique_ptr<dfe::TDFeSSL> ssl = [] {
    auto s = std::make_unique<dfe::TDFeSSL>();
    s->SetSSLCryptLib(dfe::cryOpenSSL);
    s->SetSSLXmlSignLib(dfe::xsLibXml2);
    s->SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecnpj"));
    s->SetSenha(vst_test::kSenhaCertificados);
    return s;
  }();
  return *ssl;
}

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
    AssinadorMDFe().Assinar(w.Gerador().ArquivoFormatoXML, "MDFe", "infMDFe");
  }
  for (auto _ : state) {
    mdfe::TMDFeW w(m);
    w.GerarXML();
    benchmark::DoNotOptimize(AssinadorMDFe().Assinar(w.Gerador().ArquivoFormatoXML, "MDFe", "infMDFe"));
  }
  state.counters["docs_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MDFeRodoviario50NFe_GerarEAssinar)->Unit(benchmark::kMicrosecond);

}  // namespace
