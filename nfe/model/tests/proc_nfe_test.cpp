/*
 * Checks how TProcNFe joins an NF-e and its protocol into one nfeProc envelope. The NF-e comes as
 * text or from a file; the protocol comes as text, from the answer to a receipt or status query,
 * or is composed from single fields. GerarXML leaves the envelope in the writer and what it found
 * in the object's own properties, and the tests read both. When no envelope can be made it returns
 * false and an alert holds the reason. The fixture supplies a temporary folder for the input files
 * and fixes the time-zone offsets, which are global state.
 */
#include "nfe/model/proc_nfe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/gerador.h"
#include "foundation/time_zone.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/text.h"
#include "xml_schema.h"

namespace nfe {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The folder macros must come from the build. The constants below are built from this one, which
// works because objects in one source file are initialised in the order they are declared.
const std::string kAmostras = std::string(VST_DATA_DIR) + "/samples/";
const std::string kNFe = kAmostras + "nfe_layout4.xml";
// This must be the key inside the sample NF-e. Several tests put another key in its place by text
// replacement, and that would silently change nothing if the two differed.
const std::string kChave = "43180906929383000163550010000000261000010301";
const std::string kSchemaProc = std::string(VST_SCHEMAS_DIR) + "/ve400/procNFe_v4.00.xsd";

// Builds a protocol as an authority would send it, with no Id on infProt. The arguments go in as
// they are, so a text with special characters must arrive already escaped, as in "Autorizado &amp;
// conferido".
std::string Protocolo(const std::string& chave, const std::string& nProt,
                      const std::string& xMotivo = "Autorizado o uso da NF-e") {
  return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>RS20180925</verAplic>"
         "<chNFe>" +
         chave +
         "</chNFe><dhRecbto>2018-09-25T15:20:11-03:00</dhRecbto>"
         "<nProt>" +
         nProt +
         "</nProt><digVal>Hwr3X8T6PR7EUzdSHZYeHpn14e4=</digVal>"
         "<cStat>100</cStat><xMotivo>" +
         xMotivo + "</xMotivo></infProt></protNFe>";
}

// Time-zone offsets from the state table, whatever the machine's zone.
class TProcNFeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta_ = rtl::MakeTempFolder("nfemodel-proc");
    // The current settings have to be read before the mode is changed, or TearDown would restore
    // the test's own mode.
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);
  }
  // The time-zone settings belong to the whole process, so a mode left behind would change the
  // offsets that later tests write.
  void TearDown() override {
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    if (modo_ == foundation::tzManual) foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
    std::filesystem::remove_all(pasta_);
  }
  // Writes a file into the test's folder and returns its full path. A name used twice is
  // overwritten, which the loops below rely on, and the file lives until TearDown.
  std::string Arquivo(const std::string& nome, const std::string& conteudo) {
    const std::string path = rtl::IncludeTrailingPathDelimiter(pasta_) + nome;
    rtl::WriteFileBytes(path, conteudo);
    return path;
  }
  static std::string Alertas(const TProcNFe& p) { return p.Gerador().ListaDeAlertas.Text(); }

  std::string pasta_;
  foundation::TTimeZoneModoDeteccao modo_ = foundation::tzSistema;
  std::string texto_;
};

