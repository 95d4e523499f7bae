#pragma once
// The loop of the print benchmarks (DANFE, DAMDFE): the document read from its
// processed text into a fresh model and printed to a PDF file, as a reprint
// from the file does. Reports docs_per_second and the pages of the last PDF.
#include <benchmark/benchmark.h>

#include <string>

namespace vst_bench {

template <class Documento, class Leitor, class Imprimir>
void LerEImprimir(benchmark::State& state, const std::string& xml, Imprimir imprimir) {
  int pages = 0;
  for (auto _ : state) {
    Documento d;
    Leitor r(d);
    r.Leitor().Arquivo = xml;
    r.LerXML();
    pages = imprimir(d);
  }
  state.counters["pages"] = pages;
  state.counters["docs_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace vst_bench
