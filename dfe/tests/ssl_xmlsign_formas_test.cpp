// The signature check on wrapped and disguised documents: a form that moves
// or repeats the signed element, or repeats its Id, is refused with its
// reason by each signer; a form that only adds comments, processing
// instructions, character references or CDATA keeps a valid signature.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dfe/dfe_ssl.h"
#include "formas_assinatura.h"
#include "ssl_xmlsign_test_util.h"

namespace {

using vst_test::FormaAssinada;

TEST(FormasAssinadas, EachSignerRefusesTheWrappedFormsAndKeepsTheDisguisedOnes) {
  auto assinador = vst_test::NovoAssinador();
  const std::vector<FormaAssinada> formas = vst_test::FormasDaNFe(vst_test::NFeAmostraAssinada(*assinador));
  struct Verificador {
    const char* nome;
    dfe::TSSLXmlSignLib xs;
    std::string prefixo;  // before the reason in the signer's text
  } verificadores[] = {
      {"libxml2", dfe::xsLibXml2, ""},
      {"MSXML", dfe::xsMsXml, "Erro ao verificar assinatura do arquivo: "},
  };
  for (const Verificador& v : verificadores) {
    dfe::TDFeSSL ssl;
    ssl.SetSSLCryptLib(dfe::cryOpenSSL);
    ssl.SetSSLXmlSignLib(v.xs);
    for (const FormaAssinada& f : formas) {
      SCOPED_TRACE(std::string(v.nome) + ": " + f.nome);
      ASSERT_FALSE(f.xml.empty());
      std::string msg;
      EXPECT_EQ(ssl.SSLXmlSignClass().ValidarAssinatura(f.xml, msg, "infNFe"), f.valida) << msg;
      EXPECT_EQ(msg, f.valida ? std::string() : v.prefixo + f.motivo);
    }
  }
}

TEST(FormasAssinadas, ReferenceToNothingOrToAnotherNameIsRefused) {
  auto assinador = vst_test::NovoAssinador();
  const std::string assinada = vst_test::NFeAmostraAssinada(*assinador);
  dfe::TDFeSSL ssl;
  ssl.SetSSLCryptLib(dfe::cryOpenSSL);
  ssl.SetSSLXmlSignLib(dfe::xsLibXml2);
  std::string msg;
  const std::string semAlvo =
      vst_test::Trocar(assinada, std::string("URI=\"#") + vst_test::kIdAssinado, "URI=\"#NFeOutra");
  EXPECT_FALSE(ssl.SSLXmlSignClass().ValidarAssinatura(semAlvo, msg, "infNFe"));
  EXPECT_EQ(msg, "Elemento referenciado pela assinatura não encontrado: \"#NFeOutra\"");
  // The Id the reference names moved to another element than the one checked.
  const std::string outroElemento = vst_test::Trocar(
      vst_test::Trocar(assinada, std::string("Id=\"") + vst_test::kIdAssinado, "Id=\"NFeX"), "<ide>",
      std::string("<ide Id=\"") + vst_test::kIdAssinado + "\">");
  EXPECT_FALSE(ssl.SSLXmlSignClass().ValidarAssinatura(outroElemento, msg, "infNFe"));
  EXPECT_EQ(msg, "O elemento referenciado pela assinatura (\"ide\") não é \"infNFe\"");
  EXPECT_TRUE(ssl.SSLXmlSignClass().ValidarAssinatura(assinada, msg, "NFe:infNFe")) << msg;
}

}  // namespace
