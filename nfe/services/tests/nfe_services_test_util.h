#pragma once
// Shared pieces of the NF-e services tests: a component configured as the
// application configures it (OpenSSL certificate, libxml2 signer, the 4.00
// schemas of the shared folder, layout 4.00), with its output in a temporary
// folder and no override table beside the host folder.
#include <gtest/gtest.h>

#include <string>

#include "dfe/tests/family_doubles.h"
#include "dfe/tests/ssl_test_util.h"
#include "dfe/tests/test_certs.h"
#include "nfe/model/tests/nfe_builder.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"

namespace nfe::testing {

inline const std::string kSchemasNFe = std::string(VST_SCHEMAS_DIR) + "/ve400/";

inline void ConfigurarComponente(TVstNFe& nfe, const std::string& pasta) {
  TConfiguracoesNFe& c = nfe.Configuracoes();
  c.Geral().SetSSLLib(dfe::libOpenSSL);
  c.Geral().VersaoDF = ve400;
  c.Arquivos().SetPathSchemas(kSchemasNFe);
  c.Arquivos().SetPathSalvar(rtl::IncludeTrailingPathDelimiter(pasta) + "docs");
  c.Certificados().SetArquivoPFX(vst_test::TestCerts::Get().Pfx("ecnpj"));
  c.Certificados().SetSenha(vst_test::kSenhaCertificados);
  c.WebServices().SetUF("SP");
  c.WebServices().Ambiente = foundation::taHomologacao;
}

// An invoice of the fixtures issued by the test certificate's company.
inline TNFe NFeDoCertificado(TNFe nfe = MakeNFe55()) {
  nfe.Emit.CNPJCPF = vst_test::kCNPJCertificado;
  AtualizarChave(nfe);
  return nfe;
}

class ComponenteNFeTeste : public ::testing::Test {
protected:
  ComponenteNFeTeste() { ConfigurarComponente(nfe_, dir_.Path()); }

  vst_test::TempDir dir_;
  vst_test::ScopedHostFolder host_{dir_.Path()};
  TVstNFe nfe_;
};

}  // namespace nfe::testing
