/*
 * Checks the XML signature helpers: the template's text, the search for an Id, the test for a
 * signature, and the exception classes. The template is compared literally and also tried for
 * real: it is put into a small document, signed and verified by the xmlsec1 program, then held
 * against the XML-DSig schema with libxml2. That test needs openssl and xmlsec1 on the path and
 * works through files in a temporary folder, in the order key, document, signature, verification.
 */
#include "foundation/dfe_util.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "rtl/text.h"

using namespace foundation;

namespace {

// Serves both as the Id of infNFe and, after "#", as the Reference URI; the two must match for the
// signature to find its element. The sample file read further down carries the same Id.
constexpr const char* kId = "NFe43180906929383000163550010000000261000010301";

// Removes its folder when the test ends, also after a failed ASSERT, since that returns from the
// test body.
class TempFolder {
public:
  TempFolder() : path_(rtl::MakeTempFolder("dfe_util")) {}
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Runs through the shell with output discarded, so paths must arrive quoted. A missing program
// also gives a non-zero result, which the ASSERTs report as a failure.
int Executar(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// The signature goes in as a sibling after infNFe, not inside it. The accented text makes the
// digest cover multi-byte UTF-8.
std::string Documento(const std::string& assinatura) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"" + kId +
         "\" versao=\"4.00\"><ide><cUF>43</cUF><natOp>Venda de produção</natOp></ide></infNFe>" +
         assinatura + "</NFe>";
}

// Validates the first Signature element of a signed file against the layout's XML-DSig schema.
std::string ValidarAssinatura(const std::string& arquivo) {
  const std::string xsd = std::string(VST_SCHEMAS_DIR) + "/ve400/xmldsig-core-schema_v1.01.xsd";
  xmlDocPtr doc = xmlReadFile(arquivo.c_str(), nullptr, XML_PARSE_NONET);
  if (!doc) return "unreadable";
  xmlNodePtr assinatura = nullptr;
  // Looks only at the direct children of the root, and by local name, whatever the namespace.
  for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Signature")) assinatura = n;
  }
  std::string erro = assinatura ? "" : "no Signature";
  if (assinatura) {
    // The schema describes a Signature root, so the element is validated in a document of its own.
    xmlDocPtr so = xmlNewDoc(BAD_CAST "1.0");
    // A deep copy owned by the new document, so both documents can be freed on their own.
    xmlDocSetRootElement(so, xmlDocCopyNode(assinatura, so, 1));
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(xsd.c_str());
    xmlSchemaPtr schema = xmlSchemaParse(pc);
    xmlSchemaValidCtxtPtr vc = schema ? xmlSchemaNewValidCtxt(schema) : nullptr;
    // Silences libxml2's error output; the verdict comes from the return value below.
    if (vc) xmlSchemaSetValidStructuredErrors(vc, [](void*, xmlErrorPtr) {}, nullptr);
    // A schema that cannot be read ends here as "schema", kept apart from a signature that breaks
    // it.
    if (!vc) erro = "schema";
    else if (xmlSchemaValidateDoc(vc, so) != 0) erro = "invalid";
    // The validation context refers to the schema, so it is freed first.
    if (vc) xmlSchemaFreeValidCtxt(vc);
    if (schema) xmlSchemaFree(schema);
    xmlSchemaFreeParserCtxt(pc);
    xmlFreeDoc(so);
  }
  xmlFreeDoc(doc);
  return erro;
}

}  // namespace

// Pins every byte, including the blank before "/>" and the empty DigestValue, SignatureValue and
// X509Certificate that the signer fills in.
TEST(SignatureTemplate, ExactText) {
  EXPECT_EQ(GerarSignatureTemplate(kId, true, "", dgstSHA1),
            std::string("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
                        "<Reference URI=\"#") + kId + "\"><Transforms>"
                        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
                        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                        "</Transforms>"
                        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
                        "<DigestValue></DigestValue></Reference></SignedInfo>"
                        "<SignatureValue></SignatureValue>"
                        "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
                        "</Signature>");
}

