// End-to-end synchronous send of one 1-item invoice against the local
// authority (tools/authority on a free loopback port): sign, validate, SOAP,
// TLS with the client certificate, answer, protocol merge and the nfeProc
// saved. Reported as invoices per second (docs_per_second). Each send is a
// new invoice number, so the authority authorises every one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "authority_process.h"
#include "nfe/model/tests/nfe_builder.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "rtl/files.h"
#include "test_certs.h"

namespace {

// Builds the INI section that points the three services at the local authority. The addresses come
// from the running process, so this is called only after Start has succeeded.
std::string Secao(authority::AuthorityProcess& a) {
  return "[NFe_SP_H]\r\nNfeStatusServico_4.00=" + a.Url("SP", "NFeStatusServico4") +
         "\r\nNFeAutorizacao_4.00=" + a.Url("SP", "NFeAutorizacao4") +
         "\r\nNFeRetAutorizacao_4.00=" + a.Url("SP", "NFeRetAutorizacao4") + "\r\n";
}

void BM_EnvioSincronoNFe(benchmark::State& state) {
  const auto& certs = vst_test::TestCerts::Get();
  authority::AuthorityProcess autoridade;
  authority::AuthorityProcess::Options o;
  o.executable = VST_AUTHORITY_EXE;
  o.caFile = certs.Pem("ca");
  o.certFile = certs.Pem("servidor");
  o.keyFile = certs.Key("servidor");
  o.schemasDir = VST_SCHEMAS_DIR;
  o.dataDir = VST_DATA_DIR;
  std::string erro;
  // Start comes before the folder is made, so this early return leaves nothing to clean up.
  if (!autoridade.Start(o, &erro)) {
    state.SkipWithError(erro.c_str());
    return;
  }
  const std::string pasta = rtl::MakeTempFolder("vst-bench-envio-");
  rtl::SetHostFolder(pasta);
  // The host folder and its INI file are in place before the component is created and sends
  // anything.
  rtl::WriteFileBytes(rtl::IncludeTrailingPathDelimiter(pasta) + "VstNFeServicos.ini", Secao(autoridade));
  {
    // The component lives in its own block, so it is destroyed before the host folder is reset and
    // the files are removed.
    nfe::TVstNFe componente;
    nfe::TConfiguracoesNFe& c = componente.Configuracoes();
    c.Geral().SetSSLLib(dfe::libOpenSSL);
    c.Geral().VersaoDF = nfe::ve400;
    c.Arquivos().SetPathSchemas(std::string(VST_SCHEMAS_DIR) + "/ve400/");
    c.Arquivos().SetPathSalvar(pasta);
    c.Certificados().SetArquivoPFX(certs.Pfx("ecnpj"));
    c.Certificados().SetSenha(vst_test::kSenhaCertificados);
    c.WebServices().SetUF("SP");
    c.WebServices().Ambiente = foundation::taHomologacao;
    // The same CA file that was given to the authority, so the client can verify the server's
    // certificate.
    c.WebServices().SetArquivoCAs(certs.Pem("ca"));
    c.WebServices().SetTimeOut(15000);
    int numero = 1;
    for (auto _ : state) {
      // Without this the invoices of earlier passes would stay in the list, and index 0 below
      // would still be the first one.
      componente.NotasFiscais().Clear();
      nfe::TNFe nfe = nfe::testing::MakeNFe55();
      // The issuer must carry the CNPJ of the certificate that signs the invoice.
      nfe.Emit.CNPJCPF = vst_test::kCNPJCertificado;
      // The increment takes effect before Enviar is called: the first pass sends invoice 1 and
      // gives Enviar 2.
      nfe.Ide.nNF = numero++;
      componente.NotasFiscais().Add().NFe() = nfe;
      try {
        componente.Enviar(numero, false, true);
      } catch (const std::exception& e) {
        // An exception leaving the benchmark would end the whole run. Here it marks the case as
        // failed, and the break still reaches the cleanup below.
        state.SkipWithError(e.what());
        break;
      }
      // A return without an exception is not enough: a pass counts only if the invoice came back
      // authorised.
      if (!componente.NotasFiscais()[0].Confirmada()) {
        state.SkipWithError("invoice not authorised");
        break;
      }
    }
    state.counters["docs_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  rtl::SetHostFolder("");
  std::error_code ec;
  // The error_code overload keeps a file that cannot be removed from throwing at the end of the
  // benchmark.
  std::filesystem::remove_all(pasta, ec);
}

}  // namespace

// Much of a send is spent waiting for the authority's process, which this thread's CPU time would
// not show.
BENCHMARK(BM_EnvioSincronoNFe)->Unit(benchmark::kMillisecond)->UseRealTime();
