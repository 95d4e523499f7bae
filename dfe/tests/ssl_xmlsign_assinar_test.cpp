// The libxml2 signer: every kind of document the system signs, checked with
// xmlsec1 (verification and signing from the same template), tampering,
// re-signing, declarations, line breaks and refused input.
#include <gtest/gtest.h>

#include <string>

#include "dfe/dfe_ssl.h"
#include "foundation/dfe_util.h"
#include "ssl_xmlsign_test_util.h"

namespace {

using vst_test::Conteudo;
using vst_test::Dados;
using vst_test::kNsMDFe;
using vst_test::kNsNFe;
using vst_test::LerArquivo;
using vst_test::Msg;
using vst_test::Ocorrencias;
using vst_test::TempDir;
using vst_test::Trocar;
using vst_test::XmlsecAssina;
using vst_test::XmlsecVerifica;

// Goes through the same object that signed, so the local check runs with the signer's own
// settings; msg receives the reason for a refusal and is expected empty after a success.
bool VerificaAqui(dfe::TDFeSSL& ssl, const std::string& xml, const std::string& infElement,
                  std::string& msg) {
  return ssl.SSLXmlSignClass().ValidarAssinatura(xml, msg, infElement);
}

struct TipoDocumento {
  const char* nome;
  const char* arquivo;  // in tests/data/xmlsign, or "" for the shared NF-e sample
  // Root element, handed to Assinar as the place where the signature goes: its closing tag must
  // follow the signature directly.
  const char* docElement;
  // Element the signature's reference points to. It also appears in the text of the digest
  // failure, so the expected message is built from it.
  const char* infElement;
  const char* ns;
};

// Overloads the helper of the same name brought in from vst_test, which takes an XML text and an
// element name; the argument types decide which of the two runs.
std::string Conteudo(const TipoDocumento& t) {
  if (*t.arquivo) return Dados(t.arquivo);
  return LerArquivo(std::string(VST_DATA_DIR) + "/samples/nfe_layout4.xml");
}

// The result becomes part of the gtest test name, which allows letters, digits and underscores and
// must be unique, so a new row needs a nome of that form.
std::string PrintName(const ::testing::TestParamInfo<TipoDocumento>& i) { return i.param.nome; }

class CadaTipo : public ::testing::TestWithParam<TipoDocumento> {};

// The two event rows share infEvento and differ in root element and namespace, so both must be
// given for each row.
const TipoDocumento kTipos[] = {
    {"NFe", "", "NFe", "infNFe", kNsNFe},
    {"EventoNFe", "evento-cancelamento.xml", "evento", "infEvento", kNsNFe},
    {"Inutilizacao", "inutilizacao.xml", "inutNFe", "infInut", kNsNFe},
    {"MDFe", "mdfe.xml", "MDFe", "infMDFe", kNsMDFe},
    {"EventoMDFe", "evento-mdfe-encerramento.xml", "eventoMDFe", "infEvento", kNsMDFe},
};

TEST_P(CadaTipo, SignedByUsVerifiesInXmlsecAndHere_TamperedFailsInBoth) {
  const TipoDocumento t = GetParam();
  TempDir dir;
  auto ssl = vst_test::NovoAssinador();
  const std::string assinado = ssl->Assinar(Conteudo(t), t.docElement, t.infElement);

  // A raw line break left in the output would be part of the signed bytes, and any later step that
  // strips it would break the digest.
  EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Ocorrencias(assinado, "<Signature "), 1u);
  EXPECT_NE(assinado.find("</Signature></" + std::string(t.docElement) + ">"), std::string::npos)
      << "the signature is the last child of the root element";
  EXPECT_TRUE(XmlsecVerifica(dir, assinado, t.ns, t.infElement));
  std::string msg;
  EXPECT_TRUE(VerificaAqui(*ssl, assinado, t.infElement, msg)) << msg;
  EXPECT_EQ(msg, "");