TEST(SignatureTemplate, Variants) {
  const std::string semUri = GerarSignatureTemplate("", false, "", dgstSHA1);
  // In XML-DSig an empty URI refers to the whole document, so no "#" may be written here.
  EXPECT_NE(semUri.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(semUri.find("<KeyInfo></KeyInfo>"), std::string::npos);
  // Pos counts from 1, so 1 means the text begins so. The extra attribute is inserted as given and
  // must bring its own leading blank.
  EXPECT_EQ(rtl::Pos("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Ass1\">",
                     GerarSignatureTemplate("x", true, " Id=\"Ass1\"", dgstSHA1)),
            1);
  // MD5 and SHA get the SHA-1 addresses. For SHA-256 and SHA-512 the signature and digest
  // addresses lie under different namespaces, so one cannot be derived from the other.
  struct Caso {
    TSSLDgst d;
    const char* assinatura;
    const char* digest;
  } casos[] = {
      {dgstSHA1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
      {dgstMD5, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
      {dgstSHA, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
      {dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "http://www.w3.org/2001/04/xmlenc#sha256"},
      {dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", "http://www.w3.org/2001/04/xmlenc#sha512"},
  };
  for (const auto& c : casos) {
    const std::string t = GerarSignatureTemplate("a", true, "", c.d);
    EXPECT_NE(t.find(std::string("<SignatureMethod Algorithm=\"") + c.assinatura + "\" />"), std::string::npos) << c.d;
    EXPECT_NE(t.find(std::string("<DigestMethod Algorithm=\"") + c.digest + "\" />"), std::string::npos) << c.d;
  }
}

// The template in a small document is signed and verified by xmlsec1 and the
// signature meets the layout's XML-DSig schema.
TEST(SignatureTemplate, SignedAndVerifiedByXmlsec) {
  TempFolder tmp;
  // A self-signed certificate can later be passed as its own trusted root, so no authority is
  // needed.
  ASSERT_EQ(Executar("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=teste -keyout '" +
                (tmp / "key.pem") + "' -out '" + (tmp / "cert.pem") + "'"),
            0);
  // Without a DTD no attribute counts as an ID, and the "#NFe..." reference would not resolve;
  // this names infNFe's Id as one.
  const std::string idAttr = "--id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe";
  for (TSSLDgst d : {dgstSHA1, dgstSHA256, dgstSHA512}) {
    SCOPED_TRACE(d);
    rtl::WriteFileBytes(tmp / "doc.xml", Documento(GerarSignatureTemplate(kId, true, "", d)));
    // The certificate listed after the key is what xmlsec1 writes into X509Certificate.
    ASSERT_EQ(Executar("xmlsec1 --sign " + idAttr + " --privkey-pem '" + (tmp / "key.pem") + "','" +
                  (tmp / "cert.pem") + "' --output '" + (tmp / "signed.xml") + "' '" + (tmp / "doc.xml") + "'"),
              0);
    const std::string verificar = "xmlsec1 --verify " + idAttr + " --trusted-pem '" + (tmp / "cert.pem") + "' '";
    EXPECT_EQ(Executar(verificar + (tmp / "signed.xml") + "'"), 0);
    const std::string assinado = rtl::ReadFileBytes(tmp / "signed.xml");
    EXPECT_TRUE(PossuiAssinaturaXML(assinado));
    EXPECT_EQ(ExtrairURI(assinado), kId);
    if (d == dgstSHA1) {
      EXPECT_EQ(ValidarAssinatura(tmp / "signed.xml"), "");
    }
    // Changed content no longer verifies.
    rtl::WriteFileBytes(tmp / "tampered.xml", rtl::StringReplace(assinado, "<cUF>43</cUF>", "<cUF>35</cUF>"));
    // cUF lies inside the referenced infNFe, so changing 43 to 35 gives another digest and
    // verification must fail.
    EXPECT_NE(Executar(verificar + (tmp / "tampered.xml") + "'"), 0);
  }
  // Without a certificate in KeyInfo the schema refuses it (the layout requires X509Data).
  rtl::WriteFileBytes(tmp / "doc.xml", Documento(GerarSignatureTemplate(kId, false, "", dgstSHA1)));
  EXPECT_EQ(ValidarAssinatura(tmp / "doc.xml"), "invalid");
}

TEST(DFeUtil, ExtrairURI) {
  const std::string nfe = rtl::ReadFileBytes(std::string(VST_DATA_DIR) + "/samples/nfe_layout4.xml");
  EXPECT_EQ(ExtrairURI(nfe), kId);
  EXPECT_EQ(ExtrairURI(nfe, "Id"), kId);
  EXPECT_EQ(ExtrairURI(nfe, "versao"), "4.00");
  // A missing attribute gives empty text, while one found without proper double quotes raises an
  // exception, as below.
  EXPECT_EQ(ExtrairURI("<a b=\"1\"/>"), "");
  EXPECT_EQ(ExtrairURI("<a xId=\"7\"/>"), "7");  // a name ending in Id matches too
  try {
    ExtrairURI("<a Id='x'/>");
    // Reached only when nothing was thrown. The try block is used because the message is checked
    // as well as the type.
    ADD_FAILURE() << "no exception";
  } catch (const EVstDFeException& e) {
    EXPECT_EQ(e.Message(), "Não encontrei inicio do URI: aspas inicial");
  }
  try {
    ExtrairURI("<a Id=\"x/>");
    ADD_FAILURE() << "no exception";
  } catch (const EVstDFeException& e) {
    EXPECT_EQ(e.Message(), "Não encontrei inicio do URI: aspas final");
  }
}

// This is a text search, not a parse: "<SIGNATUREVALUE" matches as it begins with "<Signature" in
// any case, while the prefix in "<ds:Signature" prevents a match.
TEST(DFeUtil, PossuiAssinatura) {
  EXPECT_TRUE(PossuiAssinaturaXML("<NFe><Signature xmlns=\"x\"/></NFe>"));
  EXPECT_TRUE(PossuiAssinaturaXML("<a><SIGNATUREVALUE>x</SIGNATUREVALUE></a>"));
  EXPECT_FALSE(PossuiAssinaturaXML("<a><ds:Signature/></a>"));
  EXPECT_FALSE(PossuiAssinaturaXML("<NFe/>"));
  EXPECT_TRUE(PossuiAssinaturaXML(
      rtl::ReadFileBytes(std::string(VST_DATA_DIR) + "/samples/envEvento-cancelamento-assinado.xml")));
}

TEST(DFeUtil, ExceptionRoot) {
  const EVstDFeException a("falha");
  const EVstDFeException b = EVstDFeException::CreateTexto("falha");
  EXPECT_EQ(a.Message(), b.Message());
  EXPECT_STREQ(a.ClassName(), "EVstDFeException");
  try {
    throw EVstDFeExceptionNoPrivateKey("sem chave");
  } catch (const EVstDFeException& e) {
    EXPECT_STREQ(e.ClassName(), "EVstDFeExceptionNoPrivateKey");
    EXPECT_EQ(e.Message(), "sem chave");
  }
  // Binding to rtl::Exception shows that a handler for that root also receives these errors, with
  // the text available through what().
  const rtl::Exception& raiz = a;
  EXPECT_STREQ(raiz.what(), "falha");
}
