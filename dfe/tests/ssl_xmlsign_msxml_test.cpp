// The MSXML signers: every kind of document signed with each signer and
// certificate back-end, checked with xmlsec1 and the official schemas;
// template handling, node selection, key and configuration errors, the
// signature check and schema validation.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <tuple>

#include "dfe/dfe_ssl.h"
#include "foundation/dfe_util.h"
#include "ssl_xmlsign_test_util.h"

namespace {

using vst_test::Conteudo;
using vst_test::kNsMDFe;
using vst_test::kNsNFe;
using vst_test::LerArquivo;
using vst_test::Msg;
using vst_test::Ocorrencias;
using vst_test::TempDir;
using vst_test::Trocar;
using vst_test::XmlsecVerifica;

// Must stay above kDocumentos, whose initialiser joins it with file names; within one source file
// such objects are initialised from top to bottom. The final slash is needed for that joining.
const std::string kSchemasNFe = std::string(VST_SCHEMAS_DIR) + "/ve400/";
const std::string kSchemasMDFe = std::string(VST_SCHEMAS_DIR) + "/";
// Written the way the signer puts it in front of the caller's declarations, because the expected
// error text below is built from it.
constexpr const char* kNsDs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";

// "nfe" is a keyword for the shared sample, not a file name. The inner call needs its vst_test
// qualifier; without it this function would call itself.
std::string Dados(const std::string& arquivo) {
  if (arquivo == "nfe") return LerArquivo(std::string(VST_DATA_DIR) + "/samples/nfe_layout4.xml");
  return vst_test::Dados(arquivo);
}

// A pairing of certificate back-end and XML signer, since the signers do not accept every
// back-end.
struct Assinante {
  const char* nome;
  dfe::TSSLCryptLib cry;
  dfe::TSSLXmlSignLib xs;
};

const Assinante kMsXml{"MsXml", dfe::cryWinCrypt, dfe::xsMsXml};
// The order matters: a test below takes the CAPICOM entry by its index, 2.
const Assinante kAssinantes[] = {
    kMsXml,
    {"MsXmlComOpenSSL", dfe::cryOpenSSL, dfe::xsMsXml},
    {"MsXmlCapicom", dfe::cryCapicom, dfe::xsMsXmlCapicom},
};

// Gives a ready signer with its own certificate and key. The namespace starts as the NF-e one;
// tests with MDF-e documents must replace it, because schema validation uses it.
std::unique_ptr<dfe::TDFeSSL> NovoSSL(const Assinante& a, const std::string& cert = "ecnpj") {
  auto ssl = std::make_unique<dfe::TDFeSSL>();
  ssl->SetSSLCryptLib(a.cry);
  ssl->SetSSLXmlSignLib(a.xs);
  ssl->SetArquivoPFX(vst_test::TestCerts::Get().Pfx(cert));
  ssl->SetSenha(vst_test::kSenhaCertificados);
  ssl->NameSpaceURI = kNsNFe;
  return ssl;
}

struct Documento {
  const char* nome;
  const char* arquivo;
  const char* docElement;
  const char* infElement;
  const char* ns;
  std::string schema;  // "" when the fixture is not a complete document of its layout
};

const Documento kDocumentos[] = {
    {"NFe", "nfe", "NFe", "infNFe", kNsNFe, kSchemasNFe + "nfe_v4.00.xsd"},
    // Indented, with line breaks between the elements.
    {"EventoNFe", "evento-cancelamento.xml", "evento", "infEvento", kNsNFe,
     kSchemasNFe + "eventoCancNFe_v1.00.xsd"},
    {"Inutilizacao", "inutilizacao.xml", "inutNFe", "infInut", kNsNFe,
     kSchemasNFe + "inutNFe_v4.00.xsd"},
    {"MDFe", "mdfe.xml", "MDFe", "infMDFe", kNsMDFe, ""},
    {"EventoMDFe", "evento-mdfe-encerramento.xml", "eventoMDFe", "infEvento", kNsMDFe,
     kSchemasMDFe + "eventoMDFe_v3.00.xsd"},
};

// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it, a failure message would show the raw bytes of the struct.
void PrintTo(const Assinante& a, std::ostream* os) { *os << a.nome; }
void PrintTo(const Documento& d, std::ostream* os) { *os << d.nome; }

class CadaAssinanteEDocumento
    : public ::testing::TestWithParam<std::tuple<Assinante, Documento>> {};

// One pass through the whole life of a document: sign, compare with the libxml2 signer, verify
// outside, validate against the schema, check here, then tamper and see both verifiers refuse.
TEST_P(CadaAssinanteEDocumento, SignedDocumentVerifiesInXmlsecAndValidates_TamperedCopyFails) {
  const auto& [assinante, doc] = GetParam();
  TempDir dir;
  auto ssl = NovoSSL(assinante);
  // Has to follow the document: Validar adds the schema under this namespace, and an MDF-e schema
  // would be refused under the NF-e one.
  ssl->NameSpaceURI = doc.ns;
  const std::string assinado = ssl->Assinar(Dados(doc.arquivo), doc.docElement, doc.infElement);

  EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Ocorrencias(assinado, "<Signature "), 1u);
  EXPECT_EQ(Ocorrencias(assinado, "<X509Certificate>"), 1u);
  EXPECT_NE(assinado.find("</Signature></" + std::string(doc.docElement) + ">"), std::string::npos);
  // The same enveloped signature as the libxml2 signer's: byte for byte when
  // the input has none yet; one the input already carries is signed again in
  // place, as it is written, where the libxml2 signer writes a new one.
  const std::string entrada = Dados(doc.arquivo);
  const std::string deles =
      vst_test::NovoAssinador()->Assinar(entrada, doc.docElement, doc.infElement);
  if (!foundation::PossuiAssinaturaXML(entrada)) {
    EXPECT_EQ(assinado, deles);
  }
  // Checked even when the whole text may differ: both signers must digest the same canonical
  // content, whatever form the Signature around it takes.
  EXPECT_EQ(Conteudo(assinado, "DigestValue"), Conteudo(deles, "DigestValue"));
  EXPECT_EQ(Conteudo(assinado, "X509Certificate"), Conteudo(deles, "X509Certificate"));
  EXPECT_TRUE(XmlsecVerifica(dir, assinado, doc.ns, doc.infElement));

