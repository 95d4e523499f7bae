// The MDF-e status, receipt, protocol-query, not-closed and distribution
// messages: every request valid against its national schema, every answer
// read as the authority writes it (accented and escaped reasons included).
#include <gtest/gtest.h>

#include <string>

#include "foundation/chave_acesso.h"
#include "mdfe/cons_mdfe_nao_enc.h"
#include "mdfe/cons_reci_mdfe.h"
#include "mdfe/cons_sit_mdfe.h"
#include "mdfe/cons_stat_serv_mdfe.h"
#include "mdfe/dist_dfe_int_mdfe.h"
#include "mdfe/ret_env_mdfe.h"
#include "rtl/datetime.h"
#include "rtl/text.h"
#include "doc_zip_test_util.h"
#include "ssl_xmlsign_test_util.h"

namespace mdfe {
namespace {

using vst_test::TempDir;

// Request tests fill a message object, call GerarXML and read the text from
// Gerador().ArquivoFormatoXML, which then goes through two independent schema validators. Answer
// tests go the other way: they put a literal document in Leitor().Arquivo, call LerXML and check
// the public fields it filled. The helpers at the top build the keys, root attributes and protocol
// text, so an expected value is rebuilt by the same call that wrote it. Several answer tests load
// a second document into the same object, which shows what a new read clears and what it keeps.
const std::string kSchemas = VST_SCHEMAS_DIR;

// Only the manifest number varies, so Chave(45) and Chave(46) are two manifests of one issuer and
// month. The result depends on nothing but the arguments, which lets a test call it again for the
// expected value.
std::string Chave(int numero = 45) {
  return foundation::GerarChaveAcesso(43, rtl::EncodeDate(2025, 3, 10), "11222333000181", 1,
                                      numero, 1, 87654321, 58);
}

// Starts with a blank so that it can follow an element name directly. It fixes the version at
// 3.00; the distribution messages use 1.00 and write their own attributes.
std::string Ns() { return std::string(" xmlns=\"") + NAME_SPACE_MDFE + "\" versao=\"3.00\""; }

// xMotivo stays the same whatever cStat is passed, so tests must tell the cases apart by the code.
// The block carries no xmlns of its own, and tests compare it character by character with the text
// the reader kept.
std::string Protocolo(const std::string& chave, const std::string& nProt, int cStat = 100) {
  return "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe" + nProt + "\"><tpAmb>2</tpAmb>"
         "<verAplic>SVRS-1</verAplic><chMDFe>" + chave + "</chMDFe><dhRecbto>2025-03-10T08:31:02-03:00"
         "</dhRecbto><nProt>" + nProt + "</nProt><digVal>ZGlnZXN0</digVal><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>";
}

// GoogleTest builds a new fixture for each test, so the folder and the SSL object are not shared
// between tests.
class MensagensMDFeTest : public ::testing::Test {
protected:
  // Both checks use EXPECT, so the second validator still runs after the first has refused the
  // text. The returned value is that of the component's validator alone; a refusal by xmllint
  // shows only as a test failure.
  bool Valida(const std::string& xml, const std::string& schema) {
    std::string msg;
    const bool ok = ssl->Validar(xml, kSchemas + "/" + schema, msg);
    EXPECT_TRUE(ok) << msg << "\n" << xml;
    EXPECT_TRUE(vst_test::XmllintValida(dir, xml, kSchemas + "/" + schema)) << xml;
    return ok;
  }

