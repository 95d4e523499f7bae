#pragma once
// The one HTTPS engine under every transport kind (SOAP, socket-library,
// WinINet and WinHTTP styles): a POST over libcurl with OpenSSL. The kinds
// differ only in the parameters they hand in (headers, agent, proxy rule,
// time-outs, TLS range) and in how they judge and word the result.
//
// The engine never raises for a failed transfer: it reports a WinINet-style
// error code (the codes the transports' error texts are built on) and leaves
// the wording to the kind.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace dfe {

// WinINet-style error codes recorded by the transports.
namespace erro_internet {
constexpr int kTimeout = 12002;               // ERROR_INTERNET_TIMEOUT
constexpr int kErroInterno = 12004;           // ERROR_INTERNET_INTERNAL_ERROR
constexpr int kUrlInvalida = 12005;           // ERROR_INTERNET_INVALID_URL
constexpr int kProtocoloDesconhecido = 12006; // ERROR_INTERNET_UNRECOGNIZED_SCHEME
constexpr int kNomeNaoResolvido = 12007;      // ERROR_INTERNET_NAME_NOT_RESOLVED
constexpr int kOperacaoCancelada = 12017;     // ERROR_INTERNET_OPERATION_CANCELLED
constexpr int kFalhaConexao = 12029;          // ERROR_INTERNET_CANNOT_CONNECT
constexpr int kConexaoAbortada = 12030;       // ERROR_INTERNET_CONNECTION_ABORTED
constexpr int kConexaoRedefinida = 12031;     // ERROR_INTERNET_CONNECTION_RESET
constexpr int kDataCertificadoInvalida = 12037;  // ERROR_INTERNET_SEC_CERT_DATE_INVALID
constexpr int kNomeCertificadoInvalido = 12038;  // ERROR_INTERNET_SEC_CERT_CN_INVALID
constexpr int kCertificadoClienteExigido = 12044;  // ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED
constexpr int kRaizNaoConfiavel = 12045;      // ERROR_INTERNET_INVALID_CA
constexpr int kRespostaInvalida = 12152;      // ERROR_HTTP_INVALID_SERVER_RESPONSE
constexpr int kCanalSeguro = 12157;           // ERROR_INTERNET_SECURITY_CHANNEL_ERROR
constexpr int kErrosCertificadoServidor = 12175;  // other errors in the server's certificate
constexpr int kSemChavePrivada = 12185;       // client certificate without private key
constexpr int kFalhaChavePrivada = 12186;     // private key of the client certificate unusable
}  // namespace erro_internet

// Only https addresses are posted to: the documents never travel in clear.
inline constexpr const char* kProtocolosPermitidos = "https";

// The message of a WinINet-style code ("" when there is none).
std::string MensagemErroInternet(int code);
// "Erro: " + code, then " - " + its message when it has one.
std::string TextoErroInternet(int code);

enum class TProxyModo {
  pmNenhum,   // direct connection, whatever the environment says
  pmSistema,  // the system's proxy configuration (http_proxy / https_proxy / no_proxy)
  pmNomeado   // the proxy given in TSSLHttpCurlRequest::Proxy
};

struct TSSLHttpCurlRequest {
  std::string URL;
  std::string Body;
  // Complete header lines "Name: value". A line "Name:" removes a header the
  // library would add. Content-Type, Accept and Expect are never added by the
  // library on its own.
  std::vector<std::string> Headers;
  std::string UserAgent;

  TProxyModo ProxyModo = TProxyModo::pmNenhum;
  std::string Proxy;  // host, optionally ":" + port (port 80 when absent)
  std::string ProxyUser, ProxyPass;

  int ConnectTimeoutMs = 0;   // TCP + TLS set-up; 0: the library's default
  int TransferTimeoutMs = 0;  // longest pause in sending or receiving; 0: none
  int TotalTimeoutMs = 0;     // the whole call, connect to last answer byte; 0: none

  // Largest answer body taken; a longer one ends the call with
  // kRespostaInvalida and TamanhoExcedido. 0: no limit.
  int64_t MaxAnswerBytes = 0;

  // TLS 1.2 or later; with SomenteTLS12 exactly TLS 1.2.
  bool SomenteTLS12 = false;

  // Client certificate handed to TLS from memory (borrowed; referenced for
  // the duration of the call). Null: no client certificate.
  X509* ClientCert = nullptr;
  EVP_PKEY* ClientKey = nullptr;

  // Extra trusted roots (PEM bundle) added to the system store, e.g. the
  // ICP-Brasil chain. Empty: the system store alone.
  std::string ArquivoCAs;
};

struct TSSLHttpCurlAnswer {
  bool Received = false;  // a complete answer was read
  bool Conectado = false;      // the connection (and TLS) was set up
  bool PedidoEnviado = false;  // the whole request went out
  int Status = 0;         // HTTP status of the answer (0 when none arrived)
  std::string Reason;     // reason phrase of the status line
  std::string ContentType;
  std::string Body;
  int ErrorCode = 0;      // WinINet-style code; 0 when the transfer worked
  std::string ErrorDetail;  // the library's own words, for the codes without a text
  bool TamanhoExcedido = false;  // the answer passed MaxAnswerBytes (ErrorDetail says so)
};

class TSSLHttpCurlCore {
public:
  TSSLHttpCurlCore();
  ~TSSLHttpCurlCore();
  TSSLHttpCurlCore(const TSSLHttpCurlCore&) = delete;
  TSSLHttpCurlCore& operator=(const TSSLHttpCurlCore&) = delete;

  // Posts the body and waits for the answer. Never raises for transfer errors.
  TSSLHttpCurlAnswer Post(const TSSLHttpCurlRequest& request);

  // Safe from any thread: cuts the call in progress short (it ends with
  // kOperacaoCancelada). Does nothing when no call runs.
  void Abort();
  // Safe from any thread: like Abort, and in force for the rest of this
  // engine's life: every later call ends with kOperacaoCancelada before
  // anything is sent.
  void Cancel();

private:
  std::mutex mutex_;
  void* multi_ = nullptr;  // CURLM* of the call in progress, under mutex_
  std::atomic<bool> abort_{false};
  std::atomic<bool> cancelled_{false};
};

// Parts of a URL as the transports need them.
struct TUrlPartes {
  std::string Protocolo;  // "https"
  std::string Host;       // as written (IPv6 literals in brackets)
  std::string Porta;      // as written; empty when absent
  std::string Caminho;    // path with query, "/" at least
  bool Valida = false;
};
TUrlPartes DividirUrl(std::string_view url);
// The port the URL names, or the default of its scheme (443 for https, else 80).
int PortaEfetiva(const TUrlPartes& partes);

// "OpenSSL 3.0.x ..." of the TLS library in use.
std::string VersaoBibliotecaTLS();

}  // namespace dfe
