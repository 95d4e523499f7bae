// The certificate record's derived fields and the signature text routines
// of the signer base class.
#include <gtest/gtest.h>

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_classes.h"
#include "foundation/dfe_util.h"
#include "ssl_test_util.h"

namespace {

using vst_test::Msg;

// The name is the part of the CN before the colon and the document the part after it, which is
// kept if it is a valid CNPJ or CPF. In the row ending in 000100 the check digits are 00 where 81
// is right, so the name stays and the document is empty.
TEST(TDadosCertificado, SubjectGivesHolderNameAndDocument) {
  struct {
    const char* subject;
    const char* nome;
    const char* doc;
  } casos[] = {
      {"C=BR, O=ICP-Brasil, OU=RFB e-CNPJ A1, CN=EMPRESA TESTE LTDA:11222333000181",
       "EMPRESA TESTE LTDA", "11222333000181"},
      {"C=BR, O=ICP-Brasil, CN=FULANO DE TAL:52998224725", "FULANO DE TAL", "52998224725"},
      // no colon: the whole CN up to the first comma, no document
      {"CN=OUTRA EMPRESA SA, OU=RFB e-CNPJ A1, C=BR", "OUTRA EMPRESA SA", ""},
      // digits that are neither a CNPJ nor a CPF
      {"C=BR, CN=EMPRESA X:11222333000100", "EMPRESA X", ""},
      {"C=BR, O=Sem Nome Comum", "", ""},
  };
  // The subject is passed along as the failure text, to tell which row broke. A new record per row
  // keeps fields of one subject from showing up in the next.
  for (const auto& c : casos) {
    dfe::TDadosCertificado d;
    d.SetTextoTitular(c.subject);
    EXPECT_EQ(d.NomeTitular, c.nome) << c.subject;
    EXPECT_EQ(d.CNPJTitular, c.doc) << c.subject;
    EXPECT_EQ(d.TextoTitular(), c.subject);
  }

  dfe::TDadosCertificado d;
  d.SetTextoTitular("CN=A:11222333000181");
  // The name is changed by hand to make a second derivation visible: had the setter parsed the
  // same text again, the name would be A.
  d.NomeTitular = "mudado";
  d.SetTextoTitular("CN=A:11222333000181");  // the same text derives nothing
  EXPECT_EQ(d.NomeTitular, "mudado");
  d.Clear();
  EXPECT_EQ(d.TextoTitular(), "");
  EXPECT_EQ(d.CNPJTitular, "");
}

// The authority's name comes from the CN wherever it stands in the text. The tail "RFB v5" is cut
// off, blanks are trimmed, and an issuer without a CN gives an empty name.
TEST(TDadosCertificado, IssuerGivesAuthorityName) {
  struct {
    const char* issuer;
    const char* nome;
  } casos[] = {
      {"C=BR, O=ICP-Brasil, OU=Secretaria da Receita Federal do Brasil - RFB, CN=AC VESTREL TESTE RFB v5",
       "AC VESTREL TESTE"},
      {"CN=AC SIMPLES, O=ICP-Brasil", "AC SIMPLES"},
      {"C=BR, CN= AC FINAL ", "AC FINAL"},
      {"C=BR, O=ICP-Brasil", ""},
  };
  for (const auto& c : casos) {
    dfe::TDadosCertificado d;
    d.SetTextoEmissor(c.issuer);
    EXPECT_EQ(d.NomeEmissor, c.nome) << c.issuer;
  }
}

// Exposes the protected text routines of the signer base.
class TAssinanteTexto : public dfe::TDFeSSLXmlSignClass {
public:
  using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
  using TDFeSSLXmlSignClass::AjustarAssinatura;
  using TDFeSSLXmlSignClass::DigestDaAssinatura;
  using TDFeSSLXmlSignClass::InserirTemplateAssinatura;
};

TEST(TDFeSSLXmlSignClass, InserirTemplateAssinaturaPutsTheTemplateBeforeTheEndTag) {
  dfe::TDFeSSL ssl;
  // The digest is chosen on the façade and not passed to the call, so both expected templates must
  // carry SHA-256.
  ssl.SSLDgst = dfe::dgstSHA256;
  TAssinanteTexto s(&ssl);
  // The comment after the end tag is there to show that text beyond the signed element is dropped
  // from the result.
  const std::string xml = "<NFe><infNFe Id=\"NFe123\"><a/></infNFe></NFe><!--resto-->";
  EXPECT_EQ(s.InserirTemplateAssinatura(xml, true, "NFe"),
            "<NFe><infNFe Id=\"NFe123\"><a/></infNFe>" +
                foundation::GerarSignatureTemplate("NFe123", true, "", dfe::dgstSHA256) + "</NFe>");
  // Here the reference is read from the attribute named in the last argument, ref, in place of the
  // default Id, and the fourth argument is handed on to the signature element.
  EXPECT_EQ(s.InserirTemplateAssinatura("<ev><inf ref=\"E1\"/></ev>", false, "ev", " Id=\"S\"", "ref"),
            "<ev><inf ref=\"E1\"/>" +
                foundation::GerarSignatureTemplate("E1", false, " Id=\"S\"", dfe::dgstSHA256) + "</ev>");
  // The end tag is the insertion point, so a wrong element name raises an error instead of giving
  // back unsigned text.
  EXPECT_EQ(Msg([&] { s.InserirTemplateAssinatura(xml, true, "MDFe"); }),
            "Não encontrei final do elemento: </MDFe>");
}

TEST(TDFeSSLXmlSignClass, AjustarAssinaturaTidiesTheSignedText) {
  // The blank inside the value stands for the line breaks signers put into base64; each row that
  // uses it expects ABCD.
  const std::string sv = "<SignatureValue>AB CD</SignatureValue>";
  struct {
    std::string entrada, certificado, esperado;
  } casos[] = {
      // the certificate replaces the X509Data content; blanks go after the value
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>" + sv +
           "<KeyInfo> <X509Data><X509Certificate>OLD</X509Certificate></X509Data></KeyInfo></a>",
       "NOVO",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><SignatureValue>ABCD</SignatureValue>"
       "<KeyInfo><X509Data><X509Certificate>NOVO</X509Certificate></X509Data></KeyInfo></a>"},
      // no X509Data: it is built inside KeyInfo; another declaration is dropped
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>" + sv + "<KeyInfo></KeyInfo></a>", "C",
       "<a><SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data><X509Certificate>C"
       "</X509Certificate></X509Data></KeyInfo></a>"},
      // no certificate given: only the last certificate element stays
      {"<a>" + sv + "<KeyInfo><X509Data><X509Certificate>1</X509Certificate>\n<X509Certificate>2"
           "</X509Certificate></X509Data></KeyInfo></a>",
       "",
       "<a><SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data><X509Certificate>2"
       "</X509Certificate></X509Data></KeyInfo></a>"},
      {"<a>\n<b>x y</b>\n</a>", "C", "<a><b>x y</b></a>"},
  };
  // The last row has no signature at all: line breaks between elements go, but the blank within "x
  // y" is content and must stay.
  for (const auto& c : casos)
    EXPECT_EQ(TAssinanteTexto::AjustarAssinatura(c.entrada, c.certificado), c.esperado) << c.entrada;
}