  std::string msg;
  // The schema check comes after signing because the signed document is the one validated, with
  // its Signature in place.
  if (!doc.schema.empty()) {
    EXPECT_TRUE(ssl->Validar(assinado, doc.schema, msg)) << msg;
    EXPECT_TRUE(vst_test::XmllintValida(dir, assinado, doc.schema));
  }
  EXPECT_TRUE(ssl->SSLXmlSignClass().ValidarAssinatura(assinado, msg, doc.infElement)) << msg;
  EXPECT_EQ(msg, "");

  // Changes signed content and nothing in SignedInfo, so the refusal has to come from the digest.
  // The text is the libxml2 signer's with a prefix in front.
  const std::string alterado = Trocar(assinado, "<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>");
  ASSERT_FALSE(alterado.empty());
  EXPECT_FALSE(XmlsecVerifica(dir, alterado, doc.ns, doc.infElement));
  EXPECT_FALSE(ssl->SSLXmlSignClass().ValidarAssinatura(alterado, msg, doc.infElement));
  EXPECT_EQ(msg, "Erro ao verificar assinatura do arquivo: DigestValue não confere. Conteúdo de \"" +
                     std::string(doc.infElement) + "\" foi alterado");
}

// Three signers by five documents give fifteen runs.
INSTANTIATE_TEST_SUITE_P(
    Documentos, CadaAssinanteEDocumento,
    ::testing::Combine(::testing::ValuesIn(kAssinantes), ::testing::ValuesIn(kDocumentos)),
    [](const auto& i) {
      // Yields names such as MsXml_NFe, unique because no signer or document name repeats; gtest
      // accepts just letters, digits and underscores here.
      return std::string(std::get<0>(i.param).nome) + "_" + std::get<1>(i.param).nome;
    });

// ---------------------------------------------------------------------------

class MsXml : public ::testing::Test {
protected:
  TempDir dir;
  std::unique_ptr<dfe::TDFeSSL> ssl = NovoSSL(kMsXml);
  const std::string inut = Dados("inutilizacao.xml");
  // Shared by the checks of a test and rewritten by them, so it has to be read before the next
  // call.
  std::string msg;
};

TEST_F(MsXml, ExistingSignatureAtTheDefaultNodeIsSignedAgainInPlace) {
  const std::string uma = ssl->Assinar(inut, "inutNFe", "infInut");
  // Byte equality works because nothing in the signature is random or dated: the same content, key
  // and template give the same values, and the existing node is filled in again instead of a
  // second one being added.
  EXPECT_EQ(ssl->Assinar(uma, "inutNFe", "infInut"), uma);

  const std::string alterado = Trocar(uma, "<nNFFin>12</nNFFin>", "<nNFFin>13</nNFFin>");
  const std::string outra = ssl->Assinar(alterado, "inutNFe", "infInut");
  EXPECT_EQ(Ocorrencias(outra, "<Signature "), 1u);
  EXPECT_NE(Conteudo(uma, "DigestValue"), Conteudo(outra, "DigestValue"));
  EXPECT_TRUE(XmlsecVerifica(dir, outra, kNsNFe, "infInut"));
}

