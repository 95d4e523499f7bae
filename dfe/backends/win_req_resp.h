#pragma once
// The request-response classes that post a SOAP request the way the Windows
// HTTP libraries do: TVstWinINetReqResp (WinINet style) and
// TVstWinHTTPReqResp (WinHTTP style), over the one HTTPS engine. They keep
// the libraries' agents, header sets, error codes and texts.
#include <atomic>
#include <cstdint>
#include <string>

#include "dfe/backends/ssl_http_curl_core.h"
#include "dfe/dfe_ssl_types.h"
#include "rtl/exception.h"

namespace dfe {

RTL_DECLARE_EXCEPTION(EVstWinReqResp, rtl::Exception);

class TVstWinReqResp {
public:
  TVstWinReqResp() = default;
  virtual ~TVstWinReqResp() = default;
  TVstWinReqResp(const TVstWinReqResp&) = delete;
  TVstWinReqResp& operator=(const TVstWinReqResp&) = delete;

  virtual const char* ClassName() const { return "TVstWinReqResp"; }

  // Client certificate for HTTPS and its private key (borrowed from the
  // certificate back-end; both null: none).
  X509* ContextoCertificado = nullptr;
  EVP_PKEY* ChavePrivada = nullptr;
  std::string SoapAction;
  std::string MimeType = "application/soap+xml";
  std::string Charset = "utf-8";
  std::string Dados;
  std::string ProxyHost, ProxyPass, ProxyPort, ProxyUser;
  TSSLType SSLType = LT_all;  // WinHTTP style only
  int32_t TimeOut = 0;        // milliseconds; applied when positive
  int64_t TamanhoMaximoResposta = 0;  // bytes of the answer body; 0: no limit
  std::string ArquivoCAs;     // trusted roots added to the system's (PEM bundle)
  std::string URL;
  std::atomic<int32_t> InternalErrorCode{0};
  std::atomic<int32_t> HTTPResultCode{0};

  // "Erro: " + code, and " - " + its message when there is one.
  virtual std::string TextoDoErro(int32_t code) const;
  // InternalErrorCode from the answer's error, HTTPResultCode from its status.
  virtual void RegistrarErro(const TSSLHttpCurlAnswer* resposta);
  // Posts Dados; the answer body goes to Resp.
  virtual void Execute(std::string& Resp);
  void Execute(const std::string& DataMsg, std::string& Resp);
  virtual void Abortar() {}
  // Like Abortar, and in force for the rest of this object's life: every
  // later Execute fails as an aborted one, without sending anything.
  virtual void Cancelar() {}

protected:
  // The header lines every request carries: Host, Content-Type,
  // Accept-Charset and, when there is one, SOAPAction.
  std::vector<std::string> MontarCabecalhos(const TUrlPartes& url) const;

  std::string detalhe_;  // the library's words for the last error
  bool detalheSempre_ = false;  // shown even when the code has a text (size limit)
};

// What the two library classes share; they differ in agent, protocol choice,
// empty-answer rule and error texts.
class TVstWinReqRespBiblioteca : public TVstWinReqResp {
public:
  ~TVstWinReqRespBiblioteca() override;
  void Execute(std::string& Resp) override;
  using TVstWinReqResp::Execute;
  // Cuts the request in progress short; Execute then raises
  // "Conexão foi abortada". Safe from another thread.
  void Abortar() override;
  void Cancelar() override;

protected:
  enum class TEtapa { Conectar, Certificado };
  virtual const char* Agente() const = 0;
  virtual bool AjustaProtocolos() const = 0;
  virtual bool AceitaRespostaVazia() const = 0;
  virtual std::string TextoFalha(TEtapa etapa) const = 0;
  virtual std::string TextoFalhaEnvio(const TSSLHttpCurlAnswer& resposta) const = 0;

private:
  TSSLHttpCurlCore core_;
  std::atomic<bool> abortado_{false};
  std::atomic<bool> cancelado_{false};
};

class TVstWinINetReqResp : public TVstWinReqRespBiblioteca {
public:
  ~TVstWinINetReqResp() override { Abortar(); }
  const char* ClassName() const override { return "TVstWinINetReqResp"; }

protected:
  const char* Agente() const override { return "Borland SOAP 1.2"; }
  bool AjustaProtocolos() const override { return false; }
  bool AceitaRespostaVazia() const override { return false; }
  std::string TextoFalha(TEtapa etapa) const override;
  std::string TextoFalhaEnvio(const TSSLHttpCurlAnswer& resposta) const override;
};

class TVstWinHTTPReqResp : public TVstWinReqRespBiblioteca {
public:
  ~TVstWinHTTPReqResp() override { Abortar(); }
  const char* ClassName() const override { return "TVstWinHTTPReqResp"; }

protected:
  const char* Agente() const override { return "WinHTTP Vestrel/1.0"; }
  bool AjustaProtocolos() const override { return true; }
  bool AceitaRespostaVazia() const override { return true; }
  std::string TextoFalha(TEtapa etapa) const override;
  std::string TextoFalhaEnvio(const TSSLHttpCurlAnswer& resposta) const override;
};

}  // namespace dfe
