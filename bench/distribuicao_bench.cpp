// Peak memory of reading one distribution answer of 40 documents that each
// unpack close to the cap of one (under 1 MB on the wire). The answer is
// read in a child process and the figure is the growth of its resident set
// while it reads ("pico_MiB"), apart from the rest of the run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_util.h"
#include "dfe/doc_zip.h"
#include "nfe/services/dist_dfe_int.h"
#include "rtl/strings.h"

namespace {

// The answer is built once, on the first call. The benchmark makes that call before its loop, so
// every forked child inherits the finished text and its making counts in neither the time nor the
// memory figure.
const std::string& Resposta() {
  static const std::string resposta = [] {
    std::string doc =
        "<resNFe versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>"
        "35240611222333000181550010000000101123456781</chNFe><CNPJ>11222333000181</CNPJ><xNome>EMPRESA"
        "</xNome><xObs>";
    // The filler stops 4096 bytes below the cap, which leaves room for the few hundred bytes of
    // the other elements. The unpacked document must stay under the cap.
    doc += std::string(dfe::kTamanhoMaximoDocZip - 4096, 'A');
    doc += "</xObs><IE>ISENTO</IE><dhEmi>2024-06-10T09:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>10.00</vNF>"
           "<nProt>135240000001000</nProt><cSitNFe>1</cSitNFe></resNFe>";
    const std::string zip = rtl::EncodeBase64(dfe::CompactarGzip(doc));
    std::string lote;
    // The same packed text serves all 40 entries; only the NSU differs, from 100000000000001 to
    // 100000000000040, fifteen digits without padding.
    for (int n = 1; n <= 40; ++n)
      lote += "<docZip NSU=\"" + std::to_string(100000000000000 + n) +
              "\" schema=\"resNFe_v1.01.xsd\">" + zip + "</docZip>";
    return "<retDistDFeInt versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
           "<verAplic>1</verAplic><cStat>138</cStat><xMotivo>Documento(s) localizado(s)</xMotivo><dhResp>"
           "2024-06-12T09:00:00-03:00</dhResp><ultNSU>000000000000040</ultNSU><maxNSU>000000000000040"
           "</maxNSU><loteDistDFeInt>" + lote + "</loteDistDFeInt></retDistDFeInt>";
  }();
  return resposta;
}

// The second field of statm counts resident pages, so it is scaled by the page size: with
// 4096-byte pages, 25600 pages give 102400 KiB.
long ResidenteKiB() {
  std::ifstream f("/proc/self/statm");
  long total = 0, residente = 0;
  f >> total >> residente;
  return residente * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_LerDistribuicaoDeDocumentosGrandes(benchmark::State& state) {
  const std::string& resposta = Resposta();
  long picoKiB = 0;
  for (auto _ : state) {
    int canal[2];
    if (pipe(canal) != 0) state.SkipWithError("pipe");
    const pid_t filho = fork();
    if (filho == 0) {
      close(canal[0]);
      // Taken after the fork, so the pages inherited from the parent are in the baseline and drop
      // out of the difference.
      const long antes = ResidenteKiB();
      {
        nfe::TRetDistDFeInt r;
        r.Leitor().Arquivo = resposta;
        r.LerXml();
        benchmark::DoNotOptimize(r.docZip.Count());
      }
      rusage u{};
      getrusage(RUSAGE_SELF, &u);
      // ru_maxrss is a high-water mark in KiB on Linux, so it still holds the peak after the block
      // above has freed the model. A baseline of 51200 and a peak of 92160 give 40960, reported as
      // 40 MiB.
      const long pico = u.ru_maxrss - antes;
      const bool ok = write(canal[1], &pico, sizeof pico) == static_cast<ssize_t>(sizeof pico);
      // _exit skips the static destructors and does not flush the stdio buffers copied from the
      // parent, which would otherwise print the report's text twice.
      _exit(ok ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies before writing makes the read below
    // return 0 instead of blocking for good.
    close(canal[1]);
    if (read(canal[0], &picoKiB, sizeof picoKiB) != static_cast<ssize_t>(sizeof picoKiB))
      state.SkipWithError("child failed");
    close(canal[0]);
    waitpid(filho, nullptr, 0);
  }
  // Each pass overwrites the figure, so this is the last child's growth, not a mean.
  state.counters["pico_MiB"] = static_cast<double>(picoKiB) / 1024.0;
  state.counters["resposta_KiB"] = static_cast<double>(resposta.size()) / 1024.0;
  vst_bench::Taxa(state);
}

}  // namespace

// The reading happens in the child, whose work is not in the parent thread's CPU time, so the
// clock is used.
BENCHMARK(BM_LerDistribuicaoDeDocumentosGrandes)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