TEST_F(MsXml, TemplateFollowsTheDigestSetting) {
  ssl->SSLDgst = dfe::dgstSHA256;
  const std::string assinado = ssl->Assinar(inut, "inutNFe", "infInut");
  // Two URIs are needed because one setting drives two places in the template: the signature
  // method and the digest method of the reference.
  EXPECT_NE(assinado.find("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"), std::string::npos);
  EXPECT_NE(assinado.find("http://www.w3.org/2001/04/xmlenc#sha256"), std::string::npos);
  EXPECT_TRUE(XmlsecVerifica(dir, assinado, kNsNFe, "infInut"));
  EXPECT_TRUE(ssl->SSLXmlSignClass().ValidarAssinatura(assinado, msg, "infInut")) << msg;
}

TEST_F(MsXml, DocumentWithoutIdIsSignedWholeWithoutItsSignature) {
  const std::string semId =
      "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
      "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
  const std::string assinado = ssl->Assinar(semId, "consStatServ", "");
  EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_TRUE(XmlsecVerifica(dir, assinado, kNsNFe, "consStatServ"));
  // No element name is passed, so the check works from the empty reference, and the failure text
  // below names the root, consStatServ.
  EXPECT_TRUE(ssl->SSLXmlSignClass().ValidarAssinatura(assinado, msg)) << msg;
  EXPECT_FALSE(ssl->SSLXmlSignClass().ValidarAssinatura(Trocar(assinado, "<cUF>35", "<cUF>31"), msg));
  EXPECT_EQ(msg, "Erro ao verificar assinatura do arquivo: DigestValue não confere. Conteúdo de "
                 "\"consStatServ\" foi alterado");
}

TEST_F(MsXml, SignatureNodeIsSelectedWithTheDeclaredPrefixes) {
  const std::string nfe = "xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"";
  // XPath 1.0 takes an unprefixed name as having no namespace, so inutNFe needs the nfe prefix
  // even though the document writes it without one.
  const std::string no = "//nfe:inutNFe/ds:Signature";
  // The ds prefix is declared in front of the caller's declarations, or used
  // as given when they start with it.
  for (const std::string& prefixos : {nfe, std::string(kNsDs) + " " + nfe}) {
    SCOPED_TRACE(prefixos);
    const std::string assinado = ssl->Assinar(inut, "inutNFe", "infInut", no, prefixos);
    // The check needs the same path and declarations as the signing, since the path uses a prefix
    // that the caller declared.
    EXPECT_TRUE(XmlsecVerifica(dir, assinado, kNsNFe, "infInut"));
    EXPECT_TRUE(ssl->SSLXmlSignClass().ValidarAssinatura(assinado, msg, "infInut", no, prefixos))
        << msg;
  }

  // No declarations are passed, yet ds resolves: the path is valid and simply matches nothing,
  // which gives this text and not a namespace error.
  EXPECT_EQ(Msg([&] { ssl->Assinar(inut, "inutNFe", "infInut", "//ds:Nada"); }),
            "Erro ao encontrar nó para Assinatura");
  EXPECT_EQ(Msg([&] { ssl->Assinar(inut, "inutNFe", "infInut", "//nfe:infInut", nfe); }),
            "Erro ao encontrar nó para Assinatura")
      << "a node that is not a Signature element";
  // The text shows the full string that was tried, with the ds declaration in front, so the reader
  // sees what was added to the caller's part.
  EXPECT_EQ(Msg([&] { ssl->Assinar(inut, "inutNFe", "infInut", no, "xmlns:nfe=sem-aspas"); }),
            "SelectionNamespaces inválido: " + std::string(kNsDs) + " xmlns:nfe=sem-aspas");

  // The same missing node gives another text in the CAPICOM signer, so callers cannot match on a
  // single message for both.
  auto capicom = NovoSSL(kAssinantes[2]);
  EXPECT_EQ(Msg([&] { capicom->Assinar(inut, "inutNFe", "infInut", "//ds:Nada"); }),
            "É preciso carregar o template antes de assinar.");
}

