/*
 * Selects the key file for the issuers' stored passwords and opens the two passwords of a row. The
 * key file has to be set before passwords are read or protected, since the store works with the
 * file set last. A password that does not open is reported as text in the result instead of an
 * exception, so the other one is still delivered.
 */
#include "plugin/configuration/protecao_senhas.h"

#include <filesystem>

#include "dfe/dfe_ssl_util.h"
#include "dfe/secret_store.h"
#include "foundation/vst_dfe_exception.h"
#include "hostdb/zendro_consts.h"
#include "plugin/configuration/emitente.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/text.h"

namespace plugin {

void DefinirChaveDaEmpresa() {
  const rtl::TMemIniFile ini(hostdb::ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  std::string arquivo = rtl::Trim(ini.ReadString("DFe", kChaveArquivoChaveSegredos, ""));
  if (arquivo.empty()) return dfe::SetArquivoChaveSegredos("");
  // The folder and the name are simply joined, so HostFolder must end with a path separator.
  if (!std::filesystem::path(arquivo).is_absolute()) arquivo = rtl::HostFolder() + arquivo;
  // The false keeps a missing file from being created: a fresh key would not open the company's
  // existing passwords.
  dfe::SetArquivoChaveSegredos(arquivo, false);
}

TSenhasEmitente::~TSenhasEmitente() {
  dfe::LimparSegredo(certificado);
  dfe::LimparSegredo(proxy);
}

namespace {

// Why the store could not open a value: its own text for a key file it cannot
// use, the key file for a value made under another key.
std::string Motivo(const foundation::EVstDFeException& e) {
  // The test depends on the opening words of the store's message, so the two must change together.
  if (e.Message().starts_with("Arquivo de chave")) return e.Message();
  std::string arquivo;
  try {
    arquivo = dfe::ArquivoChaveSegredos();
  } catch (const std::exception&) {
  }
  return "chave diferente ou dado alterado: " + arquivo;
}

}  // namespace

TSenhasEmitente SenhasDoEmitente(const TLinhaEmitente& linha, const std::string& emitente) {
  TSenhasEmitente s;
  std::string motivo;
  bool certificado = false, proxy = false;
  // Each password has its own try, so one failure does not stop the other; only the first reason
  // is kept for the message.
  auto ler = [&](const char* coluna, std::string& senha, bool& ilegivel) {
    try {
      senha = SenhaDoEmitente(Coluna(linha, coluna), coluna);
    } catch (const foundation::EVstDFeException& e) {
      ilegivel = true;
      if (motivo.empty()) motivo = Motivo(e);
    }
  };
  ler(kColunaSenhaCertificado, s.certificado, certificado);
  ler(kColunaSenhaProxy, s.proxy, proxy);
  if (!certificado && !proxy) return s;
  const bool duas = certificado && proxy;
  const std::string qual = duas ? "As senhas do certificado e do proxy" : certificado ? "A senha do certificado"
                                                                                       : "A senha do proxy";
  s.ilegivel = qual + " do emitente \"" + emitente + "\" não " + (duas ? "podem ser lidas" : "pode ser lida") +
               " com a chave dos segredos desta estação (" + motivo +
               "). Use o arquivo de chave da empresa, que o Zendro.ini indica em [DFe] " +
               kChaveArquivoChaveSegredos + ", ou digite " + (duas ? "as senhas" : "a senha") +
               " novamente em Configurações.";
  return s;
}

bool SenhaIlegivel(const TLinhaEmitente& linha, const char* coluna) {
  try {
    // Only success or failure matters here, so the clear text is wiped at once.
    std::string senha = SenhaDoEmitente(Coluna(linha, coluna), coluna);
    dfe::LimparSegredo(senha);
    return false;
  } catch (const foundation::EVstDFeException&) {
    return true;
  }
}

}  // namespace plugin
