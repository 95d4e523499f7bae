/*
 * Posts an XML document over HTTPS through the shared curl engine, with settings taken from the
 * owning TDFeSSL. Each send rebuilds the request from those settings, hands it to the engine,
 * records status and error, then returns the body or raises. A mutex held for the whole send keeps
 * concurrent sends on one instance from mixing their request and result fields.
 */
#include "dfe/backends/ssl_http_openssl.h"

#include "dfe/backends/ssl_http_comum.h"
#include "dfe/dfe_ssl.h"
#include "foundation/vst_dfe_exception.h"

namespace dfe {

namespace {
constexpr const char* kAgente = "Synapse OpenSSL Vestrel/1.0";
}

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL* ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {}

TDFeHttpOpenSSL::~TDFeHttpOpenSSL() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpOpenSSL::CriarNovaInstancia(TDFeSSL* ADFeSSL) const {
  return std::make_unique<TDFeHttpOpenSSL>(ADFeSSL);
}

void TDFeHttpOpenSSL::ConfigurarHTTP(const std::string& URL, const std::string& SoapAction,
                                     const std::string& MimeType) {
  TDFeSSL& ssl = *FpDFeSSL;
  request_ = TSSLHttpCurlRequest();  // headers never accumulate between sends

  AjustarCertificadoCliente(ssl, request_);

  bool somenteTLS12 = false;
  // Raised before anything is posted, so an unsupported TLS choice never reaches the network.
  if (!FaixaTLS(ssl.SSLType, somenteTLS12) || ssl.SSLType == LT_SSHv2)
    throw foundation::EVstDFeException(TextoTLSNaoSuportado(ssl.SSLType));
  request_.SomenteTLS12 = somenteTLS12;

  AjustarLimites(request_, ssl.TimeOut, ssl.TamanhoMaximoResposta);

  if (!ssl.ProxyHost.empty()) {
    request_.ProxyModo = TProxyModo::pmNomeado;
    // Host "proxy" with port "3128" gives "proxy:3128"; without a port the engine falls back to
    // 80.
    request_.Proxy = ssl.ProxyPort.empty() ? ssl.ProxyHost : ssl.ProxyHost + ":" + ssl.ProxyPort;
  } else {
    request_.ProxyModo = TProxyModo::pmNenhum;
  }
  request_.ProxyUser = ssl.ProxyUser;
  request_.ProxyPass = ssl.ProxyPass;

  request_.UserAgent = kAgente;
  request_.URL = URL;
  TUrlPartes partes = DividirUrl(URL);
  if (partes.Valida) request_.Headers.push_back(CabecalhoHost(partes, false));
  request_.Headers.push_back("Content-Type: " + MimeType);
  if (!SoapAction.empty()) request_.Headers.push_back("SOAPAction: \"" + SoapAction + "\"");
}

std::string TDFeHttpOpenSSL::Enviar(const std::string& ConteudoXML, const std::string& URL,
                                    const std::string& SoapAction, const std::string& MimeType) {
  std::lock_guard lock(mutex_);
  ConfigurarHTTP(URL, SoapAction, MimeType);
  request_.Body = ConteudoXML;
  request_.ArquivoCAs = ArquivoCAsDe(*FpDFeSSL);
  TSSLHttpCurlAnswer answer = core_.Post(request_);
  request_.Body.clear();

  // Stored before the check below, so the outcome stays recorded even when the send raises.
  resultCode_ = answer.Status;
  lastError_ = answer.ErrorCode;
  lastErrorText_ = answer.ErrorCode != 0 ? TextoErroResposta(answer) : std::string();
  // Only 200 to 202 pass: a complete 500 answer fails here although its ErrorCode is 0.
  if (!answer.Received || answer.Status < 200 || answer.Status > 202)
    RaiseErroEnvio(lastError_, resultCode_, URL, lastErrorText_);
  return answer.Body;
}

}  // namespace dfe
