/*
 * Checks the XML-DSig block that TSignature writes from a key, a digest, a signature value and a
 * certificate. Nothing is signed or verified: the values are placed in a fixed frame as given.
 * GerarXML empties the text before it writes but keeps earlier alerts, and any alert in the list
 * makes it return false. Copying or assigning takes the four values and leaves the writer, with
 * its text and alerts, where it was.
 */
#include "nfe/model/signature.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/gerador.h"
#include "rtl/files.h"
#include "rtl/text.h"
#include "xml_schema.h"

namespace nfe {
namespace {

using ::testing::HasSubstr;

const std::string kAmostra = std::string(VST_DATA_DIR) + "/samples/nfe_layout4.xml";
const std::string kSchemaDSig =
    std::string(VST_SCHEMAS_DIR) + "/ve400/xmldsig-core-schema_v1.01.xsd";

// Finds the tag only when it is written without attributes, and trims the blanks and line breaks
// around its text.
std::string Entre(const std::string& xml, const char* tag) {
  return rtl::Trim(
      rtl::TextBetween(xml, std::string("<") + tag + ">", std::string("</") + tag + ">"));
}

// Empty values are no error. The reference keeps its bare prefix, "#NFe", and the value elements
// are written as an opening and a closing tag instead of the short form.
TEST(TSignature, EmptyValuesGiveEmptyElements) {
  TSignature s;
  ASSERT_TRUE(s.GerarXML());
  EXPECT_EQ(
      s.Gerador().ArquivoFormatoXML,
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
      "<Reference URI=\"#NFe\"><Transforms>"
      "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
      "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
      "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
      "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
      "</Signature>");
  EXPECT_EQ(s.Gerador().ListaDeAlertas.Count(), 0);
}

TEST(TSignature, WritingAgainGivesTheSameBlockAndPath) {
  TSignature s;
  s.URI = "35200114200166000187550010000000071123456780";
  s.DigestValue = "abc=";
  ASSERT_TRUE(s.GerarXML());
  const std::string first = s.Gerador().ArquivoFormatoXML;
  const std::string path = s.Gerador().CaminhoTag;
  // Four runs in all. A tag left open would make the path grow, and text not emptied would repeat
  // the block.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.GerarXML());
  EXPECT_EQ(s.Gerador().ArquivoFormatoXML, first);
  EXPECT_EQ(s.Gerador().CaminhoTag, path);
}

// The values of a real signed invoice: the block is complete and valid
// against the XML-DSig schema, but a real certificate is longer than the
// 999 characters the layout field allows, which the writer reports.
TEST(TSignature, RealCertificateIsWrittenWithTheSizeAlert) {
  const std::string amostra = rtl::ReadFileBytes(kAmostra);
  TSignature s;
  s.URI = "43180906929383000163550010000000261000010301";
  s.DigestValue = Entre(amostra, "DigestValue");
  s.SignatureValue = Entre(amostra, "SignatureValue");
  s.X509Certificate = Entre(amostra, "X509Certificate");
  // The test rests on this: with a shorter certificate in the sample there would be no alert to
  // look for.
  ASSERT_GT(rtl::Utf8Length(s.X509Certificate), 999);

  // False means that there are alerts, not that nothing was written; the block below is complete.
  EXPECT_FALSE(s.GerarXML());
  const std::string& xml = s.Gerador().ArquivoFormatoXML;
  EXPECT_THAT(xml,
              HasSubstr("<Reference URI=\"#NFe43180906929383000163550010000000261000010301\">"));
  EXPECT_THAT(xml, HasSubstr("<X509Certificate>" + s.X509Certificate + "</X509Certificate>"));
  EXPECT_THAT(xml, HasSubstr("<DigestValue>" + s.DigestValue + "</DigestValue>"));
  EXPECT_EQ(testing::ErrosDeSchema(xml, kSchemaDSig), "");
  ASSERT_EQ(s.Gerador().ListaDeAlertas.Count(), 1);
  EXPECT_THAT(s.Gerador().ListaDeAlertas[0], HasSubstr("XS21/X509Certificate(X509 Certificate)"));
  EXPECT_THAT(s.Gerador().ListaDeAlertas[0], HasSubstr("Tamanho maior que o máximo permitido ["));

  // The alerts of an earlier call stay and keep the result false.
  s.X509Certificate = "MIIB";
  EXPECT_FALSE(s.GerarXML());
  EXPECT_THAT(s.Gerador().ArquivoFormatoXML, HasSubstr("<X509Certificate>MIIB</X509Certificate>"));
  EXPECT_EQ(rtl::Pos("<Signature xmlns", s.Gerador().ArquivoFormatoXML, 2), 0);  // emptied first
}

TEST(TSignature, CopyTakesTheValuesNotTheWriter) {
  TSignature origem;
  origem.URI = "35240347508211000101550010000012341402135870";
  origem.DigestValue = "d";
  origem.SignatureValue = "s";
  origem.X509Certificate = "c";
  origem.Gerador().GerarAlerta("X", "Y", "Z", "alerta");

  // Were the writer shared or its alerts copied, the source's alert would make the GerarXML below
  // return false.
  TSignature copia(origem);
  EXPECT_EQ(copia.URI, origem.URI);
  EXPECT_EQ(copia.DigestValue, "d");
  EXPECT_EQ(copia.SignatureValue, "s");
  EXPECT_EQ(copia.X509Certificate, "c");
  EXPECT_NE(&copia.Gerador(), &origem.Gerador());
  EXPECT_EQ(copia.Gerador().ListaDeAlertas.Count(), 0);
  EXPECT_TRUE(copia.GerarXML());

  TSignature alvo;
  // Assignment must leave the target's own writer alone, so this text has to survive it.
  alvo.Gerador().ArquivoFormatoXML = "anterior";
  alvo = origem;
  EXPECT_EQ(alvo.DigestValue, "d");
  EXPECT_EQ(alvo.Gerador().ArquivoFormatoXML, "anterior");
}

}  // namespace
}  // namespace nfe
