// The MDF-e signature block and the processed manifest: a signed manifest
// wrapped with the authority's protocol text stays valid against the
// national schema and its signature still verifies in xmlsec1.
#include <gtest/gtest.h>

#include <string>

#include "foundation/chave_acesso.h"
#include "foundation/gerador.h"
#include "mdfe/proc_mdfe.h"
#include "mdfe/signature.h"
#include "rtl/datetime.h"
#include "mdfe_test_util.h"
#include "ssl_xmlsign_test_util.h"

namespace mdfe {
namespace {

using vst_test::TempDir;

// An unsigned manifest is signed, joined with a protocol by TProcMDFe and checked as one mdfeProc
// document. The tests differ in where the two halves come from: the manifest as text or as a file,
// the protocol as raw text, from single fields, or from a saved receipt or situation answer.
// Wrapping must leave the signed infMDFe as it was, since any change there would break the
// signature. When no envelope can be made, GerarXML returns false, the output stays empty and the
// reasons are in the generator's alerts.
const std::string kSchemaProc = std::string(VST_SCHEMAS_DIR) + "/procMDFe_v3.00.xsd";

// Takes no argument, so the manifest, its protocol and the expected values all use one key.
std::string Chave() {
  return foundation::GerarChaveAcesso(35, rtl::EncodeDate(2025, 3, 10), "11222333000181", 1, 45, 1,
                                      87654321, 58);
}

// A small road manifest of layout 3.00, unsigned, as an issuer's system writes it.
std::string Manifesto() {
  // The invoice carried by the manifest has its own key, with another issuer and model 55 instead
  // of 58.
  const std::string chNFe = foundation::GerarChaveAcesso(35, rtl::EncodeDate(2025, 3, 9),
                                                         "11444777000161", 1, 101, 1, 10000101, 55);
  // The key supplies the Id, the eight-digit code at positions 35 to 42 and the check digit at
  // position 43. Cutting them from one string keeps the three in agreement; for this key cMDF is
  // 87654321.
  const std::string k = Chave();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" Id=\"MDFe" +
         k +
         "\"><ide><cUF>35</cUF><tpAmb>2</tpAmb><tpEmit>2</tpEmit><mod>58</mod><serie>1</serie>"
         "<nMDF>45</nMDF><cMDF>" +
         k.substr(35, 8) + "</cMDF><cDV>" + k.substr(43) +
         "</cDV><modal>1</modal><dhEmi>2025-03-10T08:30:00-03:00</dhEmi><tpEmis>1</tpEmis>"
         "<procEmi>0</procEmi><verProc>Vestrel 1.0</verProc><UFIni>SP</UFIni><UFFim>MG</UFFim>"
         "<infMunCarrega><cMunCarrega>3550308</cMunCarrega><xMunCarrega>SAO PAULO</xMunCarrega>"
         "</infMunCarrega></ide><emit><CNPJ>11222333000181</CNPJ><IE>110042490114</IE>"
         "<xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro>"
         "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
         "</enderEmit></emit><infModal versaoModal=\"3.00\"><rodo><veicTracao><placa>ABC1D23</placa>"
         "<tara>8500</tara><condutor><xNome>JOSE DA SILVA</xNome><CPF>52998224725</CPF></condutor>"
         "<tpRod>03</tpRod><tpCar>02</tpCar><UF>SP</UF></veicTracao></rodo></infModal><infDoc>"
         "<infMunDescarga><cMunDescarga>3106200</cMunDescarga><xMunDescarga>BELO HORIZONTE"
         "</xMunDescarga><infNFe><chNFe>" +
         chNFe +
         "</chNFe></infNFe></infMunDescarga></infDoc><tot><qNFe>1</qNFe><vCarga>1500.00</vCarga>"
         "<cUnid>01</cUnid><qCarga>120.5000</qCarga></tot></infMDFe></MDFe>";
}

// The protocol as the authority sends it: an escaped "&" in xMotivo.
std::string Protocolo(const std::string& chave, const std::string& nProt = "935250000000045") {
  // digVal is a fixed text, not the digest of the signed manifest, so these tests do not show that
  // the two are compared.
  return "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe" + nProt +
         "\"><tpAmb>2</tpAmb><verAplic>SVRS20250101</verAplic><chMDFe>" + chave +
         "</chMDFe><dhRecbto>2025-03-10T08:31:02-03:00</dhRecbto><nProt>" + nProt +
         "</nProt><digVal>bm90IGEgcmVhbCBkaWdlc3Q=</digVal><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso do MDF-e &amp; conferido</xMotivo></infProt></protMDFe>";
}

TEST(TSignatureMDFe, BlockNamesTheManifestAndWritesEmptyValuesAsStartAndEndTags) {
  TSignature s;
  // Called with no URI, digest or certificate. The result is not checked here, only that the empty
  // elements are written as start and end tags.
  s.GerarXML();
  const std::string& xml = s.Gerador().ArquivoFormatoXML;
  EXPECT_NE(xml.find("<Reference URI=\"#MDFe\">"), std::string::npos);
  EXPECT_NE(xml.find("<DigestValue></DigestValue>"), std::string::npos);
  EXPECT_NE(xml.find("<SignatureValue></SignatureValue>"), std::string::npos);
  EXPECT_NE(xml.find("<X509Certificate></X509Certificate>"), std::string::npos);
  // The URI is given as the bare key; the block itself adds the # and the MDFe prefix, to match
  // the Id of infMDFe.
  s.URI = Chave();
  EXPECT_TRUE(s.GerarXML());
  EXPECT_EQ(s.Gerador().ArquivoFormatoXML.find("<Signature"), 0u);  // replaced, not appended
  EXPECT_NE(s.Gerador().ArquivoFormatoXML.find("URI=\"#MDFe" + Chave() + "\""), std::string::npos);
  // The copy must carry the reference prefix as well as the URI, or its Reference would no longer
  // name the manifest.
  TSignature copia = s;
  EXPECT_EQ(copia.PrefixoReferencia(), "MDFe");
  EXPECT_EQ(copia.URI, s.URI);
}

// The folder holds the manifest and answer files that the tests hand over by path, and ssl both
// signs and validates.
class TProcMDFeTest : public ::testing::Test {
protected:
  testing::FusoDosEstados fuso;
  TempDir dir;
  std::unique_ptr<dfe::TDFeSSL> ssl = vst_test::NovoAssinador();
};

TEST_F(TProcMDFeTest, SignedManifestAndRawProtocolGiveAValidVerifiedEnvelope) {
  // The second and third arguments name the document element and the element that is signed. The
  // protocol is added later, outside infMDFe, so it is not covered by the signature.
  const std::string assinado = ssl->Assinar(Manifesto(), "MDFe", "infMDFe");
  ASSERT_NE(assinado.find("<SignatureValue>"), std::string::npos);
  TProcMDFe p;
  p.Versao = "3.00";
  // Both halves are given as text here, so no path is set and no protocol field has to be filled.
  p.XML_MDFe = assinado;
  p.XML_Prot = Protocolo(Chave());
  ASSERT_TRUE(p.GerarXML()) << p.Gerador().ListaDeAlertas.Text();
  const std::string xml = p.Gerador().ArquivoFormatoXML;
  EXPECT_EQ(xml.find("<?xml"), 0u);
  EXPECT_EQ(xml.find("<?xml", 1), std::string::npos);  // the manifest's own declaration is dropped
  EXPECT_NE(xml.find(p.XML_Prot), std::string::npos);   // spliced as received
  // The escape must survive the joining: decoding it would leave a bare & and make the envelope
  // malformed.
  EXPECT_NE(xml.find("&amp; conferido"), std::string::npos);
  std::string msg;
  EXPECT_TRUE(ssl->Validar(xml, kSchemaProc, msg)) << msg;
  EXPECT_TRUE(vst_test::XmllintValida(dir, xml, kSchemaProc));
  // Checked on the finished envelope, not on the signed manifest, because the joining is the step
  // that could damage the signed bytes.
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, xml, vst_test::kNsMDFe, "infMDFe"));
}