TEST(TDFeSSLXmlSignClass, DigestDaAssinaturaReadsTheSignatureMethod) {
  // Builds the least XML the routine needs, with the algorithm's address as the one variable part.
  auto xml = [](const std::string& alg) {
    return "<Signature><SignedInfo><SignatureMethod Algorithm=\"" + alg +
           "\" /></SignedInfo></Signature>";
  };
  EXPECT_EQ(TAssinanteTexto::DigestDaAssinatura(xml("http://www.w3.org/2000/09/xmldsig#rsa-sha1")),
            dfe::dgstSHA1);
  // Upper case in the algorithm's name makes no difference: RSA-SHA256 is recognized like
  // rsa-sha256.
  EXPECT_EQ(TAssinanteTexto::DigestDaAssinatura(
                xml("http://www.w3.org/2001/04/xmldsig-more#RSA-SHA256")),
            dfe::dgstSHA256);
  EXPECT_EQ(TAssinanteTexto::DigestDaAssinatura(
                xml("http://www.w3.org/2001/04/xmldsig-more#rsa-sha512")),
            dfe::dgstSHA512);
  // An unknown algorithm raises an error naming just the part after the #, and does not fall back
  // to a default digest.
  EXPECT_EQ(Msg([&] { TAssinanteTexto::DigestDaAssinatura(xml("http://www.w3.org/2001/04/xmldsig-more#rsa-md5")); }),
            "Digest Algorithm, \"rsa-md5\" não suportado");
  // A signature without a SignatureMethod has its own message, distinct from that of an
  // unsupported algorithm.
  EXPECT_EQ(Msg([&] { TAssinanteTexto::DigestDaAssinatura("<Signature/>"); }),
            "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  // The template of the fiscal layer reads back as the digest it was made with.
  for (auto d : {dfe::dgstSHA1, dfe::dgstSHA256, dfe::dgstSHA512})
    EXPECT_EQ(TAssinanteTexto::DigestDaAssinatura(foundation::GerarSignatureTemplate("X", true, "", d)), d);
}

}  // namespace