  TempDir dir;
  // Used here for schema validation only; no message in these tests is signed.
  std::unique_ptr<dfe::TDFeSSL> ssl = vst_test::NovoAssinador();
};

TEST_F(MensagensMDFeTest, RequestsAreValidAgainstTheirSchemas) {
  TConsStatServ st;
  st.tpAmb = foundation::taHomologacao;
  st.cUF = 43;
  st.Versao = "3.00";
  ASSERT_TRUE(st.GerarXML());
  // The state is set on the object above, yet this request must not write it.
  EXPECT_EQ(st.Gerador().ArquivoFormatoXML.find("<cUF>"), std::string::npos);
  Valida(st.Gerador().ArquivoFormatoXML, "consStatServMDFe_v3.00.xsd");

  TConsReciMDFe rec;
  rec.tpAmb = foundation::taHomologacao;
  rec.nRec = "431000000000123";
  rec.Versao = "3.00";
  ASSERT_TRUE(rec.GerarXML());
  Valida(rec.Gerador().ArquivoFormatoXML, "consReciMDFe_v3.00.xsd");

  // A key written with blanks and dots gives its digits.
  TConsSitMDFe sit;
  sit.tpAmb = foundation::taHomologacao;
  // The 44 digits are split after the 20th and wrapped in blanks, 47 characters in all; the
  // element must hold the bare 44 digits.
  sit.chMDFe = " " + Chave().substr(0, 20) + "." + Chave().substr(20) + " ";
  sit.Versao = "3.00";
  ASSERT_TRUE(sit.GerarXML()) << sit.Gerador().ListaDeAlertas.Text();
  EXPECT_NE(sit.Gerador().ArquivoFormatoXML.find("<chMDFe>" + Chave() + "</chMDFe>"), std::string::npos);
  Valida(sit.Gerador().ArquivoFormatoXML, "consSitMDFe_v3.00.xsd");
  // A wrong check digit still writes the element, with the alert.
  TConsSitMDFe errada;
  // Swaps the last digit for one that is sure to differ: a 0 becomes 1 and anything else becomes
  // 0. The first 43 digits stay right, so the check digit is the only thing wrong with the key.
  errada.chMDFe = Chave().substr(0, 43) + (Chave().back() == '0' ? "1" : "0");
  EXPECT_FALSE(errada.GerarXML());
  EXPECT_NE(errada.Gerador().ArquivoFormatoXML.find("<chMDFe>" + errada.chMDFe), std::string::npos);
  EXPECT_NE(errada.Gerador().ListaDeAlertas.Text().find("ID:CP05/chMDFe(Chave do CTe) - Chave do MDFe inválida."),
            std::string::npos)
      << errada.Gerador().ListaDeAlertas.Text();

  // The service text keeps its accent (24 characters); CNPJ or CPF by the digits.
  for (const std::string doc : {"11222333000181", "52998224725"}) {
    // A new object for each document, so the CPF round cannot pass on something left over from the
    // CNPJ round.
    TConsMDFeNaoEnc ne;
    ne.tpAmb = foundation::taHomologacao;
    ne.CNPJCPF = doc;
    ne.Versao = "3.00";
    ASSERT_TRUE(ne.GerarXML()) << ne.Gerador().ListaDeAlertas.Text();
    const std::string& xml = ne.Gerador().ArquivoFormatoXML;
    EXPECT_NE(xml.find("<xServ>CONSULTAR NÃO ENCERRADOS</xServ>"), std::string::npos) << xml;
    // The length picks the element: 14 digits must give CNPJ, and the 11 of 52998224725 must give
    // CPF.
    EXPECT_NE(xml.find(doc.size() == 14 ? "<CNPJ>" + doc : "<CPF>" + doc), std::string::npos) << xml;
    Valida(xml, "consMDFeNaoEnc_v3.00.xsd");
  }
  // Counts characters, not bytes: 9 + 1 + 3 + 1 + 10 = 24, while the UTF-8 text takes 25 bytes
  // because the accented letter needs two.
  EXPECT_EQ(rtl::Utf8Length(kServicoNaoEncerrados), 24);

  // One distribution request: the two sequence numbers as the caller gives them, and the piece of
  // XML they must produce.
  struct Caso {
    const char* ultNSU;
    const char* NSU;
    const char* trecho;
  };
  // Numbers are padded with zeros to 15 digits, and an empty ultNSU becomes fifteen zeros.
  // 2147483648 is one more than a signed 32-bit integer can hold, so it would come out wrong if
  // the number passed through one. In the last case NSU is filled, and it wins over the ultNSU of
  // 5.
  for (const Caso& k : {Caso{"123", "", "<distNSU><ultNSU>000000000000123</ultNSU></distNSU>"},
                        Caso{"", "", "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
                        Caso{"2147483648", "", "<ultNSU>000002147483648</ultNSU>"},
                        Caso{"5", "77", "<consNSU><NSU>000000000000077</NSU></consNSU>"}}) {
    TDistDFeInt d;
    d.tpAmb = foundation::taHomologacao;
    d.CNPJCPF = "11222333000181";
    d.Versao = "1.00";
    d.ultNSU = k.ultNSU;
    d.NSU = k.NSU;
    ASSERT_TRUE(d.GerarXML());
    const std::string& xml = d.Gerador().ArquivoFormatoXML;
    EXPECT_NE(xml.find(k.trecho), std::string::npos) << xml;
    // *k.NSU is the first character, which is zero for an empty string. A request asks either for
    // one document or for what follows a number, so the other group must be absent.
    EXPECT_EQ(xml.find(*k.NSU ? "distNSU" : "consNSU"), std::string::npos);
    Valida(xml, "distDFeInt_v1.00.xsd");
  }
}

TEST_F(MensagensMDFeTest, StatusAndLotAnswers) {
  TRetConsStatServ st;
  // The reason mixes a decimal reference, two hexadecimal ones and a named entity, so each way of
  // escaping has to be decoded for the comparison below to hold.
  st.Leitor().Arquivo = "<retConsStatServMDFe" + Ns() + "><tpAmb>2</tpAmb><verAplic>SVRS-1</verAplic>"
                        "<cStat>107</cStat><xMotivo>Servi&#231;o em Opera&#xE7;&#xE3;o &amp; ok</xMotivo>"
                        "<cUF>43</cUF><dhRecbto>2025-03-10T08:30:00-03:00</dhRecbto><tMed>1</tMed>"
                        "</retConsStatServMDFe>";
  ASSERT_TRUE(st.LerXML());
  EXPECT_EQ(st.versao, "3.00");
  EXPECT_EQ(st.tpAmb, foundation::taHomologacao);
  EXPECT_EQ(st.cStat, 107);
  EXPECT_EQ(st.xMotivo, "Serviço em Operação & ok");
  EXPECT_EQ(st.cUF, 43);
  // The clock time is expected as written, 08:30:00, not the 11:30 it would be in UTC.
  EXPECT_EQ(st.dhRecbto, rtl::EncodeDateTime(2025, 3, 10, 8, 30, 0));
  EXPECT_EQ(st.tMed, 1);
  // The answer has no dhRetorno; a missing date reads as zero and does not make LerXML fail.
  EXPECT_EQ(st.dhRetorno, 0);

  TretEnvMDFe lote;
  lote.Leitor().Arquivo = "<retEnviMDFe" + Ns() + "><tpAmb>2</tpAmb><cUF>43</cUF><verAplic>SVRS-1"
                          "</verAplic><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo>"
                          "<infRec><nRec>431000000000123</nRec><dhRecbto>2025-03-10T08:30:01-03:00"
                          "</dhRecbto><tMed>1</tMed></infRec></retEnviMDFe>";
  ASSERT_TRUE(lote.LerXML());
  EXPECT_EQ(lote.cStat, 103);
  // The receipt number sits inside infRec, not at the top level, and is kept as text. It is the
  // value a receipt query sends as nRec.
  EXPECT_EQ(lote.infRec.nRec, "431000000000123");
  EXPECT_EQ(lote.infRec.tMed, 1);

  TRetConsStatServ nenhum;
  // A server may send an error page instead of XML for this service. With another root element
  // LerXML must return false, so that the caller does not go on with empty fields.
  nenhum.Leitor().Arquivo = "<html><body>Service Unavailable</body></html>";
  EXPECT_FALSE(nenhum.LerXML());
}

TEST_F(MensagensMDFeTest, ReceiptAnswerTakesProtocolsOnlyOnceTheLotIsProcessed) {
  const std::string p1 = Protocolo(Chave(45), "943250000000001");
  const std::string p2 = Protocolo(Chave(46), "943250000000002");
  // Both protocols are present whatever the code, so any difference between the two reads below
  // comes from cStat alone.
  const auto resposta = [&](int cStat) {
    return "<retConsReciMDFe" + Ns() + "><tpAmb>2</tpAmb><verAplic>SVRS-1</verAplic><nRec>"
           "431000000000123</nRec><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Lote "
           "processado</xMotivo><cUF>43</cUF>" + p1 + p2 + "</retConsReciMDFe>";
  };
  TRetConsReciMDFe r;
  r.Leitor().Arquivo = resposta(105);
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.cStat, 105);
  // 105 means the lot is still being processed, so the two protocols in the text must be ignored.
  EXPECT_EQ(r.ProtMDFe.Count(), 0);
  // The answer has no cMsg or xMsg element; the fields then take the values of cStat and xMotivo.
  EXPECT_EQ(r.cMsg, 105);
  EXPECT_EQ(r.xMsg, "Lote processado");

  // The same object reads the next poll, as happens while waiting for a lot, and now the list must
  // fill.
  r.Leitor().Arquivo = resposta(104);
  ASSERT_TRUE(r.LerXML());
  ASSERT_EQ(r.ProtMDFe.Count(), 2);
  EXPECT_EQ(r.ProtMDFe[0].chMDFe, Chave(45));
  EXPECT_EQ(r.ProtMDFe[1].nProt, "943250000000002");
  EXPECT_EQ(r.ProtMDFe[1].cStat, 100);
  EXPECT_EQ(r.ProtMDFe[1].dhRecbto, rtl::EncodeDateTime(2025, 3, 10, 8, 31, 2));
  // The protocol is kept as the exact source text, not written again from the fields, so that it
  // can be put into the processed manifest unchanged.
  EXPECT_EQ(r.ProtMDFe[0].XMLprotMDFe, p1);
  EXPECT_EQ(r.nRec, "431000000000123");
}

TEST_F(MensagensMDFeTest, SituationAnswerWithProtocolAndEvents) {
  const std::string ev1 = "<procEventoMDFe versao=\"3.00\"><retEventoMDFe versao=\"3.00\"><infEvento>"
                          "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><tpEvento>110112"
                          "</tpEvento><nProt>943250000000003</nProt></infEvento></retEventoMDFe>"
                          "</procEventoMDFe>";
  // Month 99 and day 99 make this date unreadable, while the cStat in front of it is good.
  const std::string ev2 = "<procEventoMDFe versao=\"3.00\"><retEventoMDFe><infEvento><cStat>135"
                          "</cStat><dhRegEvento>2025-99-99T00:00:00</dhRegEvento></infEvento>"
                          "</retEventoMDFe></procEventoMDFe>";
  const auto resposta = [&](int cStat, const std::string& eventos) {
    return "<retConsSitMDFe" + Ns() + "><tpAmb>2</tpAmb><verAplic>SVRS-1</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Encerramento de MDF-e homologado</xMotivo>"
           "<cUF>43</cUF>" + Protocolo(Chave(), "943250000000001") + eventos + "</retConsSitMDFe>";
  };
  TRetConsSitMDFe r;
  r.Leitor().Arquivo = resposta(132, ev1 + ev2);
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.cStat, 132);
  // Neither the answer itself nor its events carry a chMDFe, so this key can only come from the
  // protocol.
  EXPECT_EQ(r.chMDFe, Chave());
  EXPECT_EQ(r.protMDFe.nProt, "943250000000001");
  EXPECT_EQ(r.protMDFe.cStat, 100);
  EXPECT_EQ(r.XMLprotMDFe, Protocolo(Chave(), "943250000000001"));
  ASSERT_EQ(r.procEventoMDFe.Count(), 2);
  // The type code 110112 in the text must map to the closing event.
  EXPECT_EQ(r.procEventoMDFe[0].RetEventoMDFe.retEvento[0].RetInfEvento.tpEvento,
            foundation::teEncerramento);
  // The XML kept for an event is the whole procEventoMDFe element, although the field hangs on the
  // inner RetEventoMDFe.
  EXPECT_EQ(r.procEventoMDFe[0].RetEventoMDFe.XML, ev1);
  // A bad date inside one event stays inside it.
  EXPECT_EQ(r.procEventoMDFe[1].RetEventoMDFe.retEvento[0].RetInfEvento.cStat, 135);

