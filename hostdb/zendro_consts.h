#pragma once
// The host's settings file: its place, section and key names.
#include <string>

namespace hostdb {

// Zendro.ini in the host folder (rtl::HostFolder: ZENDRO_HOME or the folder
// of the running executable). Windows-1252, CR LF.
std::string ArquivoConfiguracao();

inline constexpr const char* kNomeArquivoConfiguracao = "Zendro.ini";
inline constexpr const char* kSecaoGeral = "General";

inline constexpr const char* kChaveWebServerActive = "WebServerActive";
inline constexpr const char* kChaveWebServerShowWait = "WebServerShowWait";
inline constexpr const char* kChaveWebServerTimeout = "WebServerTimeout";  // seconds, whole request
inline constexpr const char* kChaveLockTimeout = "LockTimeout";            // seconds a row lock is waited for
inline constexpr const char* kChaveURLBase = "URLBase";
inline constexpr const char* kChaveProxyEnabled = "ProxyEnabled";
inline constexpr const char* kChaveProxyHost = "ProxyHost";
inline constexpr const char* kChaveProxyPorta = "ProxyPorta";
inline constexpr const char* kChaveProxyUsuario = "ProxyUsuario";
inline constexpr const char* kChaveProxySenha = "ProxySenha";
inline constexpr const char* kChaveStoreDefault = "StoreDefault";
inline constexpr const char* kChaveDBSuporte = "DBSuporte";
inline constexpr const char* kChaveDefMotorista = "DefMotorista";
inline constexpr const char* kChaveDefVeiculo = "DefVeiculo";
inline constexpr const char* kChaveDefUFVeiculo = "DefUFVeiculo";
inline constexpr const char* kChaveDefDANFE = "DefDANFE";

}  // namespace hostdb
