// The floor every signing case is measured against: raw RSA-2048 signatures
// per second, the operation `openssl speed rsa2048` times (PKCS#1 v1.5 over
// 36 bytes with a key made once), on 1, 2, 4 and 8 threads. The run ends
// with one line per case giving its rate as a ratio to this floor on the
// same number of threads, and one line per thread count giving how each
// scales against one thread:
//   ratio <case> docs_per_second=<d> rsa_sign_per_second=<r> ratio=<d/r>
//   scaling <case> threads=<n> speedup=<s> rsa_speedup=<rs>
// With --benchmark_repetitions the medians of the rounds are used (also
// when only the aggregates are reported); with
// --benchmark_enable_random_interleaving the rounds of the cases and of the
// floor are interleaved, so that a loaded machine weighs on both alike.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

EVP_PKEY* ChaveRSA2048() {
  static std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(EVP_RSA_gen(2048),
                                                                   &EVP_PKEY_free);
  return chave.get();
}

void BM_RSA2048_Assinar(benchmark::State& state) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new(ChaveRSA2048(), nullptr), &EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    state.SkipWithError("RSA-2048 key");
    return;
  }
  unsigned char dados[36] = {1, 2, 3};
  unsigned char assinatura[256];
  for (auto _ : state) {
    size_t n = sizeof assinatura;
    if (EVP_PKEY_sign(ctx.get(), assinatura, &n, dados, sizeof dados) != 1) {
      state.SkipWithError("EVP_PKEY_sign");
      break;
    }
    benchmark::DoNotOptimize(assinatura);
  }
  state.counters["rsa_sign_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The run's name without the thread count: "BM_X/50/threads:4/real_time" -> "BM_X/50".
// threads 0: the one-thread case timed by CPU time; N: N threads timed by the clock.
struct TNomeDoCaso {
  std::string caso;
  int threads = 0;
};

TNomeDoCaso Separar(const std::string& nome) {
  TNomeDoCaso r;
  std::string resto = nome;
  const size_t rt = resto.find("/real_time");
  if (rt != std::string::npos) resto.erase(rt, 10);
  const size_t t = resto.find("/threads:");
  if (t != std::string::npos) {
    r.threads = std::stoi(resto.substr(t + 9));
    resto.erase(t, resto.find('/', t + 1) == std::string::npos ? std::string::npos
                                                                 : resto.find('/', t + 1) - t);
  }
  r.caso = resto;
  return r;
}

double Mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Collects every round's rate beside the console output.
class TRelatorio : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Each round, or the median alone when only the aggregates are reported.
      const bool rodada = r.run_type == Run::RT_Iteration;
      const bool mediana =
          r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && SoAgregados(runs);
      if ((!rodada && !mediana) || r.error_occurred) continue;
      const TNomeDoCaso n = Separar(r.run_name.str());
      if (auto it = r.counters.find("rsa_sign_per_second"); it != r.counters.end())
        rsa_[n.threads].push_back(it->second.value);
      if (auto it = r.counters.find("docs_per_second"); it != r.counters.end()) {
        auto& c = casos_[n.caso];
        c[n.threads].push_back(it->second.value);
        if (std::find(ordem_.begin(), ordem_.end(), n.caso) == ordem_.end())
          ordem_.push_back(n.caso);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Razoes() const {
    std::printf("\n");
    for (const std::string& caso : ordem_) {
      for (const auto& [threads, taxas] : casos_.at(caso)) {
        const auto rsa = rsa_.find(threads);
        if (rsa == rsa_.end()) continue;
        const double d = Mediana(taxas), r = Mediana(rsa->second);
        std::printf("ratio %s%s docs_per_second=%.1f rsa_sign_per_second=%.1f ratio=%.3f\n",
                    caso.c_str(), threads > 0 ? ("/threads:" + std::to_string(threads)).c_str() : "",
                    d, r, r > 0 ? d / r : 0.0);
      }
    }
    for (const std::string& caso : ordem_) {
      const auto& porThreads = casos_.at(caso);
      const auto um = porThreads.find(1);
      const auto rsaUm = rsa_.find(1);
      if (um == porThreads.end() || rsaUm == rsa_.end()) continue;
      for (const auto& [threads, taxas] : porThreads) {
        const auto rsa = rsa_.find(threads);
        if (threads <= 1 || rsa == rsa_.end()) continue;
        std::printf("scaling %s threads=%d speedup=%.2f rsa_speedup=%.2f\n", caso.c_str(),
                    threads, Mediana(taxas) / Mediana(um->second),
                    Mediana(rsa->second) / Mediana(rsaUm->second));
      }
    }
  }

private:
  static bool SoAgregados(const std::vector<Run>& runs) {
    return std::none_of(runs.begin(), runs.end(),
                        [](const Run& r) { return r.run_type == Run::RT_Iteration; });
  }

  std::map<int, std::vector<double>> rsa_;
  std::map<std::string, std::map<int, std::vector<double>>> casos_;
  std::vector<std::string> ordem_;
};

}  // namespace

BENCHMARK(BM_RSA2048_Assinar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RSA2048_Assinar)
    ->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRelatorio relatorio;
  benchmark::RunSpecifiedBenchmarks(&relatorio);
  relatorio.Razoes();
  benchmark::Shutdown();
  return 0;
}