  // Cancelled (101): the protocol is left as it was, the events are read
  // anew (only this answer's).
  r.Leitor().Arquivo = rtl::StringReplace(resposta(101, ev1), "943250000000001", "943250000000999");
  ASSERT_TRUE(r.LerXML());
  // This answer was given a number ending in 999; finding 001 shows that the protocol of the first
  // read was kept.
  EXPECT_EQ(r.protMDFe.nProt, "943250000000001");
  // One event, not three: the two from the first answer are dropped before the new one is added.
  EXPECT_EQ(r.procEventoMDFe.Count(), 1);
}

TEST_F(MensagensMDFeTest, NotClosedAnswerListsEveryOpenManifest) {
  TRetConsMDFeNaoEnc r;
  r.Leitor().Arquivo = "<retConsMDFeNaoEnc" + Ns() + "><tpAmb>2</tpAmb><verAplic>SVRS-1</verAplic>"
                       "<cStat>111</cStat><xMotivo>Consulta de n&#227;o encerrados localizou MDF-e"
                       "</xMotivo><cUF>43</cUF><infMDFe><chMDFe>" + Chave(45) + "</chMDFe><nProt>"
                       "943250000000001</nProt></infMDFe><infMDFe><chMDFe>" + Chave(46) +
                       "</chMDFe><nProt>943250000000002</nProt></infMDFe></retConsMDFeNaoEnc>";
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.cStat, 111);
  EXPECT_EQ(r.xMotivo, "Consulta de não encerrados localizou MDF-e");
  ASSERT_EQ(r.InfMDFe.Count(), 2);
  EXPECT_EQ(r.InfMDFe[1].chMDFe, Chave(46));
  EXPECT_EQ(r.InfMDFe[1].nProt, "943250000000002");
  // Read into the same object on purpose: an answer without infMDFe must empty the list, or
  // manifests from the earlier query would still look open.
  r.Leitor().Arquivo = "<retConsMDFeNaoEnc" + Ns() + "><cStat>112</cStat></retConsMDFeNaoEnc>";
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.InfMDFe.Count(), 0);
}

