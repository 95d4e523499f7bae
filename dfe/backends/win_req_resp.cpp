/*
 * Posts one SOAP request through the shared HTTPS engine and reports failures in the wording of
 * the chosen Windows library style. The base class keeps the request settings, error state and
 * header lines; the library class runs the exchange, and its two subclasses supply the agent, the
 * TLS and empty-answer rules and the error texts. Error codes and detail must be recorded before a
 * failure text is built, because those texts read them back from the object.
 */
#include "dfe/backends/win_req_resp.h"

#include "dfe/backends/ssl_http_comum.h"
#include "rtl/text.h"

namespace dfe {

// The stored detail belongs to the last recorded error only, so it is added just when code is that
// error; asking about another code gives the plain text.
std::string TVstWinReqResp::TextoDoErro(int32_t code) const {
  std::string texto = TextoErroInternet(code);
  // Codes without a text of their own get the library's words, as the
  // system's message table would give them.
  if ((MensagemErroInternet(code).empty() || detalheSempre_) && code != 0 &&
      code == InternalErrorCode && !detalhe_.empty())
    texto += " - " + detalhe_;
  return texto;
}

// A null answer resets all the error state, which Execute does first so that no detail from an
// earlier request clings to a new error.
void TVstWinReqResp::RegistrarErro(const TSSLHttpCurlAnswer* resposta) {
  InternalErrorCode = resposta ? resposta->ErrorCode : 0;
  HTTPResultCode = 0;
  detalhe_ = resposta ? resposta->ErrorDetail : std::string();
  detalheSempre_ = resposta && resposta->TamanhoExcedido;
  if (resposta && resposta->Status != 0) HTTPResultCode = resposta->Status;
}

void TVstWinReqResp::Execute(std::string&) {
  throw EVstWinReqResp(std::string("Metodo \"Execute\" não implementado em ") + ClassName());
}

// DataMsg stays in Dados afterwards, so a later one-argument Execute posts it again.
void TVstWinReqResp::Execute(const std::string& DataMsg, std::string& Resp) {
  Dados = DataMsg;
  Execute(Resp);
}

// With MimeType "text/xml" and Charset "utf-8" the second line is "Content-Type: text/xml;
// charset=utf-8".
std::vector<std::string> TVstWinReqResp::MontarCabecalhos(const TUrlPartes& url) const {
  std::vector<std::string> linhas;
  linhas.push_back(CabecalhoHost(url, true));
  // A MIME type that already names its charset keeps it alone.
  linhas.push_back("Content-Type: " + MimeType +
                   (MimeTypeTemCharset(MimeType) ? std::string() : "; charset=" + Charset));
  linhas.push_back("Accept-Charset: " + Charset);
  if (!SoapAction.empty()) linhas.push_back("SOAPAction: \"" + SoapAction + "\"");
  return linhas;
}

// ---------------------------------------------------------------------------

TVstWinReqRespBiblioteca::~TVstWinReqRespBiblioteca() = default;

// The flag goes up before the engine is interrupted, so Execute finds it set when Post returns
// because of this call.
void TVstWinReqRespBiblioteca::Abortar() {
  abortado_ = true;
  core_.Abort();
}

void TVstWinReqRespBiblioteca::Cancelar() {
  cancelado_ = true;
  core_.Cancel();
}

void TVstWinReqRespBiblioteca::Execute(std::string& Resp) {
  // Only the abort flag is lowered; cancelado_ stays set, which makes a cancellation permanent.
  abortado_ = false;
  RegistrarErro(nullptr);
  const TUrlPartes url = DividirUrl(URL);
  const bool https = rtl::UpperCase(url.Protocolo) == "HTTPS";
  const bool comCertificado = https && ContextoCertificado != nullptr;

  TSSLHttpCurlRequest req;
  req.URL = URL;
  req.UserAgent = Agente();
  if (!ProxyHost.empty()) {
    req.ProxyModo = TProxyModo::pmNomeado;
    req.Proxy = ProxyHost;
    // Host "proxy" with port "8080" gives "proxy:8080"; an empty port or "0" leaves the host
    // alone.
    if (!ProxyPort.empty() && ProxyPort != "0") req.Proxy += ":" + ProxyPort;
  } else {
    req.ProxyModo = TProxyModo::pmSistema;  // the system's proxy configuration
  }
  AjustarLimites(req, TimeOut, TamanhoMaximoResposta);
  if (https && AjustaProtocolos()) {
    bool somenteTLS12 = false;
    if (!FaixaTLS(SSLType, somenteTLS12)) throw EVstWinReqResp(TextoTLSNaoSuportado(SSLType));
    req.SomenteTLS12 = somenteTLS12;
  }

  // InternalErrorCode is set before each throw here because TextoFalha may quote it.
  if (!url.Valida || !(https || rtl::UpperCase(url.Protocolo) == "HTTP")) {
    InternalErrorCode = url.Valida ? erro_internet::kProtocoloDesconhecido
                                   : erro_internet::kUrlInvalida;
    throw EVstWinReqResp(TextoFalha(TEtapa::Conectar));
  }
  // A certificate is used on HTTPS only; over plain HTTP it is ignored, and a missing key is no
  // error.
  if (comCertificado) {
    if (!ChavePrivada) {
      InternalErrorCode = erro_internet::kSemChavePrivada;
      throw EVstWinReqResp(TextoFalha(TEtapa::Certificado));
    }
    req.ClientCert = ContextoCertificado;
    req.ClientKey = ChavePrivada;
  }
  if (!rtl::Trim(ProxyUser).empty()) {
    req.ProxyUser = ProxyUser;
    if (!rtl::Trim(ProxyPass).empty()) req.ProxyPass = ProxyPass;
  }
  req.Headers = MontarCabecalhos(url);
  req.Body = Dados;
  req.ArquivoCAs = ArquivoCAs.empty() ? ArquivoCAsHTTPS() : ArquivoCAs;

  // From here on a failure leaves Resp empty; the earlier throws leave the caller's text
  // untouched.
  Resp.clear();
  TSSLHttpCurlAnswer resposta = core_.Post(req);
  // Tested before the answer is looked at, so an abort wins even over a completed transfer.
  if (abortado_ || cancelado_) {
    InternalErrorCode = erro_internet::kOperacaoCancelada;
    HTTPResultCode = 0;
    throw EVstWinReqResp("Conexão foi abortada");
  }
  RegistrarErro(&resposta);
  // A transfer cut off half-way is a failure, never a short answer.
  if (resposta.ErrorCode != 0) throw EVstWinReqResp(TextoFalhaEnvio(resposta));
  Resp = std::move(resposta.Body);
  // The HTTP status is not tested: a 500 with a body returns normally, and the caller must read
  // HTTPResultCode.
  if (Resp.empty() && !AceitaRespostaVazia())
    throw EVstWinReqResp("Erro: Requisição não enviada.\r\n" + TextoDoErro(InternalErrorCode));
}

// ---------------------------------------------------------------------------

std::string TVstWinINetReqResp::TextoFalha(TEtapa etapa) const {
  switch (etapa) {
    case TEtapa::Conectar: return "Erro: Internet Connect or Host";
    case TEtapa::Certificado: return "Erro: Problema ao inserir o certificado";
  }
  return {};
}

std::string TVstWinINetReqResp::TextoFalhaEnvio(const TSSLHttpCurlAnswer&) const {
  return "Erro: Requisição não enviada.\r\n" + TextoDoErro(InternalErrorCode);
}

std::string TVstWinHTTPReqResp::TextoFalha(TEtapa etapa) const {
  switch (etapa) {
    case TEtapa::Conectar: return "Falha ao conectar no Host. Erro:" + TextoDoErro(InternalErrorCode);
    case TEtapa::Certificado:
      return "Falha ajustando WINHTTP_OPTION_CLIENT_CERT_CONTEXT. Erro:" +
             TextoDoErro(InternalErrorCode);
  }
  return {};
}

// The tests follow the order of an exchange, so the first stage not reached names the failure:
// connected, request sent and status 200, then cut off, gives "Falha Lendo dados".
std::string TVstWinHTTPReqResp::TextoFalhaEnvio(const TSSLHttpCurlAnswer& resposta) const {
  const std::string texto = TextoDoErro(InternalErrorCode);
  if (!resposta.Conectado) return "Falha no Envio da Requisição.\r\n" + texto;
  if (!resposta.PedidoEnviado) return "Falha Enviando Dados. Erro:" + texto;
  if (resposta.Status == 0) return "Falha Recebendo Dados. Erro:" + texto;
  return "Falha Lendo dados. Erro:" + texto;
}

}  // namespace dfe
