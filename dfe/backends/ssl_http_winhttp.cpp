/*
 * Adapts the owner's settings to a request-response object, WinINet or WinHTTP in style, and posts
 * through it. That object lives as long as the transport, so Enviar refills it before each send
 * and reads the result codes back from it.
 */
#include "dfe/backends/ssl_http_winhttp.h"

#include "dfe/backends/ssl_http_comum.h"
#include "dfe/dfe_ssl.h"

namespace dfe {

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL* ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {
  // A null owner, or any library setting other than httpWinINet, gets the WinHTTP style.
  if (ADFeSSL && ADFeSSL->SSLHttpLib() == httpWinINet)
    req_ = std::make_unique<TVstWinINetReqResp>();
  else
    req_ = std::make_unique<TVstWinHTTPReqResp>();
}

TDFeHttpWinHttp::~TDFeHttpWinHttp() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpWinHttp::CriarNovaInstancia(TDFeSSL* ADFeSSL) const {
  return std::make_unique<TDFeHttpWinHttp>(ADFeSSL);
}

void TDFeHttpWinHttp::ConfigurarHTTP(const std::string& URL, const std::string& SoapAction,
                                     const std::string& MimeType) {
  TDFeSSL& ssl = *FpDFeSSL;
  if (ssl.UseCertificateHTTP) {
    req_->ContextoCertificado = ssl.ContextoCertificado();
    req_->ChavePrivada = ssl.ChavePrivadaCertificado();
  } else {
    // Cleared explicitly, since the request object would otherwise keep the certificate and key of
    // an earlier send.
    req_->ContextoCertificado = nullptr;
    req_->ChavePrivada = nullptr;
  }
  req_->SSLType = ssl.SSLType;
  req_->ProxyHost = ssl.ProxyHost;
  req_->ProxyPort = ssl.ProxyPort;
  req_->ProxyUser = ssl.ProxyUser;
  req_->ProxyPass = ssl.ProxyPass;
  req_->TimeOut = ssl.TimeOut;
  req_->TamanhoMaximoResposta = ssl.TamanhoMaximoResposta;
  req_->ArquivoCAs = ArquivoCAsDe(ssl);
  req_->URL = URL;
  req_->SoapAction = SoapAction;
  req_->MimeType = MimeType;
}

std::string TDFeHttpWinHttp::Enviar(const std::string& ConteudoXML, const std::string& URL,
                                    const std::string& SoapAction, const std::string& MimeType) {
  ConfigurarHTTP(URL, SoapAction, MimeType);
  std::string resposta;
  try {
    req_->Execute(ConteudoXML, resposta);
    req_->Dados.clear();
    const int32_t status = req_->HTTPResultCode;
    // Only 200 to 202 pass, so a 204 counts as a failure. The exception carries no text; the
    // status handed to RaiseErroEnvio tells what happened.
    if (status < 200 || status > 202) throw EVstWinReqResp("");
  } catch (const rtl::Exception& e) {
    req_->Dados.clear();
    RaiseErroEnvio(req_->InternalErrorCode, req_->HTTPResultCode, URL, e.Message());
  }
  return resposta;
}

}  // namespace dfe
