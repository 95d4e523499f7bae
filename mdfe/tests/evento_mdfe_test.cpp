// The MDF-e event message: cancellation, closing and driver inclusion written
// valid against the national schemas (the message and each detail), signed
// and verified by xmlsec1; the answer reader over the authority's answers
// and over a processed event assembled from one.
#include <gtest/gtest.h>

#include <string>

#include "dfe/proc_evento.h"
#include "assinatura_fixa_test_util.h"
#include "foundation/chave_acesso.h"
#include "mdfe/env_evento_mdfe.h"
#include "mdfe/ret_env_evento_mdfe.h"
#include "mdfe_test_util.h"
#include "rtl/datetime.h"
#include "rtl/text.h"
#include "ssl_xmlsign_test_util.h"

namespace mdfe {
namespace {

using vst_test::TempDir;

// Directory of the national schemas, a compile-time macro; the validation calls below append the
// file name to it.
const std::string kSchemas = VST_SCHEMAS_DIR;

// The default key is built from state 52, March 2025, the issuer's CNPJ, series 1, number 45,
// emission type 1, code 87654321 and model 58. The literal checked further down shows the order in
// the key, where the model comes before the series and a check digit closes it.
std::string Chave(int numero = 45) {
  return foundation::GerarChaveAcesso(52, rtl::EncodeDate(2025, 3, 10), "11222333000181", 1,
                                      numero, 1, 87654321, 58);
}

// The detail group alone, with the namespace it inherits in the message.
std::string Detalhe(const std::string& xml, const std::string& grupo) {
  // Looks for the tag without attributes, as the writer puts it out. If either tag is missing the
  // result is empty, which the validation that follows then has to reject.
  const size_t a = xml.find("<" + grupo + ">");
  const size_t b = xml.find("</" + grupo + ">");
  if (a == std::string::npos || b == std::string::npos) return {};
  // The closing tag is three characters longer than the name, for the two opening signs and the
  // final one. For evEncMDFe, with nine letters, twelve characters are taken from the start of
  // that tag.
  std::string d = xml.substr(a, b + grupo.size() + 3 - a);
  // Position size + 1 is right behind the name in the opening tag, so the attribute lands before
  // the closing bracket. Cut out of the message, the group no longer inherits the namespace its
  // schema expects.
  d.insert(grupo.size() + 1, std::string(" xmlns=\"") + NAME_SPACE_MDFE + "\"");
  return d;
}

// The details of every event kind at once: each writes only its own.
void Detalhes(TDetEvento& d) {
  d.nProt = "952250000000045";
  d.xJust = "Manifesto emitido com a placa errada";
  d.dtEnc = rtl::EncodeDate(2025, 3, 11);
  d.cUF = 31;
  d.cMun = 3106200;
  d.xNome = "MARIA DE SOUZA";
  d.CPF = "52998224725";
}

class EventoMDFeTest : public ::testing::Test {
protected:
  // Appends an event to the lot and returns a reference into it. Replacing ev therefore has to
  // come before this call, never between the call and the use of the reference. The CNPJ is given
  // with its mask because the writer is expected to reduce it to digits.
  TInfEvento& Novo(foundation::TfisTpEvento tipo) {
    ev.Versao = "3.00";
    TInfEvento& e = ev.Evento.Add().InfEvento;
    e.tpAmb = foundation::taHomologacao;
    e.CNPJ = "11.222.333/0001-81";
    e.chMDFe = Chave();
    e.dhEvento = rtl::EncodeDateTime(2025, 3, 11, 9, 15, 30);
    e.tpEvento = tipo;
    e.nSeqEvento = 1;
    return e;
  }
  // Returns what the generator last produced, so it has a meaning just after GerarXML.
  std::string Xml() { return ev.Gerador().ArquivoFormatoXML; }
  std::string Alertas() { return ev.Gerador().ListaDeAlertas.Text(); }

