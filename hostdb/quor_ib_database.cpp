/*
 * Lets one database component work either as a direct connection or through a web server, with
 * props_.Active as the switch. DoConnect reads the settings first and then takes one of the two
 * roads, so the mode can change at each connect. In web-server mode "connected" is only the flag
 * multiTierConnected_, and the transaction class turns its calls into no-ops, since there is no
 * local transaction to drive.
 */
#include "hostdb/quor_ib_database.h"

#include "hostdb/http_cliente.h"
#include "hostdb/prompter.h"
#include "hostdb/zendro_consts.h"
#include "rtl/ini.h"
#include "rtl/text.h"

namespace hostdb {

// Disconnects here because virtual calls made from the base destructor would no longer reach this
// class's DoDisconnect. Exceptions are swallowed, as one leaving a destructor would end the
// program.
TQuorIBDatabase::~TQuorIBDatabase() {
  try {
    SetConnected(false);
  } catch (const std::exception&) {
  }
}

void TQuorIBDatabase::LerConfiguracaoRegistro() {
  if (!UseRegProps) return;
  rtl::TMemIniFile ini(ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  props_.Active = ini.ReadBool(kSecaoGeral, kChaveWebServerActive, false);
  props_.ShowWait = ini.ReadBool(kSecaoGeral, kChaveWebServerShowWait, false);
  const int32_t tempo = ini.ReadInteger(kSecaoGeral, kChaveWebServerTimeout, TQuorMultiTierProps().Timeout);
  // Zero or a negative number falls back to the default of 120 seconds; 30 is kept as 30.
  props_.Timeout = tempo > 0 ? tempo : TQuorMultiTierProps().Timeout;
  const int32_t espera = ini.ReadInteger(kSecaoGeral, kChaveLockTimeout, LockTimeout);
  // Zero is accepted here, unlike for the timeout; a negative value keeps the current LockTimeout.
  if (espera >= 0) LockTimeout = espera;
  props_.URL = ini.ReadString(kSecaoGeral, kChaveURLBase, "");
  props_.UseProxy = ini.ReadBool(kSecaoGeral, kChaveProxyEnabled, false);
  props_.ProxyHost = ini.ReadString(kSecaoGeral, kChaveProxyHost, "");
  props_.ProxyPort = ini.ReadInteger(kSecaoGeral, kChaveProxyPorta, 0);
  props_.ProxyUser = ini.ReadString(kSecaoGeral, kChaveProxyUsuario, "");
  props_.ProxyPass = ini.ReadString(kSecaoGeral, kChaveProxySenha, "");
}

void TQuorIBDatabase::DoConnect() {
  LerConfiguracaoRegistro();
  if (!props_.Active) {
    TIBDatabase::DoConnect();
    return;
  }
  std::vector<std::string> form{"db=" + DatabaseName, "u=" + ParamValue("user_name"),
                                "p=" + ParamValue("password")};
  // Without AlwaysConnected no login request is sent: this preset answer marks the component as
  // connected.
  std::string answer = "true";
  if (AlwaysConnected) {
    THttpCliente http;  // the login goes without the proxy settings
    // props_.Timeout is in seconds and is multiplied by 1000 here, so 120 becomes 120000.
    http.Timeout = props_.Timeout * 1000;
    answer = http.PostarFormulario(props_.URL + "/" + props_.WebServer + "/login", form);
  }
  std::string lower = rtl::LowerCase(answer);
  // The comparison ignores case, and only "true" sets the flag.
  multiTierConnected_ = lower == "true";
  if (lower == "false")
    GetPrompter().Mensagem(TipoMensagem::Erro, "Não foi possível conectar. Usuário/Senha inválidos\n" + answer);
}

void TQuorIBDatabase::DoDisconnect() {
  multiTierConnected_ = false;
  // A direct connection made before the settings were read again is closed too.
  if (TIBDatabase::GetConnected()) TIBDatabase::DoDisconnect();
}

bool TQuorIBDatabase::GetConnected() const {
  if (props_.Active) return multiTierConnected_;
  return TIBDatabase::GetConnected();
}

// A null pointer or a plain TIBDatabase fails the cast and counts as direct mode.
bool ModoWebServer(const TIBDatabase* database) {
  auto* quor = dynamic_cast<const TQuorIBDatabase*>(database);
  return quor && quor->QuorMultiTierProps().Active;
}

// ---------------------------------------------------------------------------

void TQuorIBTransaction::StartTransaction() {
  if (!ModoWebServer(DefaultDatabase())) TIBTransaction::StartTransaction();
}

void TQuorIBTransaction::Commit() {
  if (!ModoWebServer(DefaultDatabase())) TIBTransaction::Commit();
}

bool TQuorIBTransaction::Active() const {
  if (ModoWebServer(DefaultDatabase())) return false;
  return TIBTransaction::Active();
}

void TQuorIBTransaction::SetActive(bool value) {
  if (auto* quor = dynamic_cast<TQuorIBDatabase*>(DefaultDatabase())) {
    // In web-server mode a request to activate becomes a deactivation; in direct mode activating
    // first opens the database if needed.
    if (quor->QuorMultiTierProps().Active) value = false;
    else if (value && !quor->Connected()) quor->SetConnected(true);
  }
  TIBTransaction::SetActive(value);
}

}  // namespace hostdb
