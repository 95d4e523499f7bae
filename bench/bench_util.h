#pragma once
// Shared pieces of the benchmarks: one signer with the test e-CNPJ
// certificate for the whole run (its key loaded once), and the rate every
// benchmark reports (razao_rsa.cpp sets it beside the RSA-2048 floor).
#include <benchmark/benchmark.h>

#include <memory>

#include "dfe/dfe_ssl.h"
#include "test_certs.h"

namespace vst_bench {

inline std::unique_ptr<dfe::TDFeSSL> NovoAssinador() {
  auto s = std::make_unique<dfe::TDFeSSL>();
  s->SetSSLCryptLib(dfe::cryOpenSSL);
  s->SetSSLXmlSignLib(dfe::xsLibXml2);
  s->SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecnpj"));
  s->SetSenha(vst_test::kSenhaCertificados);
  return s;
}

inline dfe::TDFeSSL& Assinador() {
  static std::unique_ptr<dfe::TDFeSSL> ssl = NovoAssinador();
  return *ssl;
}

// The C++ allocations made so far by the process, and their bytes (alocacoes.cpp).
long long Alocacoes();
long long BytesAlocados();

inline void Taxa(benchmark::State& state) {
  state.counters["docs_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace vst_bench