  // tpAmb lies inside the signed element, so turning 2 into 1 changes the digested bytes and
  // leaves SignedInfo and SignatureValue as they were. The digest comparison alone can catch this,
  // which is why the expected text speaks of DigestValue. An empty copy would fail both checks for
  // the wrong reason, hence the assertion that follows.
  const std::string alterado = Trocar(assinado, "<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>");
  ASSERT_FALSE(alterado.empty());
  EXPECT_FALSE(XmlsecVerifica(dir, alterado, t.ns, t.infElement));
  EXPECT_FALSE(VerificaAqui(*ssl, alterado, t.infElement, msg));
  EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"" + std::string(t.infElement) +
                     "\" foi alterado");
}

// Compares values instead of verdicts: two signers could each accept their own mistake, but equal
// digests mean the same canonical bytes. RSA signatures with PKCS#1 v1.5 padding have no random
// part, so the same key over the same SignedInfo must give the same SignatureValue.
TEST_P(CadaTipo, DigestAndSignatureValueEqualWhatXmlsecMakesFromTheSameTemplate) {
  const TipoDocumento t = GetParam();
  TempDir dir;
  auto ssl = vst_test::NovoAssinador();
  const std::string assinado = ssl->Assinar(Conteudo(t), t.docElement, t.infElement);

  // The same document with the empty template in the signature's place.
  const size_t inicio = assinado.find("<Signature ");
  // This is where the closing tag starts, so its length is added below to resume after it; without
  // that the document would hold a stray closing tag.
  const size_t fim = assinado.find("</Signature>");
  ASSERT_NE(inicio, std::string::npos);
  // Built from the signed output, not from the raw input, so that xmlsec1 works on the text as the
  // signer left it, with line breaks already gone. The Id is read back from that output to make
  // the template's reference name the same element.
  const std::string modelo =
      assinado.substr(0, inicio) +
      foundation::GerarSignatureTemplate(foundation::ExtrairURI(assinado, "Id")) +
      assinado.substr(fim + std::string("</Signature>").size());
  const std::string deles = XmlsecAssina(dir, modelo, t.ns, t.infElement);
  ASSERT_FALSE(deles.empty()) << "xmlsec1 --sign failed";

  EXPECT_EQ(Conteudo(assinado, "DigestValue"), Conteudo(deles, "DigestValue"));
  EXPECT_EQ(Conteudo(assinado, "SignatureValue"), Conteudo(deles, "SignatureValue"));
  EXPECT_EQ(Conteudo(assinado, "X509Certificate"), Conteudo(deles, "X509Certificate"));
}

// Two tests over five rows give ten runs, with names ending in /NFe, /EventoNFe and so on.
INSTANTIATE_TEST_SUITE_P(Documentos, CadaTipo, ::testing::ValuesIn(kTipos), PrintName);

// ---------------------------------------------------------------------------

class Assinador : public ::testing::Test {
protected:
  TempDir dir;
  // gtest builds a new fixture for each test, so a digest setting or PFX path changed in one test
  // does not reach the next.
  std::unique_ptr<dfe::TDFeSSL> ssl = vst_test::NovoAssinador();
  const std::string inut = Dados("inutilizacao.xml");
};

