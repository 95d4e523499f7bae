#pragma once
// What the transport kinds share besides the engine: the trusted-roots
// setting, the one failed-send text, the Host and Content-Type rules, and the
// client certificate taken from the façade.
#include <cstdint>
#include <string>
#include <string_view>

#include "dfe/backends/ssl_http_curl_core.h"
#include "dfe/dfe_ssl_types.h"

namespace dfe {

class TDFeSSL;

// PEM bundle of the roots the authorities' servers chain to (the ICP-Brasil
// roots), trusted on top of the system's store by every HTTPS transport of the
// process. Empty (the default): the system's store alone. The server
// certificate and host name are verified in every case.
std::string ArquivoCAsHTTPS();
void SetArquivoCAsHTTPS(std::string arquivo);
// The bundle a send of this façade trusts: its own ArquivoCAs setting, or
// the process-wide one when that is empty.
std::string ArquivoCAsDe(const TDFeSSL& ssl);

// The bounds every kind applies: TimeOut (milliseconds, when positive) limits
// the connection set-up, each pause and the whole call, so no send holds the
// send lock past it; the answer body is capped at tamanhoMaximo bytes.
void AjustarLimites(TSSLHttpCurlRequest& req, int32_t timeOut, int64_t tamanhoMaximo);

// "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s", a line break and the
// underlying message: the text every transport gives a failed send.
std::string TextoErroEnvio(int32_t internalErrorCode, int32_t httpResultCode,
                           const std::string& URL, const std::string& mensagem);
[[noreturn]] void RaiseErroEnvio(int32_t internalErrorCode, int32_t httpResultCode,
                                 const std::string& URL, const std::string& mensagem);

// TextoErroInternet, followed by the library's own words when the code has no
// text of its own or the answer passed the size limit.
std::string TextoErroResposta(const TSSLHttpCurlAnswer& answer);

// "Host: " + host, with ":" + port when the URL names a port that is not the
// scheme's default (ComPorta), or never (socket-library rule).
std::string CabecalhoHost(const TUrlPartes& url, bool comPorta);

// Whether a MIME type already names a charset ("text/xml; charset=utf-8").
bool MimeTypeTemCharset(std::string_view mimeType);
// The media type without parameters, trimmed ("text/html; charset=x" -> "text/html").
std::string TipoDeMidia(std::string_view contentType);

// The TLS range a TSSLType allows: TLS 1.2 or later, exactly 1.2 for
// LT_TLSv1_2. False for the settings no transport accepts (SSL 2 and 3).
bool FaixaTLS(TSSLType tipo, bool& somenteTLS12);
// "%s, não suporta %s" with the TLS library's version and the value name.
std::string TextoTLSNaoSuportado(TSSLType tipo);

// Fills the client certificate of a request from the façade (loading it when
// needed) when UseCertificateHTTP is set; clears it otherwise.
void AjustarCertificadoCliente(TDFeSSL& ssl, TSSLHttpCurlRequest& req);

}  // namespace dfe
