// Reading an nfeProc back into the model, one-item and fifty-item documents,
// and writing a document with its TXT form beside the XML (100 and 990
// items: the TXT form grows linearly with the items).
// Prints documents per second ("docs_per_second") for each case.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/time_zone.h"
#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/tests/nfe_builder.h"
#include "nfe/model/tests/nfe_fixtures.h"

namespace {

// Cuts the fixture down to its first item, then appends copies of it: for 50 the loop adds 49. A
// count below 1 still leaves one item.
nfe::TNFe NotaComItens(int itens) {
  // This setting is global to the process, so it also stays in force for the benchmarks that run
  // afterwards.
  foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);
  nfe::TNFe nfe = nfe::testing::MakeNFe55();
  while (nfe.Det.Count() > 1) nfe.Det.Delete(nfe.Det.Count() - 1);
  for (int i = 1; i < itens; ++i) nfe.Det.Add() = nfe.Det[0];
  nfe::testing::AssinaturaFicticia(nfe);
  return nfe;
}

// Writes the document twice with the same writer. The protocol fields are filled between the two
// runs, so only the second text carries them, and that is the one returned.
std::string NfeProc(int itens) {
  nfe::TNFe nfe = NotaComItens(itens);
  nfe::TNFeW w(nfe);
  w.GerarXML();
  nfe.procNFe.nProt = "135240000123456";
  // Drops the three letters "NFe" in front of the ID, which leaves the bare access key.
  nfe.procNFe.chNFe = nfe.infNFe.ID.substr(3);
  nfe.procNFe.cStat = 100;
  nfe.procNFe.verAplic = "SP_NFE_PL009_V4";
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
  nfe.procNFe.dhRecbto = 45366.4375;
  w.GerarXML();
  return w.Gerador().ArquivoFormatoXML;
}

void LerNfeProc(benchmark::State& state) {
  const std::string xml = NfeProc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new model and reader on each pass keep items from piling up across passes; their
    // construction and destruction are part of the time.
    nfe::TNFe nfe;
    nfe::TNFeR r(nfe);
    r.Leitor().Arquivo = xml;
    r.LerXML();
    benchmark::DoNotOptimize(nfe.Det.Count());
  }
  state.counters["docs_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(LerNfeProc)->Arg(1)->Arg(50);

void EscreverComTXT(benchmark::State& state) {
  nfe::TNFe nfe = NotaComItens(static_cast<int>(state.range(0)));
  // The model and the writer are made once, so the loop times GerarXML alone.
  nfe::TNFeW w(nfe);
  w.Opcoes().GerarTXTSimultaneamente = true;
  for (auto _ : state) {
    w.GerarXML();
    benchmark::DoNotOptimize(w.Gerador().ArquivoFormatoTXT.size());
  }
  state.counters["docs_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
// With linear growth, the 990-item case should take about 9.9 times as long as the 100-item one; a
// much larger factor means the growth is no longer linear.
BENCHMARK(EscreverComTXT)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond);

}  // namespace