// The content goes in unescaped, so callers pass text that needs no escaping.
std::string DocZip(const std::string& nsu, const std::string& schema, const std::string& conteudo) {
  return "<docZip NSU=\"" + nsu + "\" schema=\"" + schema + "\">" + conteudo + "</docZip>";
}

TEST_F(MensagensMDFeTest, DistributionAnswerUnpacksManifestsAndEvents) {
  // This issuer is a person, identified by CPF instead of CNPJ, and the name holds a character
  // reference. The protocol is built with 132, which decides the situation checked below.
  const std::string proc = "<mdfeProc" + Ns() + "><MDFe><infMDFe versao=\"3.00\" Id=\"MDFe" + Chave() +
                           "\"><ide><dhEmi>2025-03-10T08:30:00-03:00</dhEmi></ide><emit><CPF>"
                           "52998224725</CPF><IE>ISENTO</IE><xNome>JO&#195;O</xNome></emit></infMDFe>"
                           "</MDFe>" + Protocolo(Chave(), "943250000000001", 132) + "</mdfeProc>";
  // Two protocol numbers occur here: the one being cancelled, ending in 001, and the one of the
  // event's own registration, ending in 004. The accents are plain UTF-8, not references.
  const std::string evento = "<procEventoMDFe" + Ns() + "><eventoMDFe versao=\"3.00\"><infEvento Id=\"ID110111" +
                             Chave() + "01\"><cOrgao>43</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
                             "<chMDFe>" + Chave() + "</chMDFe><tpEvento>110111</tpEvento><nSeqEvento>1"
                             "</nSeqEvento><detEvento versaoEvento=\"3.00\"><evCancMDFe><descEvento>"
                             "Cancelamento</descEvento><nProt>943250000000001</nProt><xJust>Erro de "
                             "digitação na placa</xJust></evCancMDFe></detEvento></infEvento></eventoMDFe>"
                             "<retEventoMDFe versao=\"3.00\"><infEvento Id=\"ID943250000000004\"><cStat>135"
                             "</cStat><nProt>943250000000004</nProt></infEvento></retEventoMDFe></procEventoMDFe>";
  // The documents are compressed by Python, outside the component. One is packed as gzip and the
  // other as zlib, so the reader has to accept both wrappers.
  const auto b64 = [](const std::string& s, bool gzip) {
    return vst_test::CompactarPorPython(s, gzip ? "gzip.compress(d)" : "zlib.compress(d)");
  };
  TRetDistDFeInt r;
  r.Leitor().Arquivo = "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\">"
                       "<tpAmb>2</tpAmb><verAplic>SVRS-1</verAplic><cStat>138</cStat><xMotivo>Documento "
                       "localizado</xMotivo><dhResp>2025-03-12T10:00:00-03:00</dhResp><ultNSU>"
                       "000000000000003</ultNSU><maxNSU>000000000000003</maxNSU><loteDistDFeInt>" +
                       DocZip("000000000000001", "procMDFe_v3.00.xsd", b64(proc, true)) +
                       DocZip("000000000000002", "procEventoMDFe_v3.00.xsd", b64(evento, false)) +
                       DocZip("000000000000003", "resMDFe_v1.00.xsd", "@@@") +
                       "</loteDistDFeInt></retDistDFeInt>";
  // True although the third document cannot be unpacked; a bad entry does not fail the whole
  // answer.
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.cStat, 138);
  EXPECT_EQ(r.ultNSU, "000000000000003");
  ASSERT_EQ(r.docZip.Count(), 3);

  const TdocZipCollectionItem& m = r.docZip[0];
  EXPECT_EQ(m.schema, schprocMDFe);
  // InfZip gives the unpacked text unchanged, while XML puts the declaration in front of it.
  EXPECT_EQ(m.InfZip(), proc);
  EXPECT_EQ(m.XML().find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc"), 0u);
  // The document is a full manifest, not a summary, yet the summary fields are filled from it, so
  // callers can read resMDFe for either kind.
  EXPECT_EQ(m.resMDFe.chMDFe, Chave());
  EXPECT_EQ(m.resMDFe.CNPJCPF, "52998224725");
  EXPECT_EQ(m.resMDFe.xNome, "JOÃO");
  // Follows from the 132 in the protocol above.
  EXPECT_EQ(m.resMDFe.cSitMDFe, foundation::sitCodigo4);
  EXPECT_EQ(m.resMDFe.nProt, "943250000000001");

  const TdocZipCollectionItem& e = r.docZip[1];
  EXPECT_EQ(e.schema, schprocEventoMDFe);
  EXPECT_EQ(e.procEvento.Id, "ID110111" + Chave() + "01");
  EXPECT_EQ(e.procEvento.tpEvento, foundation::teCancelamento);
  EXPECT_EQ(e.procEvento.detEvento.xJust, "Erro de digitação na placa");
  EXPECT_EQ(e.procEvento.RetInfEvento.cStat, 135);
  // Must be the number from retEventoMDFe, not the cancelled manifest's number, which stands
  // earlier in the text.
  EXPECT_EQ(e.procEvento.RetInfEvento.nProt, "943250000000004");

  // A damaged document keeps its reason; its neighbours are read.
  const TdocZipCollectionItem& x = r.docZip[2];
  EXPECT_EQ(x.NSU, "000000000000003");
  EXPECT_EQ(x.schema, schresMDFe);
  EXPECT_FALSE(x.Erro.empty());
  // Both texts are empty, so a caller cannot mistake part of a damaged document for a whole one.
  EXPECT_TRUE(x.XML().empty() && x.InfZip().empty());

  TRetDistDFeInt vazio;
  // With nothing to deliver there is no loteDistDFeInt group; that is a good answer with an empty
  // list.
  vazio.Leitor().Arquivo = "<retDistDFeInt versao=\"1.00\"><cStat>137</cStat></retDistDFeInt>";
  ASSERT_TRUE(vazio.LerXML());
  EXPECT_EQ(vazio.docZip.Count(), 0);
  TRetDistDFeInt nada;
  nada.Leitor().Arquivo = "<retConsStatServMDFe/>";
  EXPECT_FALSE(nada.LerXML());
  TRetDistDFeInt ruim;
  ruim.Leitor().Arquivo = "<retDistDFeInt versao=\"1.00\"><dhResp>2025-02-31T10:00:00</dhResp></retDistDFeInt>";
  // 31 February does not exist. In the answer's own dhResp this raises, unlike the bad date inside
  // an event, which the situation answer tolerates.
  EXPECT_THROW(ruim.LerXML(), rtl::Exception);
}

}  // namespace
}  // namespace mdfe
