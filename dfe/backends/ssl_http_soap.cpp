/*
 * Sends SOAP envelopes over HTTP for one owner, whose settings are copied into the request again
 * before each post. Enviar takes the current client, prepares it, lets the hook add certificate
 * and content type, posts, then judges the answer by error code, media type and status. The mutex
 * guards the client pointer and is not held during the post, so Abortar and Cancelar can act on a
 * running send.
 */
#include "dfe/backends/ssl_http_soap.h"

#include "dfe/backends/ssl_http_comum.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/format.h"
#include "rtl/text.h"

namespace dfe {

namespace {
constexpr const char* kAgente = "Borland SOAP 1.2";
}

TDFeHttpIndy::TDFeHttpIndy(TDFeSSL* ADFeSSL)
    : TDFeSSLHttpClass(ADFeSSL), http_(std::make_shared<THTTPReqResp>()) {}

TDFeHttpIndy::~TDFeHttpIndy() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpIndy::CriarNovaInstancia(TDFeSSL* ADFeSSL) const {
  return std::make_unique<TDFeHttpIndy>(ADFeSSL);
}

std::shared_ptr<TDFeHttpIndy::THTTPReqResp> TDFeHttpIndy::Cliente() const {
  std::lock_guard lock(mutex_);
  return http_;
}

void TDFeHttpIndy::ConfigurarHTTP(const std::string& URL, const std::string& SoapAction,
                                  const std::string& MimeType) {
  Configurar(*Cliente(), URL, SoapAction, MimeType);
}

// Works on the client handed in, not on http_, so a swap by Abortar halfway cannot split one
// request over two clients.
void TDFeHttpIndy::Configurar(THTTPReqResp& http, const std::string& URL,
                              const std::string& SoapAction, const std::string& MimeType) {
  TSSLHttpCurlRequest& req = http.Request;
  TDFeSSL& ssl = *FpDFeSSL;

  // Without a proxy of its own the client follows the system's configuration.
  if (!ssl.ProxyHost.empty()) {
    req.ProxyModo = TProxyModo::pmNomeado;
    // Host "proxy" with port "8080" gives "proxy:8080"; an empty port leaves the host alone.
    req.Proxy = ssl.ProxyPort.empty() ? ssl.ProxyHost : ssl.ProxyHost + ":" + ssl.ProxyPort;
    req.ProxyUser = ssl.ProxyUser;
    req.ProxyPass = ssl.ProxyPass;
  } else {
    // Credentials of an earlier send are not kept: the hook sets the current ones.
    req.ProxyModo = TProxyModo::pmSistema;
    req.Proxy.clear();
    req.ProxyUser.clear();
    LimparSegredo(req.ProxyPass);
  }
  AjustarLimites(req, ssl.TimeOut, ssl.TamanhoMaximoResposta);
  mimeType_ = MimeType;
  req.UserAgent = kAgente;
  http.SoapAction = SoapAction;

  TUrlPartes partes = DividirUrl(URL);
  if (!partes.Valida || !(rtl::SameText(partes.Protocolo, "http") ||
                          rtl::SameText(partes.Protocolo, "https"))) {
    // A URL that splits well but has a scheme such as ftp gets the unknown-protocol code; one that
    // does not split gets the invalid-URL code.
    lastError_ = partes.Valida ? erro_internet::kProtocoloDesconhecido
                               : erro_internet::kUrlInvalida;
    throw foundation::EVstDFeException(TextoErroInternet(lastError_) + ": " + URL);
  }
  req.URL = URL;
  // The client is reused between sends, so without this the headers of earlier sends would pile
  // up.
  req.Headers.clear();
  req.Headers.push_back(CabecalhoHost(partes, true));
  if (!SoapAction.empty()) req.Headers.push_back("SOAPAction: \"" + SoapAction + "\"");
}

void TDFeHttpIndy::AntesDePostar(THTTPReqResp& http) {
  TDFeSSL& ssl = *FpDFeSSL;
  TSSLHttpCurlRequest& req = http.Request;
  if (ssl.UseCertificateHTTP) {
    AjustarCertificadoCliente(ssl, req);
    if (!req.ClientCert || !req.ClientKey) {
      lastError_ = req.ClientCert ? erro_internet::kSemChavePrivada : erro_internet::kErroInterno;
      throw foundation::EVstDFeException("Erro ao ajustar INTERNET_OPTION_CLIENT_CERT_CONTEXT: " +
                                         std::to_string(lastError_));
    }
  } else {
    // Drops what an earlier send left in the reused request, so switching UseCertificateHTTP off
    // takes effect on the next send.
    req.ClientCert = nullptr;
    req.ClientKey = nullptr;
  }
  // Proxy credentials apply even to the system's proxy.
  if (!rtl::Trim(ssl.ProxyUser).empty()) req.ProxyUser = ssl.ProxyUser;
  if (!rtl::Trim(ssl.ProxyPass).empty()) req.ProxyPass = ssl.ProxyPass;
  req.Headers.push_back("Content-Type: " + mimeType_);
}

std::string TDFeHttpIndy::Enviar(const std::string& ConteudoXML, const std::string& URL,
                                 const std::string& SoapAction, const std::string& MimeType) {
  // This shared reference keeps the client alive until the send ends, even when Abortar replaces
  // http_ meanwhile.
  std::shared_ptr<THTTPReqResp> http = Cliente();
  // Stands outside the try, so a refused URL reaches the caller with its own message, not through
  // RaiseErroEnvio.
  Configurar(*http, URL, SoapAction, MimeType);
  try {
    AntesDePostar(*http);
    http->Request.Body = ConteudoXML;
    http->Request.ArquivoCAs = ArquivoCAsDe(*FpDFeSSL);
    TSSLHttpCurlAnswer answer = http->Core.Post(http->Request);
    http->Request.Body.clear();
    lastError_ = answer.ErrorCode;
    if (answer.ErrorCode != 0) throw foundation::EVstDFeException(TextoErroResposta(answer));
    // The content type of this very answer: an HTML error page is refused
    // here and leaves no trace on the next send.
    const std::string midia = TipoDeMidia(answer.ContentType);
    // Tested before the status: an HTML page sent with status 500 is reported as a wrong content
    // type, not as HTTP 500.
    if (rtl::SameText(midia, "text/html") || rtl::SameText(midia, "text/plain"))
      throw foundation::EVstDFeException(rtl::Format(
          "Received content of invalid Content-Type setting: %s - SOAP expects \"text/xml\"",
          {answer.ContentType}));
    if (answer.Status < 200 || answer.Status > 299)
      throw foundation::EVstDFeException(
          rtl::Trim(rtl::Format("Resposta HTTP %d %s", {answer.Status, answer.Reason})));
    return answer.Body;
  } catch (const rtl::Exception& e) {
    http->Request.Body.clear();
    // Both codes are read after the failure. HTTPResultCode gives lastError_, not the HTTP status:
    // after an answered 500 it is 0, and the status stands only in the message.
    RaiseErroEnvio(InternalErrorCode(), HTTPResultCode(), URL, e.Message());
  }
}

void TDFeHttpIndy::Abortar() {
  std::shared_ptr<THTTPReqResp> antigo;
  {
    std::lock_guard lock(mutex_);
    antigo = std::move(http_);
    http_ = std::make_shared<THTTPReqResp>();
    if (FpCancelado) http_->Core.Cancel();
  }
  antigo->Core.Abort();
}

void TDFeHttpIndy::Cancelar() {
  std::shared_ptr<THTTPReqResp> atual;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock that Abortar also takes: either Abortar sees the flag and cancels its
    // fresh client, or this call comes later and picks up that fresh client itself.
    FpCancelado = true;
    atual = http_;
  }
  atual->Core.Cancel();
}

}  // namespace dfe
