#pragma once
// Helpers of the signer tests: a TDFeSSL with the test e-CNPJ certificate
// and the libxml2 signer, the xmlsec1 and xmllint commands as oracles, and
// small text edits of signed documents.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "dfe/dfe_ssl.h"
#include "ssl_test_util.h"
#include "test_certs.h"

namespace vst_test {

inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kNsMDFe = "http://www.portalfiscal.inf.br/mdfe";
// A moment inside the validity of the test certificates, so xmlsec1 never
// looks at the real clock.
inline constexpr const char* kMomentoVerificacao = "2025-06-01 12:00:00";

inline std::unique_ptr<dfe::TDFeSSL> NovoAssinador(const std::string& certificado = "ecnpj") {
  auto ssl = std::make_unique<dfe::TDFeSSL>();
  ssl->SetSSLCryptLib(dfe::cryOpenSSL);
  ssl->SetSSLXmlSignLib(dfe::xsLibXml2);
  ssl->SetArquivoPFX(TestCerts::Get().Pfx(certificado));
  ssl->SetSenha(kSenhaCertificados);
  return ssl;
}

inline std::string LerArquivo(const std::string& caminho) { return TestCerts::ReadFile(caminho); }

// A file of the signer tests' own data (dfe/tests/data/xmlsign).
inline std::string Dados(const std::string& arquivo) {
  return LerArquivo(std::string(VST_SOURCE_DIR) + "/dfe/tests/data/xmlsign/" + arquivo);
}

inline void GravarArquivo(const std::string& caminho, const std::string& conteudo) {
  std::ofstream f(caminho, std::ios::binary);
  f << conteudo;
}

// Exit status of a command run by the shell (arguments are test paths).
inline int Status(const std::string& cmd) {
  const int r = std::system((cmd + " >/dev/null 2>&1").c_str());
  return (r != -1 && WIFEXITED(r)) ? WEXITSTATUS(r) : -1;
}

// Whether xmlsec1 accepts the signature of the element, with the test CA
// as the only trusted root.
inline bool XmlsecVerifica(const TempDir& dir, const std::string& xml, const std::string& ns,
                           const std::string& elemento) {
  const std::string arquivo = dir / "verificar.xml";
  GravarArquivo(arquivo, xml);
  return Status("xmlsec1 --verify --trusted-pem '" + TestCerts::Get().Pem("ca") +
                "' --verification-gmt-time '" + kMomentoVerificacao + "' --id-attr:Id '" + ns +
                ":" + elemento + "' '" + arquivo + "'") == 0;
}

// The document that xmlsec1 signs from a template, or "" when it fails.
inline std::string XmlsecAssina(const TempDir& dir, const std::string& modelo,
                                const std::string& ns, const std::string& elemento,
                                const std::string& certificado = "ecnpj") {
  const std::string entrada = dir / "modelo.xml";
  const std::string saida = dir / "assinado-xmlsec.xml";
  GravarArquivo(entrada, modelo);
  const auto& c = TestCerts::Get();
  if (Status("xmlsec1 --sign --privkey-pem '" + c.Key(certificado) + "," + c.Pem(certificado) +
             "' --id-attr:Id '" + ns + ":" + elemento + "' --output '" + saida + "' '" + entrada +
             "'") != 0)
    return {};
  return LerArquivo(saida);
}

// Whether xmllint accepts the document against the schema.
inline bool XmllintValida(const TempDir& dir, const std::string& xml, const std::string& schema) {
  const std::string arquivo = dir / "validar.xml";
  GravarArquivo(arquivo, xml);
  return Status("xmllint --noout --nonet --schema '" + schema + "' '" + arquivo + "'") == 0;
}

// Content of the first <tag>…</tag>, blanks and line breaks removed.
inline std::string Conteudo(const std::string& xml, const std::string& tag) {
  const size_t i = xml.find("<" + tag + ">");
  if (i == std::string::npos) return {};
  const size_t inicio = i + tag.size() + 2;
  const size_t fim = xml.find("</" + tag + ">", inicio);
  if (fim == std::string::npos) return {};
  std::string s = xml.substr(inicio, fim - inicio);
  std::erase_if(s, [](char ch) { return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t'; });
  return s;
}

// The text with the first occurrence of `de` replaced by `para` ("" when absent).
inline std::string Trocar(const std::string& xml, const std::string& de, const std::string& para) {
  const size_t p = xml.find(de);
  if (p == std::string::npos) return {};
  std::string r = xml;
  r.replace(p, de.size(), para);
  return r;
}

inline size_t Ocorrencias(const std::string& xml, const std::string& trecho) {
  size_t n = 0;
  for (size_t p = xml.find(trecho); p != std::string::npos; p = xml.find(trecho, p + 1)) ++n;
  return n;
}

}  // namespace vst_test
