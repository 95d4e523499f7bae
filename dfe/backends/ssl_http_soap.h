#pragma once
// TDFeHttpIndy (SSLHttpLib = httpIndy): the transport of the SOAP HTTP
// client, posting the NF-e envelopes with the client certificate, the proxy
// credentials, the configured time-outs and the caller's content type.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "dfe/backends/ssl_http_curl_core.h"
#include "dfe/dfe_ssl_classes.h"

namespace dfe {

class TDFeHttpIndy : public TDFeSSLHttpClass {
public:
  explicit TDFeHttpIndy(TDFeSSL* ADFeSSL);
  ~TDFeHttpIndy() override;

  const char* ClassName() const override { return "TDFeHttpIndy"; }
  std::unique_ptr<TDFeSSLHttpClass> CriarNovaInstancia(TDFeSSL* ADFeSSL) const override;

  // The WinINet-style code of the last failure of this transport (0 after a
  // send that reached the server and was answered).
  int32_t HTTPResultCode() const override { return lastError_; }
  void ConfigurarHTTP(const std::string& URL, const std::string& SoapAction,
                      const std::string& MimeType) override;
  std::string Enviar(const std::string& ConteudoXML, const std::string& URL,
                     const std::string& SoapAction, const std::string& MimeType) override;
  // Cuts a send in progress short and puts a fresh client in place; the
  // running send finishes on the old one. On a cancelled transport the fresh
  // client is cancelled too.
  void Abortar() override;
  void Cancelar() override;

  // The SOAP HTTP client: the request being prepared and its engine.
  struct THTTPReqResp {
    TSSLHttpCurlRequest Request;
    std::string SoapAction;
    TSSLHttpCurlCore Core;
  };

private:
  std::shared_ptr<THTTPReqResp> Cliente() const;
  void Configurar(THTTPReqResp& http, const std::string& URL, const std::string& SoapAction,
                  const std::string& MimeType);
  // The hook run after the request is prepared and before it is sent.
  void AntesDePostar(THTTPReqResp& http);

  mutable std::mutex mutex_;
  std::shared_ptr<THTTPReqResp> http_;
  std::string mimeType_;
  std::atomic<int32_t> lastError_{0};
};

}  // namespace dfe