TEST_F(MsXml, KeyConfigurationAndLoadingFailuresRaiseTheirTexts) {
  // The CAPICOM signer refuses another certificate back-end before anything else.
  for (dfe::TSSLCryptLib cry : {dfe::cryWinCrypt, dfe::cryOpenSSL, dfe::cryNone}) {
    dfe::TDFeSSL outro;
    outro.SetSSLCryptLib(cry);
    outro.SetSSLXmlSignLib(dfe::xsMsXmlCapicom);
    // The input is not XML on purpose: getting the configuration text and not a parse error proves
    // which check comes first.
    EXPECT_EQ(Msg([&] { outro.Assinar("não é XML", "x", "y"); }),
              "Erro de configuração. SSLCryptClass não é TDFeCapicom");
  }

  dfe::TDFeSSL semChave;
  semChave.SetSSLXmlSignLib(dfe::xsMsXml);
  // No PFX was set on this object, while the document itself is good, so the missing key is the
  // one thing left to report.
  EXPECT_EQ(Msg([&] { semChave.Assinar(inut, "inutNFe", "infInut"); }),
            "Falha ao obter a Chave Privada do Certificado para Assinatura.");

  // infInut is left open. The expected text shows the template already placed before </inutNFe>,
  // so the insertion is done on the text and the parse comes after it.
  const std::string quebrado = "<inutNFe><infInut Id=\"ID1\"></inutNFe>";
  EXPECT_EQ(Msg([&] { ssl->Assinar(quebrado, "inutNFe", "infInut"); }),
            "Não foi possível carregar XML\r\n<inutNFe><infInut Id=\"ID1\">" +
                foundation::GerarSignatureTemplate("ID1", false) + "</inutNFe>");
  // The place for the template is found by searching for the closing tag of docElement; the
  // document has no evento, so the search fails before any parsing.
  EXPECT_EQ(Msg([&] { ssl->Assinar(inut, "evento", "infEvento"); }),
            "Não encontrei final do elemento: </evento>");
}