// Each row pairs a setting with the signature method that must appear in the output. Finding the
// URI is not enough: a template declaring one algorithm and a signature made with another would
// pass that search, so both verifiers run as well.
TEST_F(Assinador, DigestSettingChoosesTheAlgorithms_UnsupportedKindsSignWithSha1) {
  struct Caso {
    dfe::TSSLDgst dgst;
    const char* metodo;
  } casos[] = {
      {dfe::dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"},
      {dfe::dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512"},
      {dfe::dgstSHA1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1"},
      // The template declares SHA-1 for these, so the digest must be SHA-1.
      {dfe::dgstMD5, "http://www.w3.org/2000/09/xmldsig#rsa-sha1"},
      {dfe::dgstSHA, "http://www.w3.org/2000/09/xmldsig#rsa-sha1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.metodo);
    // The same object is used for all the rows, so the setting has to take effect at the next
    // Assinar and not just at the first one.
    ssl->SSLDgst = c.dgst;
    const std::string assinado = ssl->Assinar(inut, "inutNFe", "infInut");
    EXPECT_NE(assinado.find(c.metodo), std::string::npos);
    EXPECT_TRUE(XmlsecVerifica(dir, assinado, kNsNFe, "infInut"));
    std::string msg;
    EXPECT_TRUE(VerificaAqui(*ssl, assinado, "infInut", msg)) << msg;
  }
}

TEST_F(Assinador, SigningAgainReplacesTheSignature) {
  const std::string uma = ssl->Assinar(inut, "inutNFe", "infInut");
  // Changing 12 to 13 makes the first signature stale while leaving it in the document, so the
  // next call receives input that already carries a Signature.
  const std::string alterado = Trocar(uma, "<nNFFin>12</nNFFin>", "<nNFFin>13</nNFFin>");
  const std::string outra = ssl->Assinar(alterado, "inutNFe", "infInut");
  EXPECT_EQ(Ocorrencias(outra, "<Signature "), 1u);
  // Equal digests here would mean the old value had been kept over the new content.
  EXPECT_NE(Conteudo(uma, "DigestValue"), Conteudo(outra, "DigestValue"));
  EXPECT_TRUE(XmlsecVerifica(dir, outra, kNsNFe, "infInut"));
}

TEST_F(Assinador, LineBreaksGoBeforeTheDigest_IndentedAndEscapedBreaksStayValid) {
  // Indented input, CR LF, and line breaks inside text given as references.
  const std::string indentado =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" +
      Trocar(Trocar(Dados("evento-cancelamento.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                    ""),
             "operação não realizada", "operação&#10;não&#13;&#10;realizada");
  // Guards the test itself: if the sample lost its indentation, the checks below would pass
  // without having exercised the removal of line breaks.
  ASSERT_NE(indentado.find("\n  <infEvento"), std::string::npos);
  const std::string assinado = ssl->Assinar(indentado, "evento", "infEvento");
  EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
  // Read with the check above: raw breaks are gone, yet &#10; and &#13; survive as written. They
  // are characters of the text, so dropping them would change content, and writing them out raw
  // would put breaks back into the output.
  EXPECT_NE(assinado.find("operação&#10;não&#13;&#10;realizada"), std::string::npos);
  EXPECT_TRUE(XmlsecVerifica(dir, assinado, kNsNFe, "infEvento"));
  std::string msg;
  EXPECT_TRUE(VerificaAqui(*ssl, assinado, "infEvento", msg)) << msg;
}

// What stands before the root depends on the declaration given: none stays none, a UTF-8 one comes
// back in the caller's own spelling and quotes, and an ISO-8859-1 one is left out.
TEST_F(Assinador, DeclarationsAndEmptyElements) {
  const std::string semDeclaracao = ssl->Assinar(inut, "inutNFe", "infInut");
  EXPECT_TRUE(semDeclaracao.starts_with("<inutNFe "));

  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + inut;
  EXPECT_TRUE(ssl->Assinar(utf8, "inutNFe", "infInut").starts_with(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><inutNFe "));
  // The façade puts the caller's own UTF-8 declaration back.
  EXPECT_TRUE(ssl->Assinar("<?xml version='1.0' encoding='utf-8'?>" + inut, "inutNFe", "infInut")
                  .starts_with("<?xml version='1.0' encoding='utf-8'?><inutNFe "));
  const std::string latin =
      ssl->Assinar("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + inut, "inutNFe", "infInut");
  EXPECT_TRUE(latin.starts_with("<inutNFe ")) << latin.substr(0, 60);

  // MDF-e sample carries <infDoc/>: written with start and end tags.
  const std::string mdfe = ssl->Assinar(Dados("mdfe.xml"), "MDFe", "infMDFe");
  EXPECT_NE(mdfe.find("<infDoc></infDoc>"), std::string::npos);
  // Holds for the whole output, the added Signature included. Canonical XML has no short form for
  // empty elements, so the text matches the form that is digested.
  EXPECT_EQ(mdfe.find("/>"), std::string::npos);
  EXPECT_NE(mdfe.find("SÃO PAULO"), std::string::npos) << "UTF-8 text kept as is";
}

TEST_F(Assinador, PrefixedInfElementAndDocumentWithoutId) {
  // The elements in this document have no prefix, yet nfe:infInut must find infInut: the prefix in
  // the argument does not take part in the match.
  const std::string prefixado = ssl->Assinar(inut, "inutNFe", "nfe:infInut");
  EXPECT_TRUE(XmlsecVerifica(dir, prefixado, kNsNFe, "infInut"));

  // No Id at all: empty reference, the digest covers docElement.
  const std::string semId =
      "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
      "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
  // The signature sits inside the very element it covers. The enveloped-signature transform takes
  // it out before digesting; otherwise writing it would invalidate its own digest.
  const std::string assinado = ssl->Assinar(semId, "consStatServ", "");
  EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_TRUE(XmlsecVerifica(dir, assinado, kNsNFe, "consStatServ"));
  std::string msg;
  EXPECT_TRUE(VerificaAqui(*ssl, assinado, "", msg)) << msg;
  // Changing cUF from 35 to 31 must be noticed although no element name was given to the check,
  // which shows that the content under the root is covered.
  EXPECT_FALSE(VerificaAqui(*ssl, Trocar(assinado, "<cUF>35", "<cUF>31"), "", msg));
}

TEST_F(Assinador, SignatureIdAttributeIsWrittenOnTheSignatureElement) {
  const std::string assinado =
      ssl->Assinar(inut, "inutNFe", "infInut", "", "", " Id=\"Ass_inut\"");
  EXPECT_NE(assinado.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Ass_inut\">"),
            std::string::npos);
  EXPECT_TRUE(XmlsecVerifica(dir, assinado, kNsNFe, "infInut"));
}

TEST_F(Assinador, RefusedInputRaisesItsOwnText) {
  // Well-formed apart from policy: the entity names a local file, and the refusal must come from
  // the DOCTYPE itself, before any content is fetched.
  const std::string doctype =
      "<?xml version=\"1.0\"?><!DOCTYPE inutNFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
      Trocar(inut, "Numeracao", "&x;");
  // Nested entities: a is 10 characters, b is 10 times a, or 100, c is 1000, so the four
  // references in the body stand for 4000. The text must be refused with the same words as the
  // external entity.
  const std::string risadas =
      "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><l>&c;&c;&c;&c;</l>";
  const std::string doctypeMsg =
      "Erro: Falha ao interpretar o XML \"xmlParseDoc\": declaração DOCTYPE não é aceita";
  EXPECT_EQ(Msg([&] { ssl->Assinar(doctype, "inutNFe", "infInut"); }), doctypeMsg);
  EXPECT_EQ(Msg([&] { ssl->Assinar(risadas, "l", ""); }), doctypeMsg);
  EXPECT_EQ(Msg([&] { ssl->Assinar("<inutNFe><infInut Id=\"ID1\">", "inutNFe", "infInut"); }),
            "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
  // The document is well formed and has its root; what is missing is the element to sign, so the
  // text differs from the parse failures above.
  EXPECT_EQ(Msg([&] { ssl->Assinar(inut, "inutNFe", "infEvento"); }), "Nenhum elemento encontrado");
  // Only double quotes delimit the Id.
  const std::string aspasSimples =
      Trocar(Trocar(inut, "Id=\"", "Id='"), "\"><tpAmb>", "'><tpAmb>");
  EXPECT_EQ(Msg([&] { ssl->Assinar(aspasSimples, "inutNFe", "infInut"); }),
            "Não encontrei inicio do URI: aspas inicial");

  std::string msg;
  // The check parses its input too, so it must refuse a DOCTYPE with the same text, given through
  // msg instead of an exception.
  EXPECT_FALSE(ssl->SSLXmlSignClass().ValidarAssinatura(doctype, msg, "infInut"));
  EXPECT_EQ(msg, doctypeMsg);
}

TEST_F(Assinador, SignsWithoutLoadingTheKeyAgainForEachDocument) {
  // The second signature uses the key already loaded: a PFX removed after
  // the first one does not stop it.
  TempDir copia;
  // Works on a copy because the file is deleted below, and the certificates from TestCerts are
  // used by other tests.
  const std::string pfx = copia / "ecnpj.pfx";
  vst_test::GravarArquivo(pfx, LerArquivo(vst_test::TestCerts::Get().Pfx("ecnpj")));
  ssl->SetArquivoPFX(pfx);
  ssl->Assinar(inut, "inutNFe", "infInut");
  std::filesystem::remove(pfx);
  EXPECT_TRUE(XmlsecVerifica(dir, ssl->Assinar(inut, "inutNFe", "infInut"), kNsNFe, "infInut"));
}

}  // namespace
