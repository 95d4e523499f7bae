#pragma once
// TDFeHttpOpenSSL (SSLHttpLib = httpOpenSSL): the socket-library HTTPS
// client with its OpenSSL TLS layer, presenting the loaded certificate as
// client certificate. Success is an answer with status 200, 201 or 202.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "dfe/backends/ssl_http_curl_core.h"
#include "dfe/dfe_ssl_classes.h"

namespace dfe {

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
public:
  explicit TDFeHttpOpenSSL(TDFeSSL* ADFeSSL);
  ~TDFeHttpOpenSSL() override;

  const char* ClassName() const override { return "TDFeHttpOpenSSL"; }
  std::unique_ptr<TDFeSSLHttpClass> CriarNovaInstancia(TDFeSSL* ADFeSSL) const override;

  int32_t HTTPResultCode() const override { return resultCode_; }     // HTTP status
  int32_t InternalErrorCode() const override { return lastError_; }  // socket's last error
  // Resets the request and prepares it from the owner's settings; raises
  // "%s, não suporta %s" for a protocol setting the TLS layer refuses.
  void ConfigurarHTTP(const std::string& URL, const std::string& SoapAction,
                      const std::string& MimeType) override;
  std::string Enviar(const std::string& ConteudoXML, const std::string& URL,
                     const std::string& SoapAction, const std::string& MimeType) override;
  // Closes the connection of a send in progress, which then fails.
  void Abortar() override { core_.Abort(); }
  void Cancelar() override {
    FpCancelado = true;
    core_.Cancel();
  }

private:
  std::mutex mutex_;  // one send at a time on this object
  TSSLHttpCurlRequest request_;
  TSSLHttpCurlCore core_;
  std::atomic<int32_t> resultCode_{0};
  std::atomic<int32_t> lastError_{0};
  std::string lastErrorText_;
};

}  // namespace dfe