TEST_F(MsXml, SignatureCheckReportsEachFailure) {
  const std::string amostra =
      LerArquivo(std::string(VST_DATA_DIR) + "/samples/envEvento-cancelamento-assinado.xml");
  // The object's own certificate did not make this signature, so passing shows that the key comes
  // from the document.
  EXPECT_TRUE(ssl->SSLXmlSignClass().ValidarAssinatura(amostra, msg, "infEvento"))
      << "signed elsewhere: " << msg;

  // Loads the certificate now, so that the last line of the test can tell whether the checks in
  // between dropped it.
  ssl->GarantirCertificado();
  const std::string assinado = ssl->Assinar(inut, "inutNFe", "infInut");
  const std::string certificado = Conteudo(assinado, "X509Certificate");
  auto ecpf = NovoSSL(kMsXml, "ecpf");
  ecpf->GarantirCertificado();
  // A valid certificate of another holder, put between the X509Certificate tags as it stands: its
  // key can be read but does not match the signature.
  const std::string outroCertificado = ecpf->DadosCertificado().CertificadoDER;
  // One case replaces the first four characters, which in Base64 are exactly three bytes, so the
  // length stays right. The new text is AAAA, or BAAA when the value starts with A; either way the
  // first character differs, so the value really changes.
  const std::string valor = Conteudo(assinado, "SignatureValue");
  const std::string naoConfere =
      "Erro ao verificar assinatura do arquivo: SignatureValue não confere. A assinatura não "
      "corresponde ao Certificado do XML";
  // The rows follow the check inwards: parsing, finding the signature, X509Data, the public key,
  // then the values. The last three also alter SignedInfo, which would spoil the signature, yet
  // they expect the unsupported algorithm by name, so that is reported ahead of a mismatch.
  struct Caso {
    const char* nome;
    std::string xml;
    std::string mensagem;
  } casos[] = {
      {"não é XML", "<inutNFe>", "Não foi possível carregar o arquivo."},
      {"sem assinatura", inut, "Não foi possível ler o nó de Assinatura (.//ds:Signature)"},
      {"sem X509Data", Trocar(assinado, "<X509Data><X509Certificate>" + certificado +
                                            "</X509Certificate></X509Data>", ""),
       "Erro ao ler <X509Data> da Assinatura"},
      {"certificado ilegível", Trocar(assinado, certificado, "AAAA"),
       "Erro obter a Chave Publica de <X509Certificate>"},
      {"outro certificado", Trocar(assinado, certificado, outroCertificado), naoConfere},
      {"valor alterado", Trocar(assinado, valor.substr(0, 4), valor[0] == 'A' ? "BAAA" : "AAAA"),
       naoConfere},
      {"transformação exclusiva",
       Trocar(assinado, "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">",
              "<Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\">"),
       "Erro ao verificar assinatura do arquivo: Transformação não suportada: "
       "\"http://www.w3.org/2001/10/xml-exc-c14n#\""},
      // A digest name is no signature method, nor the other way round.
      {"digest como método de assinatura",
       Trocar(assinado, "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"",
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\""),
       "Erro ao verificar assinatura do arquivo: Algoritmo de assinatura não suportado: "
       "\"http://www.w3.org/2000/09/xmldsig#sha1\""},
      {"assinatura como método de digest",
       Trocar(assinado, "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"",
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\""),
       "Erro ao verificar assinatura do arquivo: Algoritmo de digest não suportado: "
       "\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A replacement that yielded no text would fail the check for a reason other than the one
    // named in the row.
    ASSERT_FALSE(c.xml.empty());
    EXPECT_FALSE(ssl->SSLXmlSignClass().ValidarAssinatura(c.xml, msg, "infInut"));
    EXPECT_EQ(msg, c.mensagem);
  }
  // The check takes the key from the document: the owner's certificate stays loaded.
  EXPECT_TRUE(ssl->CertificadoCarregado());
}

TEST_F(MsXml, SchemaValidationGivesTheFirstErrorOrTheLoadError) {
  const std::string schema = kSchemasNFe + "inutNFe_v4.00.xsd";
  const std::string assinado = ssl->Assinar(inut, "inutNFe", "infInut");
  // The starting point must be valid, or the failures below would prove nothing about the change
  // each of them makes.
  ASSERT_TRUE(ssl->Validar(assinado, schema, msg)) << msg;

  // Invalid: the reason is the first error that xmllint reports.
  const std::string trocado = Trocar(assinado, "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>",
                                     "<xServ>INUTILIZAR</xServ><tpAmb>2</tpAmb>");
  // Both elements are present and correct, but their order is swapped, and the schema fixes the
  // order.
  EXPECT_FALSE(ssl->Validar(trocado, schema, msg));
  EXPECT_FALSE(vst_test::XmllintValida(dir, trocado, schema));
  // Reads validar.xml from the directory handed to XmllintValida just above, so that call has to
  // come first. xmllint writes its errors to the standard error, hence the redirection.
  const std::string saida = vst_test::Run("xmllint --noout --nonet --schema '" + schema + "' '" +
                                          (dir / "validar.xml") + "' 2>&1");
  ASSERT_FALSE(msg.empty());
  // The label is 27 characters long, so the first one found plus 27 is where the first error's
  // words begin. Finding msg at that very position shows that it is the first error and not a
  // later one.
  EXPECT_EQ(saida.find(msg), saida.find(": Schemas validity error : ") + 27) << saida;

  // Not loaded: the parser's error with its code, line and position.
  EXPECT_FALSE(ssl->Validar("<inutNFe>\n<infInut></inutNFe>", schema, msg));
  EXPECT_TRUE(std::regex_match(msg, std::regex("Não foi possível carregar o arquivo\\.\r\nErr: "
                                               "[1-9][0-9]*, Lin: 2, Pos: [1-9][0-9]* - .*infInut.*")))
      << msg;
  // The refusal must come from the DOCTYPE itself, so no schema result is expected and the
  // external address is not needed.
  EXPECT_FALSE(ssl->Validar("<!DOCTYPE inutNFe SYSTEM \"http://127.0.0.1:9/x.dtd\">" + inut, schema,
                            msg));
  EXPECT_TRUE(msg.ends_with(" - declaração DOCTYPE não é aceita")) << msg;

  // The schema is added under the owner's namespace.
  ssl->NameSpaceURI = kNsMDFe;
  // The document and schema are the pair that passed above; the owner's namespace is the one thing
  // changed, so it alone explains the refusal.
  EXPECT_FALSE(ssl->Validar(assinado, schema, msg));
  EXPECT_EQ(msg, "O Schema " + schema + " não é do namespace \"" + std::string(kNsMDFe) + "\"");
  const std::string ruim = dir / "ruim.xsd";
  // The file exists but is not XML, so the text complains of the schema and not of the document,
  // which is still the good one.
  vst_test::GravarArquivo(ruim, "isto não é um schema");
  EXPECT_FALSE(ssl->Validar(assinado, ruim, msg));
  EXPECT_EQ(msg, "Erro: Schema inválido: " + ruim);
}

}  // namespace
