// vst-proteger-senha: the stored form of an issuer's password, the one the
// configuration dialog writes into EMITENTE_NFE, for the scripts that fill a
// database (the demo, an installation) without ever storing it in clear.
//
//   vst-proteger-senha CERTIFICADO_SENHA|PROXY_SENHA < senha
//
// The password is the first line of the standard input; the protected form
// goes to the standard output. The key is the company's, named by the host's
// settings ([DFe] ArquivoChaveSegredos of Zendro.ini in the host folder,
// ZENDRO_HOME), else the user's own.
#include <cstdio>
#include <iostream>
#include <string>

#include "dfe/dfe_ssl_util.h"
#include "plugin/configuration/emitente.h"
#include "plugin/configuration/protecao_senhas.h"

int main(int argc, char** argv) {
  const std::string coluna = argc == 2 ? argv[1] : "";
  if (coluna != plugin::kColunaSenhaCertificado && coluna != plugin::kColunaSenhaProxy) {
    std::fprintf(stderr, "uso: vst-proteger-senha CERTIFICADO_SENHA|PROXY_SENHA < senha\n");
    return 2;
  }
  std::string senha;
  std::getline(std::cin, senha);
  if (!senha.empty() && senha.back() == '\r') senha.pop_back();
  try {
    plugin::DefinirChaveDaEmpresa();
    const std::string protegida = plugin::ProtegerSenha(senha, coluna);
    dfe::LimparSegredo(senha);
    std::printf("%s\n", protegida.c_str());
    return 0;
  } catch (const std::exception& e) {
    dfe::LimparSegredo(senha);
    std::fprintf(stderr, "vst-proteger-senha: %s\n", e.what());
    return 1;
  }
}
