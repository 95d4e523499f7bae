/*
 * Holds the rules the HTTP transports share, mostly small functions over a request, an answer or a
 * split URL. The process-wide roots file is the one piece of shared state, reached under a mutex.
 * AjustarLimites and AjustarCertificadoCliente prepare a request before the send; the error
 * functions turn its outcome into text.
 */
#include "dfe/backends/ssl_http_comum.h"

#include <mutex>

#include "dfe/dfe_ssl.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/format.h"
#include "rtl/text.h"

namespace dfe {
namespace {

std::mutex& CAsMutex() {
  static std::mutex m;
  return m;
}
// Returns a reference to the shared string, so the caller must hold CAsMutex for as long as it
// uses it.
std::string& CAsArquivo() {
  static std::string arquivo;
  return arquivo;
}

}  // namespace

// The copy is made while the lock is held, so a concurrent change cannot affect the caller's
// string.
std::string ArquivoCAsHTTPS() {
  std::lock_guard lock(CAsMutex());
  return CAsArquivo();
}

void SetArquivoCAsHTTPS(std::string arquivo) {
  std::lock_guard lock(CAsMutex());
  CAsArquivo() = std::move(arquivo);
}

std::string ArquivoCAsDe(const TDFeSSL& ssl) {
  return ssl.ArquivoCAs.empty() ? ArquivoCAsHTTPS() : ssl.ArquivoCAs;
}

// Zero means no limit to the curl core, so negative values are brought to 0: a timeOut of -1 sets
// no deadline, and 30000 sets all three to 30 seconds.
void AjustarLimites(TSSLHttpCurlRequest& req, int32_t timeOut, int64_t tamanhoMaximo) {
  const int prazo = timeOut > 0 ? timeOut : 0;
  req.ConnectTimeoutMs = prazo;
  req.TransferTimeoutMs = prazo;
  req.TotalTimeoutMs = prazo;
  req.MaxAnswerBytes = tamanhoMaximo > 0 ? tamanhoMaximo : 0;
}

std::string TextoErroEnvio(int32_t internalErrorCode, int32_t httpResultCode,
                           const std::string& URL, const std::string& mensagem) {
  return rtl::Format("Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s",
                     {internalErrorCode, httpResultCode, URL}) +
         "\r\n" + mensagem;
}

void RaiseErroEnvio(int32_t internalErrorCode, int32_t httpResultCode, const std::string& URL,
                    const std::string& mensagem) {
  throw foundation::EVstDFeException(
      TextoErroEnvio(internalErrorCode, httpResultCode, URL, mensagem));
}

std::string TextoErroResposta(const TSSLHttpCurlAnswer& answer) {
  std::string texto = TextoErroInternet(answer.ErrorCode);
  if ((MensagemErroInternet(answer.ErrorCode).empty() || answer.TamanhoExcedido) &&
      !answer.ErrorDetail.empty())
    texto += " - " + answer.ErrorDetail;
  return texto;
}

std::string CabecalhoHost(const TUrlPartes& url, bool comPorta) {
  std::string host = "Host: " + url.Host;
  if (comPorta && !url.Porta.empty()) {
    const int padrao = rtl::SameText(url.Protocolo, "https") ? 443 : 80;
    if (PortaEfetiva(url) != padrao) host += ":" + url.Porta;
  }
  return host;
}

bool MimeTypeTemCharset(std::string_view mimeType) {
  size_t semi = mimeType.find(';');
  if (semi == std::string_view::npos) return false;
  return rtl::ContainsText(mimeType.substr(semi + 1), "charset=");
}

std::string TipoDeMidia(std::string_view contentType) {
  return rtl::Trim(contentType.substr(0, contentType.find(';')));
}

// somenteTLS12 is written even when the result is false.
bool FaixaTLS(TSSLType tipo, bool& somenteTLS12) {
  somenteTLS12 = tipo == LT_TLSv1_2;
  return tipo != LT_SSLv2 && tipo != LT_SSLv3;
}

std::string TextoTLSNaoSuportado(TSSLType tipo) {
  return rtl::Format("%s, não suporta %s",
                     {VersaoBibliotecaTLS(), std::string(GetEnumName(tipo))});
}

void AjustarCertificadoCliente(TDFeSSL& ssl, TSSLHttpCurlRequest& req) {
  // Cleared first, so a request object used again does not keep an earlier certificate.
  req.ClientCert = nullptr;
  req.ClientKey = nullptr;
  if (!ssl.UseCertificateHTTP) return;
  // The certificate is asked for before the key because that call loads it when needed. The
  // request does not own either pointer; Post takes its own references.
  req.ClientCert = ssl.ContextoCertificado();
  req.ClientKey = ssl.ChavePrivadaCertificado();
}

}  // namespace dfe