TEST_F(TProcNFeTest, TextsGivenBuildAValidEnvelope) {
  TProcNFe p;
  p.Versao = "4.00";
  p.XML_NFe = rtl::ReadFileBytes(kNFe);
  p.XML_prot = Protocolo(kChave, "143180000012345");
  p.PathNFe = "/nao/existe.xml";  // ignored when the texts are given
  p.PathRetConsReciNFe = "/nao/existe-pro-rec.xml";

  ASSERT_TRUE(p.GerarXML()) << Alertas(p);
  const std::string& xml = p.Gerador().ArquivoFormatoXML;
  EXPECT_THAT(xml,
              StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"));
  // Positions start at 1 and 0 means not found. The envelope's own declaration is at position 1,
  // so a search from 2 can only meet a second one.
  EXPECT_EQ(rtl::Pos("<?xml", xml, 2), 0);  // the NF-e's own declaration is dropped
  // The protocol given as text must follow the NF-e directly and unchanged.
  EXPECT_THAT(xml, HasSubstr("</NFe>" + p.XML_prot + "</nfeProc>"));
  EXPECT_EQ(testing::ErrosDeSchema(xml, kSchemaProc), "");
}

TEST_F(TProcNFeTest, OnlyTheNFeOfAnEarlierEnvelopeIsCarriedOver) {
  TProcNFe p;
  p.Versao = "4.00";
  // This sample is already an envelope with a protocol. The new protocol has a different number,
  // which tells which of the two ended up in the result.
  p.XML_NFe = rtl::ReadFileBytes(kAmostras + "nfe_layout4_com_prot.xml");
  p.XML_prot = Protocolo(kChave, "143180000099999");
  ASSERT_TRUE(p.GerarXML()) << Alertas(p);
  const std::string& xml = p.Gerador().ArquivoFormatoXML;
  EXPECT_EQ(rtl::Pos("<nfeProc", xml, 2), rtl::Pos("<nfeProc", xml));   // one envelope
  EXPECT_EQ(rtl::Pos("<protNFe", xml), rtl::LastPos("<protNFe", xml));  // one protocol, ours
  EXPECT_THAT(xml, HasSubstr("143180000099999"));
  EXPECT_EQ(testing::ErrosDeSchema(xml, kSchemaProc), "");
}

TEST_F(TProcNFeTest, ProtocolComposedFromTheFields) {
  // The first four fields are input; dhRecbto and id are the texts expected in the protocol. An
  // empty id means that the Id attribute is not checked for that row.
  struct Caso {
    const char* versao;
    const char* verAplic;
    const char* nProt;
    const char* chave;
    const char* dhRecbto;
    const char* id;
  };
  // All rows use the same local time, 15:20:11, so only the offset can differ. In the second row
  // verAplic names no single state and the key decides: it starts with 13, for AM, which gives
  // -04:00 where the RS rows give -03:00.
  const Caso casos[] = {
      // Layout 4.00: the offset of the authority's state (RS, before daylight saving).
      {"4.00", "RS20180925", "143180000012345", kChave.c_str(), "2018-09-25T15:20:11-03:00",
       "ID143180000012345"},
      // A contingency authority: the offset of the key's state (AM).
      {"4.00", "SVRS201809", "113180000000077", "13180906929383000163550010000000261000010301",
       "2018-09-25T15:20:11-04:00", "ID113180000000077"},
      // A number that already holds ID is not prefixed again.
      {"4.00", "RS20180925", "ID143180000012345", kChave.c_str(), "2018-09-25T15:20:11-03:00",
       "ID143180000012345"},
      // Layout 2.00: no offset.
      {"2.00", "RS20180925", "143180000012345", kChave.c_str(), "2018-09-25T15:20:11", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.verAplic + std::string(" ") + c.versao);
    std::string nfe = rtl::ReadFileBytes(kNFe);
    // The key is replaced throughout the NF-e, its Id included. chNFe is left unset on purpose, so
    // that GerarXML has to find the key there.
    nfe = rtl::StringReplace(nfe, kChave, c.chave);
    TProcNFe p;
    p.PathNFe = Arquivo("nfe.xml", nfe);
    p.Versao = c.versao;
    p.tpAmb = foundation::taHomologacao;
    p.verAplic = c.verAplic;
    p.nProt = c.nProt;
    p.dhRecbto = rtl::EncodeDateTime(2018, 9, 25, 15, 20, 11);
    p.digVal = "Hwr3X8T6PR7EUzdSHZYeHpn14e4=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";

    ASSERT_TRUE(p.GerarXML()) << Alertas(p);
    EXPECT_EQ(p.chNFe, c.chave);  // taken from the NF-e's Id
    // XML_NFe now holds the text that came from the file. It still has its declaration, which is
    // dropped only on the way into the envelope, and it has CRLF line ends.
    EXPECT_THAT(p.XML_NFe, StartsWith("<?xml"));
    EXPECT_THAT(p.XML_NFe, HasSubstr("\r\n"));
    EXPECT_THAT(p.XML_prot, HasSubstr(std::string("<dhRecbto>") + c.dhRecbto + "</dhRecbto>"));
    EXPECT_THAT(p.XML_prot, HasSubstr("<tpAmb>2</tpAmb>"));
    EXPECT_THAT(p.XML_prot, HasSubstr("<cStat>100</cStat>"));
    if (*c.id) {
      EXPECT_THAT(p.XML_prot, HasSubstr(std::string("<infProt Id=\"") + c.id + "\">"));
    }
    // The schema is that of layout 4.00, so the 2.00 row cannot be held against it; the row whose
    // number itself starts with ID is left out too.
    if (std::string(c.versao) == "4.00" && std::string(c.nProt).find("ID") == std::string::npos) {
      EXPECT_EQ(testing::ErrosDeSchema(p.Gerador().ArquivoFormatoXML, kSchemaProc), "");
    }
  }
}

// Values that come from an authority's answer are escaped when the protocol
// is written from the fields, so the envelope stays well-formed.
TEST_F(TProcNFeTest, AnswerValuesAreEscapedInTheComposedProtocol) {
  TProcNFe p;
  p.PathNFe = Arquivo("nfe.xml", rtl::ReadFileBytes(kNFe));
  p.Versao = "4.00";
  p.verAplic = "RS<2018>&\"1\"";
  p.nProt = "143180000012345";
  p.dhRecbto = rtl::EncodeDateTime(2018, 9, 25, 15, 20, 11);
  // A status that is a rejection does not stop the envelope: GerarXML still returns true here.
  p.cStat = 539;
  p.xMotivo = "Rejeição: Duplicidade de NF-e & diferença na chave <chNFe>";
  ASSERT_TRUE(p.GerarXML()) << Alertas(p);
  const std::string& xml = p.Gerador().ArquivoFormatoXML;
  EXPECT_EQ(testing::ErrosDeSintaxe(xml), "");
  // TextoDoElemento gives the text with its entities resolved, so equality shows that each value
  // was escaped exactly once. Escaped twice, it would come back with a visible &amp;.
  EXPECT_EQ(testing::TextoDoElemento(xml, "xMotivo"), p.xMotivo);
  EXPECT_EQ(testing::TextoDoElemento(xml, "verAplic"), p.verAplic);
}

TEST_F(TProcNFeTest, ReceiptAnswerGivesTheMatchingProtocol) {
  const std::string outra1 = "43180906929383000163550010000000251000010309";
  const std::string outra2 = "43180906929383000163550010000000271000010316";
  // The invoice's protocol carries an escaped text: it must be spliced as received.
  const std::string nosso = Protocolo(kChave, "143180000000002", "Autorizado &amp; conferido");
  // The invoice's own protocol stands between those of two others, so taking simply the first or
  // the last group would fail the test.
  const std::string resposta =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe versao=\"4.00\" "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>RS20180925</verAplic>"
      "<nRec>431000012345678</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
      "<cUF>43</cUF><dhRecbto>2018-09-25T15:20:11-03:00</dhRecbto>" +
      Protocolo(outra1, "143180000000001") + nosso + Protocolo(outra2, "143180000000003") +
      "</retConsReciNFe>";

  TProcNFe p;
  p.Versao = "4.00";
  p.PathNFe = Arquivo("nfe.xml", rtl::ReadFileBytes(kNFe));
  p.PathRetConsReciNFe = Arquivo("pro-rec.xml", resposta);
  ASSERT_TRUE(p.GerarXML()) << Alertas(p);
  // The number was not set beforehand; it is filled in from the group whose key matches.
  EXPECT_EQ(p.nProt, "143180000000002");
  EXPECT_EQ(p.XML_prot, nosso);  // the first group's alert is gone, the text is as received
  EXPECT_EQ(p.Gerador().ListaDeAlertas.Count(), 0);
  const std::string& xml = p.Gerador().ArquivoFormatoXML;
  EXPECT_EQ(testing::ErrosDeSchema(xml, kSchemaProc), "");
  // Read back as XML the entity is a plain ampersand, while XML_prot above still holds it as
  // &amp;.
  EXPECT_EQ(testing::TextoDoElemento(xml, "xMotivo"), "Autorizado & conferido");

  // A protocol number set by the caller picks the group that carries it, never another invoice's.
  TProcNFe q;
  q.Versao = "4.00";
  // With X in place of the key no group can match by key, which leaves nProt to decide. It ends in
  // 3, the number of the third group, so the protocol must carry the key outra2.
  q.PathNFe = Arquivo("sem-chave.xml", rtl::StringReplace(rtl::ReadFileBytes(kNFe), kChave, "X"));
  q.PathRetConsReciNFe = p.PathRetConsReciNFe;
  q.nProt = "143180000000003";
  q.GerarXML();
  EXPECT_THAT(q.XML_prot, HasSubstr(outra2));

  // No group of this invoice: no envelope, and the reason is reported.
  TProcNFe r;
  r.Versao = "4.00";
  // Here the NF-e has a key that none of the three groups carries, and no nProt is set to choose
  // one. Taking any group would pair the invoice with a protocol of another.
  r.PathNFe =
      Arquivo("nfe-outra.xml", rtl::StringReplace(rtl::ReadFileBytes(kNFe), kChave,
                                                  "43180906929383000163550010000000991000010300"));
  r.PathRetConsReciNFe = p.PathRetConsReciNFe;
  EXPECT_FALSE(r.GerarXML());
  EXPECT_TRUE(r.XML_prot.empty());
  EXPECT_THAT(Alertas(r),
              HasSubstr("XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado"));
}

TEST_F(TProcNFeTest, StatusAnswerOfACancelledInvoiceTakesTheCancellation) {
  // The answer holds two numbers and two times: infProt has the authorisation, ending in 001, of 2
  // May, and infCanc the cancellation, ending in 999, of 3 May. With cStat 101 the Id, nProt and
  // dhRecbto come from infCanc, and the environment, application version, status and reason from
  // infProt.
  const std::string resposta =
      "<retConsSitNFe versao=\"2.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "<infProt><tpAmb>2</tpAmb><verAplic>RS20110101</verAplic><cStat>101</cStat>"
      "<xMotivo>Cancelamento de NF-e homologado &amp; registrado</xMotivo><chNFe>" +
      kChave +
      "</chNFe>"
      "<dhRecbto>2011-05-02T10:00:00</dhRecbto><nProt>143110000000001</nProt>"
      "<digVal>Hwr3X8T6PR7EUzdSHZYeHpn14e4=</digVal></infProt>"
      "<infCanc><dhRecbto>2011-05-03T11:30:00</dhRecbto><nProt>143110000000999</nProt></infCanc>"
      "</retConsSitNFe>";
  TProcNFe p;
  p.Versao = "2.00";
  p.PathNFe = Arquivo("nfe.xml", rtl::ReadFileBytes(kNFe));
  p.PathRetConsSitNFe = Arquivo("sit.xml", resposta);
  ASSERT_TRUE(p.GerarXML()) << Alertas(p);
  // The version is the caller's 2.00, not the 2.01 of the answer, and in that layout the time
  // carries no offset.
  EXPECT_THAT(p.XML_prot, StartsWith("<protNFe versao=\"2.00\"><infProt Id=\"ID143110000000999\">"
                                     "<tpAmb>2</tpAmb><verAplic>RS20110101</verAplic>"));
  EXPECT_THAT(p.XML_prot, HasSubstr("<dhRecbto>2011-05-03T11:30:00</dhRecbto>"
                                    "<nProt>143110000000999</nProt>"));
  EXPECT_THAT(p.XML_prot, HasSubstr("<cStat>101</cStat>"));
  // Spliced as received: the answer's entity stays an entity.
  EXPECT_THAT(p.XML_prot,
              HasSubstr("<xMotivo>Cancelamento de NF-e homologado &amp; registrado</xMotivo>"));
  EXPECT_EQ(testing::ErrosDeSintaxe(p.Gerador().ArquivoFormatoXML), "");

  // An authorised one takes the authorisation.
  TProcNFe q;
  q.Versao = "2.00";
  q.PathNFe = p.PathNFe;
  // Status 100 and a renamed opening tag leave no cancellation to be found, so the number has to
  // be infProt's, ending in 001.
  q.PathRetConsSitNFe = Arquivo(
      "sit100.xml", rtl::StringReplace(rtl::StringReplace(resposta, "<cStat>101", "<cStat>100"),
                                       "<infCanc>", "<infCancX>"));
  ASSERT_TRUE(q.GerarXML()) << Alertas(q);
  EXPECT_THAT(q.XML_prot, HasSubstr("<nProt>143110000000001</nProt>"));
}

TEST_F(TProcNFeTest, NoEnvelopeMeansFalseWithTheReason) {
  // The rows fill these fields by position, so their order matters. An empty text leaves the
  // property of the same purpose empty, and alerta is a part of the alert expected.
  struct Caso {
    const char* nome;
    std::string nfe, prot, pathNFe, pathRecibo, pathSituacao, nProt;
    const char* alerta;
  };
  const std::string nfe = rtl::ReadFileBytes(kNFe);
  const std::string recibo =
      Arquivo("pro-rec.xml",
              "<retConsReciNFe>" + Protocolo(kChave, "143180000000002") + "</retConsReciNFe>");
  // Missing and unusable content are told apart. An empty NF-e text gives "Nenhum valor
  // informado"; "<nfe/>", whose name differs in case, and the first half of the sample, which
  // opens NFe without closing it, give "Conteúdo inválido".
  const Caso casos[] = {
      // The missing NF-e file is not forgotten when the receipt holds the protocol.
      {"nfe ausente", "", "", pasta_ + "/nao-existe.xml", recibo, "", "143180000000002",
       "XR04/NFE(NFE) - Arquivo não encontrado"},
      {"recibo ausente", "", "", Arquivo("n.xml", nfe), pasta_ + "/nao.xml", "", "",
       "XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado"},
      {"situacao ausente", "", "", Arquivo("n.xml", nfe), "", pasta_ + "/nao.xml", "",
       "XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado"},
      {"nada", "", "", "", "", "", "",
       "XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado"},
      {"so a nfe", nfe, "", "", "", "", "", "XR06/PROTOCOLO(PROTOCOLO) - Nenhum valor informado"},
      {"so o protocolo", "", Protocolo(kChave, "1"), "", "", "", "",
       "XR04/NFE(NFE) - Nenhum valor informado"},
      {"sem elemento NFe", "<nfe/>", Protocolo(kChave, "1"), "", "", "", "",
       "XR04/NFE(NFE) - Conteúdo inválido"},
      {"NFe cortada", nfe.substr(0, nfe.size() / 2), Protocolo(kChave, "1"), "", "", "", "",
       "XR04/NFE(NFE) - Conteúdo inválido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TProcNFe p;
    p.Versao = "4.00";
    p.XML_NFe = c.nfe;
    p.XML_prot = c.prot;
    p.PathNFe = c.pathNFe;
    p.PathRetConsReciNFe = c.pathRecibo;
    p.PathRetConsSitNFe = c.pathSituacao;
    p.nProt = c.nProt;
    // Planted to show that a failed call leaves the writer's earlier text alone. A caller must
    // therefore go by the returned value, since the text may belong to a previous envelope.
    p.Gerador().ArquivoFormatoXML = "anterior";
    EXPECT_FALSE(p.GerarXML());
    EXPECT_THAT(Alertas(p), HasSubstr(c.alerta));
    EXPECT_EQ(p.Gerador().ArquivoFormatoXML, "anterior");
  }
}

TEST_F(TProcNFeTest, CopyTakesEveryPropertyButTheWriter) {
  // The text properties get values that differ from one another, so a copy that mixes up two of
  // them is caught. A property added to the class has to be added here by hand, both when setting
  // and when comparing.
  TProcNFe o;
  o.PathNFe = "a";
  o.PathRetConsReciNFe = "b";
  o.PathRetConsSitNFe = "c";
  o.tpAmb = foundation::taHomologacao;
  o.verAplic = "v";
  o.chNFe = kChave;
  // Half a day is exact in binary, so the copy can be compared with plain equality.
  o.dhRecbto = 45000.5;
  o.nProt = "n";
  o.digVal = "d";
  o.cStat = 100;
  o.xMotivo = "m";
  o.Versao = "4.00";
  o.XML_NFe = "x";
  o.XML_prot = "y";
  // The alert lives in the writer of the source. The copy must start with a writer of its own and
  // no alerts.
  o.Gerador().GerarAlerta("A", "B", "C", "D");
  const TProcNFe c(o);
  EXPECT_EQ(c.PathNFe, "a");
  EXPECT_EQ(c.PathRetConsReciNFe, "b");
  EXPECT_EQ(c.PathRetConsSitNFe, "c");
  EXPECT_EQ(c.tpAmb, foundation::taHomologacao);
  EXPECT_EQ(c.verAplic, "v");
  EXPECT_EQ(c.chNFe, kChave);
  EXPECT_EQ(c.dhRecbto, 45000.5);
  EXPECT_EQ(c.nProt, "n");
  EXPECT_EQ(c.digVal, "d");
  EXPECT_EQ(c.cStat, 100);
  EXPECT_EQ(c.xMotivo, "m");
  EXPECT_EQ(c.Versao, "4.00");
  EXPECT_EQ(c.XML_NFe, "x");
  EXPECT_EQ(c.XML_prot, "y");
  EXPECT_EQ(c.Gerador().ListaDeAlertas.Count(), 0);
}

}  // namespace
}  // namespace nfe
