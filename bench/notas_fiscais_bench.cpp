// The invoice list of the NF-e component with 1, 50 and 500 one-item
// invoices: Assinar then Validar of the whole list, as Enviar does before the
// lot goes out. Reported as invoices per second (docs_per_second). Files are
// not saved, so the figure is the signing and validation alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "nfe/model/tests/nfe_builder.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "rtl/files.h"
#include "test_certs.h"

namespace {

void BM_NotasFiscaisAssinarEValidar(benchmark::State& state) {
  const int quantidade = static_cast<int>(state.range(0));
  const std::string pasta = rtl::MakeTempFolder("vst-bench-nfe-");
  rtl::SetHostFolder(pasta);
  {
    nfe::TVstNFe componente;
    nfe::TConfiguracoesNFe& c = componente.Configuracoes();
    c.Geral().SetSSLLib(dfe::libOpenSSL);
    c.Geral().VersaoDF = nfe::ve400;
    c.Arquivos().SetPathSchemas(std::string(VST_SCHEMAS_DIR) + "/ve400/");
    c.Arquivos().SetPathSalvar(pasta);
    c.Arquivos().Salvar = false;
    c.Certificados().SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecnpj"));
    c.Certificados().SetSenha(vst_test::kSenhaCertificados);
    for (int i = 0; i < quantidade; ++i) {
      nfe::TNFe nfe = nfe::testing::MakeNFe55();
      nfe.Emit.CNPJCPF = vst_test::kCNPJCertificado;
      nfe.Ide.nNF = 1000 + i;
      componente.NotasFiscais().Add().NFe() = nfe;
    }
    componente.NotasFiscais().Assinar();  // loads the key
    componente.NotasFiscais().Validar();  // parses the schema
    for (auto _ : state) {
      componente.NotasFiscais().Assinar();
      componente.NotasFiscais().Validar();
    }
    state.counters["docs_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * quantidade, benchmark::Counter::kIsRate);
  }
  rtl::SetHostFolder("");
  std::error_code ec;
  std::filesystem::remove_all(pasta, ec);
}

}  // namespace

BENCHMARK(BM_NotasFiscaisAssinarEValidar)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
