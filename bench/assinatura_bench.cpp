// Build (model -> XML), sign and validate an NF-e of 1 and of 50 items, as
// the NF-e services do for each invoice, on one thread and on 1, 2, 4 and 8
// threads (each with its own signer, as each component has). The schema is
// parsed before the timed loop (the validator keeps it), and the
// certificate's key is loaded once per signer. Run with
// --benchmark_counters_tabular=true for a table; the ratios to the RSA-2048
// floor are printed at the end (razao_rsa.cpp).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_util.h"
#include "dfe/backends/xml_lib.h"
#include "dfe/dfe_ssl.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/tests/nfe_builder.h"
#include "nfe/model/tests/nfe_fixtures.h"

namespace {

using vst_bench::Assinador;
using vst_bench::Taxa;

const std::string kSchemaNFe = std::string(VST_SCHEMAS_DIR) + "/ve400/nfe_v4.00.xsd";

// The realistic test invoice with its first item repeated up to `itens`.
nfe::TNFe NFeComItens(int itens) {
  nfe::TNFe nfe = nfe::testing::MakeNFe55();
  nfe::testing::fixturas::SomenteItem1(nfe);
  const nfe::TDetCollectionItem modelo = nfe.Det[0];
  for (int i = 1; i < itens; ++i) {
    auto& det = nfe.Det.Add(std::make_unique<nfe::TDetCollectionItem>(modelo));
    det.Prod.nItem = i + 1;
  }
  return nfe;
}

std::string Gerar(nfe::TNFe& nfe) {
  nfe::TNFeW w(nfe);
  w.Opcoes().GerarTXTSimultaneamente = false;
  w.GerarXML();
  return w.Gerador().ArquivoFormatoXML;
}

std::string Assinar(const std::string& xml) { return Assinador().Assinar(xml, "NFe", "infNFe"); }

void Validar(benchmark::State& state, const std::string& assinado) {
  std::string msg;
  if (!Assinador().Validar(assinado, kSchemaNFe, msg)) state.SkipWithError(msg.c_str());
}

// Another issuer's invoice as it is received: its signature value and
// certificate wrapped over lines of 76 characters.
std::string Recebida(int itens) {
  nfe::TNFe nfe = NFeComItens(itens);
  std::string xml = Assinar(Gerar(nfe));
  for (const std::string_view tag : {"<SignatureValue>", "<X509Certificate>"}) {
    const size_t inicio = xml.find(tag) + tag.size();
    const size_t fim = xml.find('<', inicio);
    const std::string valor = xml.substr(inicio, fim - inicio);
    std::string linhas;
    for (size_t i = 0; i < valor.size(); i += 76) linhas += "\n" + valor.substr(i, 76);
    xml.replace(inicio, fim - inicio, linhas + "\n");
  }
  return xml;
}

void ValidarEmLaco(benchmark::State& state, const std::string& xml) {
  Validar(state, xml);  // parses the schema
  for (auto _ : state) Validar(state, xml);
  Taxa(state);
}

// Validation on libxml2's road alone (what Validar falls back to).
void ValidarSoLibXml2(benchmark::State& state, const std::string& xml) {
  Validar(state, xml);  // parses the schema
  dfe::xmllib::TFalhaSchema falha{};
  const auto schema = dfe::xmllib::SchemaDoArquivo(kSchemaNFe, falha);
  for (auto _ : state) {
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema->Schema());
    bool valido = false;
    dfe::xmllib::ValidarTexto(xml, vctx, valido);
    xmlSchemaFreeValidCtxt(vctx);
    if (!valido) state.SkipWithError("invalid for libxml2");
  }
  Taxa(state);
}


void BM_GerarEAssinar(benchmark::State& state) {
  nfe::TNFe nfe = NFeComItens(static_cast<int>(state.range(0)));
  Assinar(Gerar(nfe));  // loads the key
  for (auto _ : state) {
    std::string assinado = Assinar(Gerar(nfe));
    benchmark::DoNotOptimize(assinado);
  }
  Taxa(state);
}

void BM_GerarAssinarEValidar(benchmark::State& state) {
  nfe::TNFe nfe = NFeComItens(static_cast<int>(state.range(0)));
  Validar(state, Assinar(Gerar(nfe)));  // loads the key, parses the schema
  for (auto _ : state) {
    const std::string assinado = Assinar(Gerar(nfe));
    Validar(state, assinado);
  }
  Taxa(state);
}

void BM_GerarEAssinarEmThreads(benchmark::State& state) {
  const std::unique_ptr<dfe::TDFeSSL> ssl = vst_bench::NovoAssinador();
  nfe::TNFe nfe = NFeComItens(static_cast<int>(state.range(0)));
  ssl->Assinar(Gerar(nfe), "NFe", "infNFe");  // loads the key
  for (auto _ : state) {
    std::string assinado = ssl->Assinar(Gerar(nfe), "NFe", "infNFe");
    benchmark::DoNotOptimize(assinado);
  }
  Taxa(state);
}

// The parts on their own, to see where the time goes.
void BM_Gerar(benchmark::State& state) {
  nfe::TNFe nfe = NFeComItens(static_cast<int>(state.range(0)));
  const long long alocacoes = vst_bench::Alocacoes(), bytes = vst_bench::BytesAlocados();
  for (auto _ : state) {
    std::string xml = Gerar(nfe);
    benchmark::DoNotOptimize(xml);
  }
  Taxa(state);
  const auto docs = static_cast<double>(state.iterations());
  state.counters["allocs_per_doc"] = static_cast<double>(vst_bench::Alocacoes() - alocacoes) / docs;
  state.counters["bytes_per_doc"] = static_cast<double>(vst_bench::BytesAlocados() - bytes) / docs;
}

void BM_Assinar(benchmark::State& state) {
  nfe::TNFe nfe = NFeComItens(static_cast<int>(state.range(0)));
  const std::string xml = Gerar(nfe);
  Assinar(xml);
  for (auto _ : state) {
    std::string assinado = Assinar(xml);
    benchmark::DoNotOptimize(assinado);
  }
  Taxa(state);
}

void BM_Validar(benchmark::State& state) {
  nfe::TNFe nfe = NFeComItens(static_cast<int>(state.range(0)));
  ValidarEmLaco(state, Assinar(Gerar(nfe)));
}

// libxml2's road alone, beside BM_Validar, which takes the compiled
// validator's road first.
void BM_ValidarLibXml2(benchmark::State& state) {
  nfe::TNFe nfe = NFeComItens(static_cast<int>(state.range(0)));
  ValidarSoLibXml2(state, Assinar(Gerar(nfe)));
}

// A received invoice (wrapped base64), on both roads.
void BM_ValidarRecebida(benchmark::State& state) { ValidarEmLaco(state, Recebida(static_cast<int>(state.range(0)))); }
void BM_ValidarRecebidaLibXml2(benchmark::State& state) {
  ValidarSoLibXml2(state, Recebida(static_cast<int>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_GerarEAssinar)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GerarAssinarEValidar)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GerarEAssinarEmThreads)
    ->Arg(1)->Arg(50)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gerar)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Assinar)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Validar)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidarLibXml2)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidarRecebida)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidarRecebidaLibXml2)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);