  testing::FusoDosEstados fuso;
  TempDir dir;
  std::unique_ptr<dfe::TDFeSSL> ssl = vst_test::NovoAssinador();
  TEventoMDFe ev;
};

TEST_F(EventoMDFeTest, EachEventKindIsValidSignedAndVerified) {
  struct Caso {
    foundation::TfisTpEvento tipo;
    const char* grupo;
    const char* schema;
    const char* codigo;
  };
  for (const Caso& k : {Caso{foundation::teCancelamento, "evCancMDFe", "evCancMDFe_v3.00.xsd", "110111"},
                        Caso{foundation::teEncerramento, "evEncMDFe", "evEncMDFe_v3.00.xsd", "110112"},
                        Caso{foundation::teInclusaoCondutor, "evIncCondutorMDFe",
                             "evIncCondutorMDFe_v3.00.xsd", "110114"}}) {
    SCOPED_TRACE(k.grupo);
    // A fresh lot for each kind; without it the events would add up and the message would hold the
    // earlier ones too.
    ev = TEventoMDFe();
    TInfEvento& e = Novo(k.tipo);
    Detalhes(e.detEvento);
    ASSERT_TRUE(ev.GerarXML()) << Alertas();
    const std::string xml = Xml();
    // The writer fills the Id through the event's own object. "ID", six digits of code, 44 of key
    // and two of sequence make 2 + 6 + 44 + 2 = 54 characters.
    EXPECT_EQ(e.Id, std::string("ID") + k.codigo + Chave() + "01");
    EXPECT_EQ(e.Id.size(), 54u);
    // No authority was set, so the writer takes the first two digits of the key, 52.
    EXPECT_NE(xml.find("<infEvento Id=\"" + e.Id + "\"><cOrgao>52</cOrgao>"), std::string::npos);
    EXPECT_NE(xml.find("<CNPJ>11222333000181</CNPJ>"), std::string::npos);
    EXPECT_NE(xml.find("<dhEvento>2025-03-11T09:15:30-03:00</dhEvento>"), std::string::npos);
    EXPECT_NE(xml.find("<detEvento versaoEvento=\"3.00\">"), std::string::npos);

    const std::string detalhe = Detalhe(xml, k.grupo);
    std::string msg;
    // The detail is checked against the schema of its own kind, in addition to the check of the
    // whole message against the general event schema below.
    EXPECT_TRUE(ssl->Validar(detalhe, kSchemas + "/" + k.schema, msg)) << msg << detalhe;
    // Signing returns a new text. The message is validated in its signed form, and the unsigned
    // text in xml stays as it was.
    const std::string assinado = ssl->Assinar(xml, "eventoMDFe", "infEvento");
    EXPECT_TRUE(ssl->Validar(assinado, kSchemas + "/eventoMDFe_v3.00.xsd", msg)) << msg;
    // The in-house validation is repeated with xmllint, and the signature is checked with xmlsec1,
    // so that the library isn't judged by its own code alone.
    EXPECT_TRUE(vst_test::XmllintValida(dir, assinado, kSchemas + "/eventoMDFe_v3.00.xsd"));
    EXPECT_TRUE(vst_test::XmlsecVerifica(dir, assinado, vst_test::kNsMDFe, "infEvento"));
  }
}

// The message as the authority receives it, to the byte, for each event the
// writer knows, with the signature block written from its values.
TEST_F(EventoMDFeTest, MessageTextByteForByte) {
  const std::string k = Chave();
  // Pins the key as a literal. The expected texts below are built from it, so a fault in the key
  // routine shows here and not as a long text difference.
  ASSERT_EQ(k, "52250311222333000181580010000000451876543217");
  // Builds the message around a detail. The event code appears twice, in the Id and in tpEvento,
  // and both are taken from the same argument so that they can't drift apart.
  const auto esperado = [&](const char* tipo, const std::string& detalhe) {
    const std::string id = std::string("ID") + tipo + k + "01";
    return R"(<eventoMDFe xmlns="http://www.portalfiscal.inf.br/mdfe" versao="3.00"><infEvento Id=")" + id +
           R"("><cOrgao>52</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chMDFe>)" + k +
           R"(</chMDFe><dhEvento>2025-03-11T09:15:30-03:00</dhEvento><tpEvento>)" + tipo +
           R"(</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento="3.00">)" + detalhe +
           "</detEvento></infEvento>" + vst_test::TextoAssinaturaFixa(id) + "</eventoMDFe>";
  };
  struct Caso {
    foundation::TfisTpEvento tipo;
    const char* codigo;
    const char* grupo;
    const char* detalhe;
  };
  const Caso casos[] = {
      {foundation::teCancelamento, "110111", "evCancMDFe",
       "<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>952250000000045</nProt><xJust>Manifesto "
       "emitido com a placa errada &amp; sem carga</xJust></evCancMDFe>"},
      {foundation::teEncerramento, "110112", "evEncMDFe",
       "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>952250000000045</nProt><dtEnc>2025-03-11"
       "</dtEnc><cUF>31</cUF><cMun>3106200</cMun></evEncMDFe>"},
      {foundation::teInclusaoCondutor, "110114", "evIncCondutorMDFe",
       "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor><xNome>MARIA DE SOUZA"
       "</xNome><CPF>52998224725</CPF></condutor></evIncCondutorMDFe>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.grupo);
    ev = TEventoMDFe();
    TInfEvento& e = Novo(c.tipo);
    Detalhes(e.detEvento);
    // Adds a character that needs escaping. The reason is written for the cancellation alone, so
    // the other two messages must stay unaffected by it.
    e.detEvento.xJust += " & sem carga";
    // The signature values go in before the message is generated, when the event has no Id yet;
    // its text is therefore put together here.
    vst_test::AssinaturaFixa(ev.Evento[0].signature, std::string("ID") + c.codigo + k + "01");
    ASSERT_TRUE(ev.GerarXML()) << Alertas();
    EXPECT_EQ(Xml(), esperado(c.codigo, c.detalhe));
    std::string msg;
    // This checks the structure of the message. The signature holds fixed values, so unlike in the
    // previous test it isn't verified.
    EXPECT_TRUE(ssl->Validar(Xml(), kSchemas + "/eventoMDFe_v3.00.xsd", msg)) << msg;
    EXPECT_TRUE(ssl->Validar(Detalhe(Xml(), c.grupo), kSchemas + "/" + c.grupo + "_v3.00.xsd", msg))
        << msg;
  }
}

TEST_F(EventoMDFeTest, ClosingAndDriverDetailsAsTheLayoutWritesThem) {
  TInfEvento& e = Novo(foundation::teEncerramento);
  e.detEvento.nProt = "952250000000045";
  // The time of day is given on purpose: the closing date is written as 2025-03-11 and 17:40 must
  // not appear.
  e.detEvento.dtEnc = rtl::EncodeDateTime(2025, 3, 11, 17, 40, 0);
  e.detEvento.cUF = 31;
  e.detEvento.cMun = 3106200;
  ASSERT_TRUE(ev.GerarXML()) << Alertas();
  EXPECT_NE(Xml().find("<evEncMDFe><descEvento>Encerramento</descEvento><nProt>952250000000045"
                       "</nProt><dtEnc>2025-03-11</dtEnc><cUF>31</cUF><cMun>3106200</cMun>"
                       "</evEncMDFe>"),
            std::string::npos)
      << Xml();

  ev = TEventoMDFe();
  TInfEvento& c = Novo(foundation::teInclusaoCondutor);
  // The writer drops the accents but keeps the signs in escaped form: É becomes E, the apostrophe
  // becomes &#39; and the ampersand &amp;.
  c.detEvento.xNome = "JOSÉ D'ÁVILA & FILHO";
  c.detEvento.CPF = "52998224725";
  ASSERT_TRUE(ev.GerarXML()) << Alertas();
  EXPECT_NE(Xml().find("<descEvento>Inclusao Condutor</descEvento><condutor><xNome>JOSE D&#39;AVILA "
                       "&amp; FILHO</xNome><CPF>52998224725</CPF></condutor>"),
            std::string::npos)
      << Xml();
}

TEST_F(EventoMDFeTest, AuthorKeyAndIdProblemsAreAlertsNotExceptions) {
  // A CPF author, a 1.00 message (no offset), a stored authority.
  TInfEvento& e = Novo(foundation::teCancelamento);
  // Overrides the 3.00 set by Novo. In the older layout the event time is written without the
  // -03:00 that the 3.00 messages carry.
  ev.Versao = "1.00";
  // Without its mask this has eleven digits, and the count decides the tag: CPF for eleven, CNPJ
  // for fourteen.
  e.CNPJ = "529.982.247-25";
  // A stored authority wins over the state in the key, so 43 is written although the key begins
  // with 52.
  e.SetcOrgao(43);
  e.detEvento.nProt = "952250000000045";
  e.detEvento.xJust = "Justificativa com mais de quinze";
  ASSERT_TRUE(ev.GerarXML()) << Alertas();
  EXPECT_NE(Xml().find("<cOrgao>43</cOrgao>"), std::string::npos);
  EXPECT_NE(Xml().find("<CPF>52998224725</CPF>"), std::string::npos);
  EXPECT_NE(Xml().find("<dhEvento>2025-03-11T09:15:30</dhEvento>"), std::string::npos);

  // Thirteen digits write neither CNPJ nor CPF and raise no alert of their
  // own; a bad key, a bad CNPJ and a short Id do.
  e.CNPJ = "1122233300018";
  EXPECT_TRUE(ev.GerarXML());
  EXPECT_EQ(Xml().find("<CNPJ>"), std::string::npos);
  EXPECT_EQ(Xml().find("<CPF>"), std::string::npos);
  EXPECT_EQ(Alertas(), "");
  ev = TEventoMDFe();
  TInfEvento& f = Novo(foundation::teCancelamento);
  // Right length with a wrong check digit, the last digit being 82 instead of 81 at the end.
  // Unlike the thirteen digits above, this is written as a CNPJ and raises an alert.
  f.CNPJ = "11222333000182";
  // Swaps the check digit for one that is certain to differ: 0 unless the key already ends in 0,
  // then 1. The default key ends in 7 and so gets 0.
  f.chMDFe = Chave().substr(0, 43) + (Chave().back() == '0' ? "1" : "0");
  f.detEvento.nProt = "952250000000045";
  f.detEvento.xJust = "Justificativa com mais de quinze";
  EXPECT_FALSE(ev.GerarXML());
  EXPECT_NE(Alertas().find("ID:HP10/CNPJ(CNPJ(MF)) - Conteúdo inválido."), std::string::npos) << Alertas();
  EXPECT_NE(Alertas().find("ID:EP08/chMDFe(Chave do DFe) - Chave de MDFe inválida."), std::string::npos);
  ev = TEventoMDFe();
  TInfEvento& g = Novo(foundation::teCancelamento);
  // Four digits in place of 44 make an Id of 2 + 6 + 4 + 2 = 14 characters instead of 54.
  g.chMDFe = "5225";
  EXPECT_FALSE(ev.GerarXML());
  EXPECT_NE(Alertas().find("ID:EP04/ID() - ID de Evento inválido."), std::string::npos) << Alertas();
}

TEST_F(EventoMDFeTest, ReadBackAuthorIsOnlyTheOneBeforeTheKey) {
  // An author of 13 digits is written as neither CNPJ nor CPF; the driver's
  // CPF further on must not be read as the author's.
  TInfEvento& e = Novo(foundation::teInclusaoCondutor);
  e.CNPJ = "1122233300018";
  Detalhes(e.detEvento);
  // The result isn't looked at, as the test needs nothing but the text; the alert test above
  // covers a thirteen-digit author.
  ev.GerarXML();
  TRetEventoMDFe r;
  r.Leitor().Arquivo = Xml();
  ASSERT_TRUE(r.LerXML());
  // The one CPF in this message belongs to the driver and stands after the key. A reader that
  // searched the whole text for the author would return it here.
  EXPECT_EQ(r.InfEvento.CNPJ, "");
  EXPECT_EQ(r.InfEvento.detEvento.CPF, "52998224725");
}

// The authority's answer to an event, as the local authority writes it.
std::string Resposta(int cStat, const std::string& xMotivo, const std::string& nProt,
                     const std::string& tp = "110111") {
  // The reason is inserted as it stands, so callers must escape it themselves. The xEvento text
  // stays Cancelamento whatever tp is; the tests compare the event type, which follows tp.
  return "<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
         "<infEvento Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SVRS-MDFe-1</verAplic>"
         "<cOrgao>52</cOrgao><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
         "</xMotivo><chMDFe>" + Chave() + "</chMDFe><tpEvento>" + tp + "</tpEvento><xEvento>"
         "Cancelamento</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2025-03-11T09:16:02-03:00"
         "</dhRegEvento><nProt>" + nProt + "</nProt></infEvento></retEventoMDFe>";
}

TEST_F(EventoMDFeTest, AnswerReaderTakesEveryRegistrationAndDecodesTheReason) {
  TRetEventoMDFe r;
  r.Leitor().Arquivo = Resposta(135, "Evento registrado e vinculado a MDF-e &amp; conferido, não é?",
                                "952250000000046");
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.versao, "3.00");
  ASSERT_EQ(r.retEvento.Count(), 1);
  const TRetInfEvento& x = r.retEvento[0].RetInfEvento;
  EXPECT_EQ(x.cStat, 135);
  EXPECT_EQ(x.xMotivo, "Evento registrado e vinculado a MDF-e & conferido, não é?");
  EXPECT_EQ(x.tpEvento, foundation::teCancelamento);
  EXPECT_EQ(x.chMDFe, Chave());
  EXPECT_EQ(x.nProt, "952250000000046");
  EXPECT_EQ(x.dhRegEvento, rtl::EncodeDateTime(2025, 3, 11, 9, 16, 2));
  // The item also keeps its own stretch of the answer, beginning exactly at its infEvento tag
  // without the enclosing element.
  EXPECT_EQ(x.XML.find("<infEvento Id=\"ID952250000000046\">"), 0u);
  EXPECT_EQ(r.cStat, 135);
  EXPECT_EQ(r.tpAmb, foundation::taHomologacao);

