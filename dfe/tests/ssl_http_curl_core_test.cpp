// Rules the transports share: the WinINet-style error texts, the Host header,
// the charset of the Content-Type.
#include <gtest/gtest.h>

#include "dfe/backends/ssl_http_comum.h"
#include "dfe/backends/ssl_http_curl_core.h"
#include "dfe/backends/win_req_resp.h"

namespace dfe {
namespace {

// Checks the text and URL helpers with fixed inputs, without sending anything. Each case compares
// the exact result, so one changed accent or blank fails it. The host cases pass the parts from
// DividirUrl on to CabecalhoHost, so a parsing error shows there too.
TEST(TransportRulesTest, ErrorTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {12002, "Erro: 12002 - TimeOut de Requisição"},
      {12007, "Erro: 12007 - O nome do servidor não pode ser resolvido"},
      {12045, "Erro: 12045 - Certificado raiz não é confiável pelo provedor de confiança"},
      {12186, "Erro: 12186 - Falha ao obter a Chave Privada do Certificado para comunicação segura"},
      {12999, "Erro: 12999"},
      {0, "Erro: 0"},
  };
  TVstWinHTTPReqResp req;
  // A code without a text of its own, such as 12999 or 0, gives the number alone. The request
  // class must agree with the free function.
  for (const auto& c : cases) {
    EXPECT_EQ(TextoErroInternet(c.code), c.text);
    EXPECT_EQ(req.TextoDoErro(c.code), c.text);
  }
}

TEST(TransportRulesTest, HostHeader) {
  struct Case {
    const char* url;
    bool withPort;
    const char* host;
  } cases[] = {
      {"https://nfe.sefaz.rs.gov.br/ws/NfeStatusServico4.asmx", true, "Host: nfe.sefaz.rs.gov.br"},
      {"https://nfe.sefaz.rs.gov.br:443/ws", true, "Host: nfe.sefaz.rs.gov.br"},
      {"https://hom.sefaz.pe.gov.br:8443/ws", true, "Host: hom.sefaz.pe.gov.br:8443"},
      {"http://localhost:80/ws", true, "Host: localhost"},
      {"http://localhost:443/ws", true, "Host: localhost:443"},
      {"http://localhost:8080/ws", true, "Host: localhost:8080"},
      {"https://hom.sefaz.pe.gov.br:8443/ws", false, "Host: hom.sefaz.pe.gov.br"},
      {"https://[::1]:8443/ws", true, "Host: [::1]:8443"},
  };
  // The port appears only when asked for and not the scheme's default: 443 is dropped for https
  // but kept for http.
  for (const auto& c : cases) EXPECT_EQ(CabecalhoHost(DividirUrl(c.url), c.withPort), c.host) << c.url;

  TUrlPartes p = DividirUrl("https://h.gov.br:8443/ws/a.asmx?wsdl");
  EXPECT_TRUE(p.Valida);
  EXPECT_EQ(p.Caminho, "/ws/a.asmx?wsdl");
  EXPECT_EQ(PortaEfetiva(p), 8443);
  // Without a port in the URL, the scheme supplies it.
  EXPECT_EQ(PortaEfetiva(DividirUrl("https://h.gov.br/ws")), 443);
  EXPECT_FALSE(DividirUrl("não é uma url").Valida);
}

TEST(TransportRulesTest, CharsetAlreadyNamed) {
  EXPECT_TRUE(MimeTypeTemCharset("application/soap+xml; charset=utf-8"));
  EXPECT_TRUE(MimeTypeTemCharset("text/xml;Charset=\"UTF-8\""));
  EXPECT_FALSE(MimeTypeTemCharset("application/soap+xml"));
  // A parameter other than charset must not count as one.
  EXPECT_FALSE(MimeTypeTemCharset("application/soap+xml; action=\"x\""));
  // Blanks and parameters are cut off, but the letter case stays.
  EXPECT_EQ(TipoDeMidia(" Text/HTML ; charset=x"), "Text/HTML");
}

TEST(TransportRulesTest, FailedSendText) {
  // CRLF separates the parts and none follows the message.
  EXPECT_EQ(TextoErroEnvio(12002, 0, "https://h/ws", "Erro: 12002 - TimeOut de Requisição"),
            "Erro Interno: 12002\r\nErro HTTP: 0\r\nURL: https://h/ws\r\n"
            "Erro: 12002 - TimeOut de Requisição");
}

}  // namespace
}  // namespace dfe