TEST_F(TProcMDFeTest, ProtocolComposedFromTheFieldsOfAManifestFile) {
  const std::string assinado = ssl->Assinar(Manifesto(), "MDFe", "infMDFe");
  const std::string arquivo = dir / "mdfe.xml";
  vst_test::GravarArquivo(arquivo, assinado);
  TProcMDFe p;
  // Only the path is given; the key is left unset so that it has to come from the file.
  p.PathMDFe = arquivo;
  p.Versao = "3.00";
  p.tpAmb = foundation::taHomologacao;
  // The angle brackets have to be escaped when the protocol is composed, or the validation below
  // would fail on malformed XML.
  p.verAplic = "SP_MDFE<1>";
  p.dhRecbto = rtl::EncodeDateTime(2025, 3, 10, 8, 31, 2);
  p.nProt = "935250000000045";
  p.cStat = 100;
  p.xMotivo = "Autorizado & conferido";
  ASSERT_TRUE(p.GerarXML()) << p.Gerador().ListaDeAlertas.Text();
  EXPECT_EQ(p.chMDFe, Chave());  // taken from the manifest's Id
  const std::string xml = p.Gerador().ArquivoFormatoXML;
  // The field was filled with 08:31:02 and no zone; the -03:00 is added when the protocol is
  // written.
  EXPECT_NE(xml.find("<dhRecbto>2025-03-10T08:31:02-03:00</dhRecbto>"), std::string::npos);
  // The field holds a plain &, so in this path it is escaped once, while a protocol given as text
  // is not touched.
  EXPECT_NE(xml.find("<xMotivo>Autorizado &amp; conferido</xMotivo>"), std::string::npos);
  std::string msg;
  EXPECT_TRUE(ssl->Validar(xml, kSchemaProc, msg)) << msg;
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, xml, vst_test::kNsMDFe, "infMDFe"));

  // With no protocol number the protocol is still composed from the key.
  TProcMDFe semNumero;
  semNumero.PathMDFe = arquivo;
  semNumero.Versao = "3.00";
  // True means only that the envelope was written; this one is not checked against the schema.
  EXPECT_TRUE(semNumero.GerarXML());
  EXPECT_NE(semNumero.XML_Prot.find("<nProt></nProt>"), std::string::npos);
}