  // Two registrations: the summary is the last one's.
  std::string dois = Resposta(135, "primeiro", "952250000000047");
  // Gives the accented letters as a hexadecimal and a decimal reference, &#xE7; for ç and &#227;
  // for ã, so both forms have to be decoded.
  const std::string segundo = Resposta(573, "Rejei&#xE7;&#227;o: Duplicidade de evento", "952250000000048");
  // Lifts the second infEvento block, from its opening tag up to the end tag of the answer, and
  // places it just before that end tag in the first answer, giving one answer with two
  // registrations.
  dois.insert(dois.find("</retEventoMDFe>"), segundo.substr(segundo.find("<infEvento"),
                                                            segundo.find("</retEventoMDFe>") -
                                                                segundo.find("<infEvento")));
  TRetEventoMDFe d;
  d.Leitor().Arquivo = dois;
  ASSERT_TRUE(d.LerXML());
  ASSERT_EQ(d.retEvento.Count(), 2);
  EXPECT_EQ(d.cStat, 573);
  EXPECT_EQ(d.xMotivo, "Rejeição: Duplicidade de evento");

  // An answer without registrations gives one empty item; no answer is false;
  // a malformed date is false, what was read before it kept.
  TRetEventoMDFe v;
  v.Leitor().Arquivo = "<retEventoMDFe versao=\"3.00\"></retEventoMDFe>";
  ASSERT_TRUE(v.LerXML());
  ASSERT_EQ(v.retEvento.Count(), 1);
  EXPECT_EQ(v.retEvento[0].RetInfEvento.cStat, 0);
  TRetEventoMDFe n;
  n.Leitor().Arquivo = "<retConsStatServMDFe/>";
  EXPECT_FALSE(n.LerXML());
  TRetEventoMDFe m;
  // Month 13 and hour 99 can't be converted. The status stands before the date in the answer,
  // which is why it has already been stored when the reader gives up.
  m.Leitor().Arquivo = vst_test::Trocar(Resposta(135, "ok", "952250000000049"),
                                "2025-03-11T09:16:02", "2025-13-45T99:16:02");
  EXPECT_FALSE(m.LerXML());
  EXPECT_EQ(m.retEvento[0].RetInfEvento.cStat, 135);
}

TEST_F(EventoMDFeTest, ProcessedEventFromTheAnswerIsValidVerifiedAndReadsBack) {
  TInfEvento& e = Novo(foundation::teEncerramento);
  e.detEvento.nProt = "952250000000045";
  e.detEvento.dtEnc = rtl::EncodeDate(2025, 3, 11);
  e.detEvento.cUF = 31;
  e.detEvento.cMun = 3106200;
  ASSERT_TRUE(ev.GerarXML()) << Alertas();
  const std::string assinado = ssl->Assinar(Xml(), "eventoMDFe", "infEvento");
  // The code 110112 is passed so that the answer speaks of the closing event it is joined with.
  const std::string resposta = Resposta(135, "Evento registrado &amp; vinculado", "952250000000050", "110112");
  const std::string proc =
      dfe::MontarProcEvento(kNomesProcEventoMDFe, "3.00", assinado, 1, resposta, 1);
  // An empty text would make the checks that follow meaningless, so the test stops here if the
  // assembly gave nothing.
  ASSERT_FALSE(proc.empty());
  std::string msg;
  EXPECT_TRUE(ssl->Validar(proc, kSchemas + "/procEventoMDFe_v3.00.xsd", msg)) << msg << proc;
  EXPECT_TRUE(vst_test::XmllintValida(dir, proc, kSchemas + "/procEventoMDFe_v3.00.xsd"));
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, proc, vst_test::kNsMDFe, "infEvento"));

  TRetEventoMDFe r;
  r.Leitor().Arquivo = proc;
  ASSERT_TRUE(r.LerXML());
  EXPECT_EQ(r.InfEvento.Id, e.Id);
  EXPECT_EQ(r.InfEvento.cOrgao(), 52);
  EXPECT_EQ(r.InfEvento.CNPJ, "11222333000181");
  EXPECT_EQ(r.InfEvento.tpEvento, foundation::teEncerramento);
  EXPECT_EQ(r.InfEvento.versaoEvento, "3.00");
  EXPECT_EQ(r.InfEvento.detEvento.descEvento, "Encerramento");
  EXPECT_EQ(r.InfEvento.detEvento.dtEnc, rtl::EncodeDate(2025, 3, 11));
  EXPECT_EQ(r.InfEvento.detEvento.cMun, 3106200);
  // The reader removes the # of the reference, so the stored URI equals the Id. The writer puts
  // the sign back, as the last check of this test shows.
  EXPECT_EQ(r.signature.URI, e.Id);
  EXPECT_FALSE(r.signature.SignatureValue.empty());
  ASSERT_EQ(r.retEvento.Count(), 1);
  EXPECT_EQ(r.retEvento[0].RetInfEvento.xMotivo, "Evento registrado & vinculado");
  EXPECT_EQ(r.retEvento[0].RetInfEvento.tpEvento, foundation::teEncerramento);

  // The block read back writes the same reference.
  TEventoMDFe copia;
  copia.Versao = "3.00";
  auto& item = copia.Evento.Add();
  item.InfEvento = r.InfEvento;
  item.signature.URI = r.signature.URI;
  // Just the URI of the signature is copied, so the result of the generation is not considered,
  // only the reference written in its text.
  copia.GerarXML();
  EXPECT_NE(copia.Gerador().ArquivoFormatoXML.find("<Reference URI=\"#" + e.Id + "\">"),
            std::string::npos);
}

TEST(DescricaoEventoMDFe, PrintedAndShortDescriptions) {
  EXPECT_EQ(DescricaoTipoEvento(foundation::teCancelamento), "CANCELAMENTO DO MDF-e");
  EXPECT_EQ(DescricaoTipoEvento(foundation::teInclusaoCondutor), "INCLUSAO CONDUTOR");
  // An event kind the MDF-e doesn't have gets a printed description of its own, while the short
  // one used in the message stays empty, as checked at the end.
  EXPECT_EQ(DescricaoTipoEvento(foundation::tePedProrrog1), "Não Definido");
  TInfEvento e;
  e.tpEvento = foundation::teInclusaoCondutor;
  EXPECT_EQ(e.DescEvento(), "Inclusao Condutor");
  EXPECT_EQ(e.TipoEvento(), "110114");
  e.tpEvento = foundation::tePedProrrog1;
  EXPECT_EQ(e.DescEvento(), "");
}

}  // namespace
}  // namespace mdfe
