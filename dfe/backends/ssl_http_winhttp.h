#pragma once
// TDFeHttpWinHttp (SSLHttpLib = httpWinINet or httpWinHttp): the transport
// that posts through one of the request-response classes of win_req_resp.h,
// chosen by the owner's SSLHttpLib when the transport is created.
#include <memory>
#include <string>

#include "dfe/backends/win_req_resp.h"
#include "dfe/dfe_ssl_classes.h"

namespace dfe {

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
public:
  explicit TDFeHttpWinHttp(TDFeSSL* ADFeSSL);
  ~TDFeHttpWinHttp() override;

  const char* ClassName() const override { return "TDFeHttpWinHttp"; }
  std::unique_ptr<TDFeSSLHttpClass> CriarNovaInstancia(TDFeSSL* ADFeSSL) const override;

  int32_t HTTPResultCode() const override { return req_->HTTPResultCode; }
  int32_t InternalErrorCode() const override { return req_->InternalErrorCode; }
  void ConfigurarHTTP(const std::string& URL, const std::string& SoapAction,
                      const std::string& MimeType) override;
  std::string Enviar(const std::string& ConteudoXML, const std::string& URL,
                     const std::string& SoapAction, const std::string& MimeType) override;
  void Abortar() override { req_->Abortar(); }
  void Cancelar() override {
    FpCancelado = true;
    req_->Cancelar();
  }

  TVstWinReqResp& Requisicao() { return *req_; }

private:
  std::unique_ptr<TVstWinReqResp> req_;
};

}  // namespace dfe