TEST_F(TProcMDFeTest, ReceiptAnswerGivesTheMatchingProtocolAsReceived) {
  const std::string arquivo = dir / "mdfe.xml";
  vst_test::GravarArquivo(arquivo, ssl->Assinar(Manifesto(), "MDFe", "infMDFe"));
  // A second manifest of the same issuer, number 46, so that the receipt covers more than ours.
  const std::string outra = foundation::GerarChaveAcesso(
      35, rtl::EncodeDate(2025, 3, 10), "11222333000181", 1, 46, 1, 12121212, 58);
  const std::string nosso = Protocolo(Chave(), "935250000000099");
  const std::string recibo = dir / "recibo.xml";
  // The other manifest's protocol comes first, so code that simply took the first protocol in the
  // lot would fail here. The choice has to go by the key.
  vst_test::GravarArquivo(recibo,
                          "<retConsReciMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/"
                          "mdfe\"><tpAmb>2</tpAmb><cStat>104</cStat>" +
                              Protocolo(outra, "935250000000098") + nosso + "</retConsReciMDFe>");
  TProcMDFe p;
  p.PathMDFe = arquivo;
  p.PathRetConsReciMDFe = recibo;
  p.Versao = "3.00";
  ASSERT_TRUE(p.GerarXML()) << p.Gerador().ListaDeAlertas.Text();
  EXPECT_EQ(p.nProt, "935250000000099");
  // The text is taken over as it stands in the answer, with its &amp; and its Id, not composed
  // again from the fields.
  EXPECT_EQ(p.XML_Prot, nosso);
  std::string msg;
  EXPECT_TRUE(ssl->Validar(p.Gerador().ArquivoFormatoXML, kSchemaProc, msg)) << msg;
}

TEST_F(TProcMDFeTest, SituationAnswerOfACancelledManifestTakesTheCancellation) {
  const std::string arquivo = dir / "mdfe.xml";
  vst_test::GravarArquivo(arquivo, ssl->Assinar(Manifesto(), "MDFe", "infMDFe"));
  const std::string situacao = dir / "sit.xml";
  // The answer holds two dates and two numbers: the authorisation of 10 March with number 1 and
  // the cancellation of 11 March with number 2.
  vst_test::GravarArquivo(
      situacao, "<retConsSitMDFe versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>RS1</verAplic>"
                "<cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo><chMDFe>" +
                    Chave() +
                    "</chMDFe><protMDFe><infProt><dhRecbto>2025-03-10T08:31:02-03:00</dhRecbto>"
                    "<nProt>1</nProt></infProt></protMDFe><procEventoMDFe><infCanc>"
                    "<dhRecbto>2025-03-11T09:00:00-03:00</dhRecbto><nProt>2</nProt></infCanc>"
                    "</procEventoMDFe></retConsSitMDFe>");
  TProcMDFe p;
  p.PathMDFe = arquivo;
  p.PathRetConsSitMDFe = situacao;
  p.Versao = "3.00";
  ASSERT_TRUE(p.GerarXML()) << p.Gerador().ListaDeAlertas.Text();
  // With status 101 the date and number must both come from infCanc; mixing them with the
  // authorisation's would describe neither act.
  EXPECT_NE(p.XML_Prot.find("<dhRecbto>2025-03-11T09:00:00-03:00</dhRecbto><nProt>2</nProt>"),
            std::string::npos);
  // This protocol is composed from fields, and its infProt is written without an Id.
  EXPECT_EQ(p.XML_Prot.find("<infProt Id"), std::string::npos);
  EXPECT_NE(p.XML_Prot.find("<chMDFe>" + Chave() + "</chMDFe>"), std::string::npos);
}

TEST_F(TProcMDFeTest, NoEnvelopeMeansFalseWithTheReason) {
  TProcMDFe p;
  // This file is never created, and no key or protocol is given either.
  p.PathMDFe = dir / "falta.xml";
  EXPECT_FALSE(p.GerarXML());
  // Both reasons must be there: generation goes on after the missing file and also reports the
  // missing key.
  const std::string alertas = p.Gerador().ListaDeAlertas.Text();
  EXPECT_NE(alertas.find("ID:XR04/MDFe(MDFe) - Arquivo não encontrado."), std::string::npos);
  EXPECT_NE(alertas.find("ID:XR01/ID/MDFe(Numero da chave do MDFe) - Nenhum valor informado."),
            std::string::npos);
  // No partial text is left that a caller could save by mistake.
  EXPECT_EQ(p.Gerador().ArquivoFormatoXML, "");

  // A protocol alone is not enough, even though it names the key; without the manifest there is
  // nothing to wrap.
  TProcMDFe semManifesto;
  semManifesto.XML_Prot = Protocolo(Chave());
  EXPECT_FALSE(semManifesto.GerarXML());
  EXPECT_EQ(semManifesto.Gerador().ArquivoFormatoXML, "");
}

}  // namespace
}  // namespace mdfe
