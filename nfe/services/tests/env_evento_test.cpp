// The event lot: writing, signing each event, reading the authority's answers
// and the processed event.
#include "nfe/services/env_evento.h"

#include <functional>

#include <gtest/gtest.h>

#include "foundation/chave_acesso.h"
#include "foundation/time_zone.h"
#include "assinatura_fixa_test_util.h"
#include "mensagens_test_util.h"
#include "nfe/services/ret_env_evento.h"
#include "rtl/datetime.h"

namespace nfe {
namespace {

using namespace foundation;
using testing::DetalheComNamespace;
using testing::Elemento;
using testing::ErrosDeSchema;
using testing::Schema;
using vst_test::kNsNFe;

// Keys differ by invoice number and, where asked, by model: 55 by default, 65 for the consumer
// invoice, whose EPEC detail has another layout. State, month, issuer, series and code stay fixed,
// so equal arguments give an equal key and the tests can call this again instead of storing it.
std::string Chave(int numero, int modelo = 55) {
  return GerarChaveAcesso(35, rtl::EncodeDate(2024, 6, 10), vst_test::kCNPJCertificado, 1, numero,
                          1, 12345678, modelo);
}

// A prior-issue declaration of a sale to a recipient in Minas Gerais.
void DetalheEPEC(TDetEvento& d) {
  d.cOrgaoAutor = 35;
  d.tpAutor = tpaCodigo1;
  d.verAplic = "Vestrel 1.0";
  d.dhEmi = rtl::EncodeDateTime(2024, 6, 10, 9, 0, 0);
  d.tpNF = tnSaida;
  d.IE = "110042490114";
  d.dest.UF = "MG";
  // Punctuated on purpose: the expected texts have 52998224725, so the writer must strip the dots
  // and dash, and it picks the CPF tag for the 11 digits left.
  d.dest.CNPJCPF = "529.982.247-25";
  d.vNF = rtl::Currency(1500.5);
  d.vICMS = rtl::Currency(180.06);
  d.vST = rtl::Currency(0);
}

// Events of the test issuer, at a fixed moment under the per-state offsets.
class Lote : public ::testing::Test {
protected:
  // The time zone setting is global to the process. It is saved before being changed and put back
  // in TearDown, which runs even when a test body stops at a fatal check; otherwise the offset
  // chosen here would leak into later tests.
  void SetUp() override {
    antes_.Assign(TimeZoneConfGlobal());
    TimeZoneConfGlobal().SetModoDeteccao(tzPCN);
    // Read as year, month, day, hour and minute, this is the 10:15 moment that Novo gives its
    // events. It is already above 2^31 - 1 (2147483647), so the lot number does not fit a signed
    // 32-bit integer even here.
    lote.idLote = 2406101015;
    lote.Versao = kVersaoEventoNFe;
  }
  void TearDown() override { TimeZoneConfGlobal().Assign(antes_); }

  // Appends an event and returns a reference to the stored item, so what a test sets afterwards
  // goes straight into the lot. One test keeps such a reference while adding a second event, so
  // the collection must not move its items as it grows.
  TInfEvento& Novo(TfisTpEvento tipo, const std::string& chave, int seq = 1) {
    TInfEvento& e = lote.Evento.Add().InfEvento;
    e.tpAmb = taHomologacao;
    e.CNPJ = "11.222.333/0001-81";
    e.chNFe = chave;
    e.dhEvento = rtl::EncodeDateTime(2024, 6, 10, 10, 15, 0);
    e.tpEvento = tipo;
    e.nSeqEvento = seq;
    return e;
  }
  TInfEvento& Cancelamento(const std::string& chave) {
    TInfEvento& e = Novo(teCancelamento, chave);
    e.detEvento.nProt = "135240000001000";
    // The ampersand is there to exercise escaping: the written text must have &amp;amp; in its
    // place, and reading it back must give the bare character again.
    e.detEvento.xJust = "Pedido cancelado pelo cliente & sem entrega";
    return e;
  }
  TInfEvento& CCe(const std::string& chave, int seq, const std::string& texto) {
    TInfEvento& e = Novo(teCCe, chave, seq);
    e.detEvento.xCorrecao = texto;
    e.detEvento.SetxCondUso("");
    return e;
  }
  // A reference to the writer's own buffer, not a copy: another GerarXML on the same lot changes
  // what it shows.
  const std::string& Xml() { return lote.Gerador().ArquivoFormatoXML; }
  bool Alerta(const std::string& trecho) {
    for (const auto& a : lote.Gerador().ListaDeAlertas)
      if (a.find(trecho) != std::string::npos) return true;
    return false;
  }

  TEventoNFe lote;

private:
  TTimeZoneConf antes_;
};

TEST_F(Lote, IdDoEventoEAlertasDoEscritor) {
  const std::string k = Chave(10);
  Cancelamento(k);
  ASSERT_TRUE(lote.GerarXML()) << lote.Gerador().ListaDeAlertas.Text();
  // GerarXML composes the Id and stores it in the event: ID (2), type 110111 (6), key (44) and
  // sequence padded to two digits (2), 54 characters in total. The expected text also has cOrgao
  // 35, which Novo does not set.
  const std::string id = "ID110111" + k + "01";
  EXPECT_EQ(lote.Evento[0].InfEvento.Id, id);
  EXPECT_EQ(id.size(), 54u);
  EXPECT_NE(Xml().find("<infEvento Id=\"" + id + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
                       "<CNPJ>11222333000181</CNPJ><chNFe>" + k +
                       "</chNFe><dhEvento>2024-06-10T10:15:00-03:00</dhEvento><tpEvento>110111"
                       "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                       "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"),
            std::string::npos)
      << Xml();
  EXPECT_NE(Xml().find("<xJust>Pedido cancelado pelo cliente &amp; sem entrega</xJust>"), std::string::npos);
  EXPECT_EQ(Xml().find("Signature"), std::string::npos) << "no signature values, no block";

  TEventoNFe outro;
  outro.Versao = "1.00";
  TInfEvento& ruim = outro.Evento.Add().InfEvento;
  ruim.tpEvento = teCCe;
  // Replaces one digit with a letter while keeping the length at 44. The Id is built from digits,
  // so the letter drops out and leaves 43: 2 + 6 + 43 + 2 = 53, the size checked below, and the Id
  // alert follows from that.
  ruim.chNFe = k.substr(0, 20) + "X" + k.substr(21);
  // Thirteen digits are neither a CPF (11) nor a CNPJ (14). The writer then leaves out both tags
  // and raises no alert for it, so a caller has to check the author's number itself.
  ruim.CNPJ = "1122233300018";  // 13 digits
  ruim.nSeqEvento = 1;
  // Eight characters, under the minimum length for a correction. The writer reports this together
  // with the faulty Id and key, so one call gathers the alerts instead of stopping at the first.
  ruim.detEvento.xCorrecao = "Corrigir";
  ruim.detEvento.SetxCondUso("");
  EXPECT_FALSE(outro.GerarXML());
  const auto& alertas = outro.Gerador().ListaDeAlertas;
  const std::string todos = alertas.Text();
  EXPECT_EQ(ruim.Id.size(), 53u);
  EXPECT_NE(todos.find("ID:HP07/ID() - ID de Evento inválido."), std::string::npos) << todos;
  EXPECT_NE(todos.find("Chave de NFe inválida"), std::string::npos);
  EXPECT_NE(todos.find("xCorrecao() - Tamanho menor que o mínimo permitido [Corrigir]"), std::string::npos);
  EXPECT_EQ(todos.find("CNPJ"), std::string::npos) << "a 13-digit author writes nothing and warns nothing";
  EXPECT_EQ(outro.Gerador().ArquivoFormatoXML.find("<CNPJ>"), std::string::npos);
  EXPECT_EQ(outro.Gerador().ArquivoFormatoXML.find("<CPF>"), std::string::npos);
}

TEST_F(Lote, DoisEventosEmOrdemENumeroDeLoteDe64Bits) {
  lote.idLote = 2912312359;  // 2029-12-31 23:59, past 2^31
  CCe(Chave(10), 1, "Corrigir o peso bruto para 12,5 kg");
  Cancelamento(Chave(11));
  ASSERT_TRUE(lote.GerarXML());
  EXPECT_NE(Xml().find("<idLote>2912312359</idLote>"), std::string::npos);
  // Splitting gives the header, up to and including idLote, and the events in the order they were
  // added. The order matters because callers match the pieces to the lot by index.
  const auto partes = SepararLoteEventos(Xml());
  ASSERT_EQ(partes.Eventos.size(), 2u);
  EXPECT_NE(partes.Eventos[0].find("<tpEvento>110110</tpEvento>"), std::string::npos);
  EXPECT_NE(partes.Eventos[1].find("<tpEvento>110111</tpEvento>"), std::string::npos);
  EXPECT_EQ(partes.Cabecalho,
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>2912312359</idLote>");
  // A second lot from the same object starts afresh.
  ASSERT_TRUE(lote.GerarXML());
  // Two again, not four: GerarXML replaces the text of the previous run instead of appending to
  // it.
  EXPECT_EQ(SepararLoteEventos(Xml()).Eventos.size(), 2u);
}

TEST_F(Lote, LoteAssinadoValidaNosSchemasEVerifica) {
  CCe(Chave(10), 1, "Corrigir o peso bruto para 12,5 kg; volumes: 3");
  Cancelamento(Chave(11));
  // The four recipient manifestations are addressed to body 91 and not to the state in the key.
  // The offset of dhEvento must still come out as -03:00, although 91 is not a state code; the
  // last check covers that.
  Novo(teManifDestConfirmacao, Chave(12)).SetcOrgao(91);
  Novo(teManifDestCiencia, Chave(13)).SetcOrgao(91);
  Novo(teManifDestDesconhecimento, Chave(14)).SetcOrgao(91);
  TInfEvento& naoRealizada = Novo(teManifDestOperNaoRealizada, Chave(15));
  naoRealizada.SetcOrgao(91);
  naoRealizada.detEvento.xJust = "Mercadoria devolvida ao transportador";

  const std::string enviado = testing::LoteAssinado(lote);
  EXPECT_TRUE(lote.Gerador().ListaDeAlertas.Count() == 0) << lote.Gerador().ListaDeAlertas.Text();
  EXPECT_EQ(enviado.find("<?xml"), std::string::npos);
  EXPECT_EQ(ErrosDeSchema(enviado, Schema("envEvento_v1.00.xsd")), "");
  EXPECT_NE(enviado.find("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"),
            std::string::npos);

  // Matched to the events by index, so this list must follow the order in which they were added
  // above. The size check before the loop stops a mismatch from reading past either one.
  const char* detalhes[] = {"e110110_v1.00.xsd", "e110111_v1.00.xsd", "e210200_v1.00.xsd",
                            "e210210_v1.00.xsd", "e210220_v1.00.xsd", "e210240_v1.00.xsd"};
  const auto eventos = SepararLoteEventos(enviado).Eventos;
  ASSERT_EQ(eventos.size(), std::size(detalhes));
  vst_test::TempDir dir;
  for (size_t i = 0; i < eventos.size(); ++i) {
    SCOPED_TRACE(detalhes[i]);
    // The detail is validated apart from the lot, against the schema of its event type. Taken out
    // of its parent it would lose the inherited namespace, hence the helper that puts it back.
    EXPECT_EQ(ErrosDeSchema(DetalheComNamespace(eventos[i]), Schema(detalhes[i])), "");
    // The signature is verified on the event as cut out of the lot. Its digest covers infEvento,
    // so a split that altered a character inside that element would fail here even though the XML
    // remained valid.
    EXPECT_TRUE(vst_test::XmlsecVerifica(dir, eventos[i], kNsNFe, "infEvento"));
  }
  EXPECT_NE(eventos[2].find("<cOrgao>91</cOrgao>"), std::string::npos);
  EXPECT_NE(eventos[2].find("<dhEvento>2024-06-10T10:15:00-03:00</dhEvento>"), std::string::npos);
}

TEST_F(Lote, DeclaracoesDosEventosAssinadosSaemDoLote) {
  const std::string evento = "<evento versao=\"1.00\"><infEvento/></evento>";
  // The two declarations differ in quotes, letter case and a trailing line break, and both must be
  // recognised. Removing them takes nothing else: the break that followed the second one is still
  // there in the expected lot.
  const std::string lote2 = MontarLoteEventos(
      "<envEvento versao=\"1.00\"><idLote>1</idLote>",
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + evento,
       "<?xml version='1.0' encoding='utf-8'?>\n" + evento});
  EXPECT_EQ(lote2, "<envEvento versao=\"1.00\"><idLote>1</idLote>" + evento + "\n" + evento + "</envEvento>");
  // XML allows a declaration only at the very start, so one left in front of an inner event would
  // make the lot malformed.
  EXPECT_EQ(testing::ErrosDeSintaxe(lote2), "");
}

TEST_F(Lote, EPECComDestinatarioETotais) {
  TInfEvento& e = Novo(teEPECNFe, Chave(20));
  e.SetcOrgao(91);
  DetalheEPEC(e.detEvento);
  // The same detail is given to a model 65 key, so differences in the output come from the model
  // alone. For model 55 the three totals go inside dest; for 65 vNF and vICMS follow the closed
  // dest, and vST is not written even though it is set.
  TInfEvento& nfce = Novo(teEPECNFe, Chave(21, 65));
  nfce.detEvento = e.detEvento;

  const std::string enviado = testing::LoteAssinado(lote);
  const auto eventos = SepararLoteEventos(enviado).Eventos;
  ASSERT_EQ(eventos.size(), 2u);
  EXPECT_EQ(ErrosDeSchema(DetalheComNamespace(eventos[0]), Schema("e110140NFe_v1.00.xsd")), "");
  EXPECT_NE(eventos[0].find("<dest><UF>MG</UF><CPF>52998224725</CPF><vNF>1500.50</vNF>"
                            "<vICMS>180.06</vICMS><vST>0.00</vST></dest>"),
            std::string::npos)
      << eventos[0];
  EXPECT_NE(eventos[1].find("<dest><UF>MG</UF><CPF>52998224725</CPF></dest><vNF>1500.50</vNF>"
                            "<vICMS>180.06</vICMS></detEvento>"),
            std::string::npos)
      << eventos[1];
  EXPECT_EQ(ErrosDeSchema(DetalheComNamespace(eventos[1]), Schema("e110140NFCe_v1.00.xsd")), "");
}

// The lot as the authority receives it, to the byte, for each kind of detail
// the writer knows, with the signature block written from its values.
TEST_F(Lote, TextoDoLoteByteAByte) {
  const std::string k = Chave(10);
  // Pins the key before the long comparisons, so a change in the generator shows up here and not
  // as a byte difference. The check digit is modulo 11 with weights 2 to 9 from the right: the
  // weighted sum is 479, the remainder 6, and 11 - 6 = 5.
  ASSERT_EQ(k, "35240611222333000181550010000000101123456785");
  // The Id appears twice, as the attribute of infEvento and inside the signature text, because the
  // signature refers to the element it covers by that Id.
  const auto esperado = [&](const std::string& id, const std::string& corpo) {
    return R"(<envEvento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00"><idLote>2406101015</idLote>)"
           R"(<evento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00"><infEvento Id=")" + id +
           "\">" + corpo + "</infEvento>" + vst_test::TextoAssinaturaFixa(id) + "</evento></envEvento>";
  };
  // montar changes an event that already has the common fields, so a case states just its
  // differences. The detail schema, Id and inner text are what that event must then produce.
  struct Caso {
    const char* nome;
    std::function<void(TInfEvento&)> montar;
    const char* schemaDetalhe;
    std::string id;
    std::string corpo;
  };
  const Caso casos[] = {
      {"cancelamento",
       [](TInfEvento& e) {
         e.tpEvento = teCancelamento;
         e.detEvento.nProt = "135240000001000";
         e.detEvento.xJust = "Pedido cancelado pelo cliente & sem entrega";
       },
       "e110111_v1.00.xsd", "ID110111" + k + "01",
       "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + k +
           "</chNFe><dhEvento>2024-06-10T10:15:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
           "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>"
           "Cancelamento</descEvento><nProt>135240000001000</nProt><xJust>Pedido cancelado pelo cliente "
           "&amp; sem entrega</xJust></detEvento>"},
      {"carta de correção",
       [](TInfEvento& e) {
         e.tpEvento = teCCe;
         // The sequence is written in two ways: padded to 02 at the end of the Id, but as a plain
         // 2 in nSeqEvento. The case sets no condition of use, and the expected text has the
         // standard one from kCondicaoUsoCCe.
         e.nSeqEvento = 2;
         e.detEvento.xCorrecao = "Corrigir o peso bruto para 12,5 kg; volumes: 3";
       },
       "e110110_v1.00.xsd", "ID110110" + k + "02",
       "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + k +
           "</chNFe><dhEvento>2024-06-10T10:15:00-03:00</dhEvento><tpEvento>110110</tpEvento>"
           "<nSeqEvento>2</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>"
           "Carta de Correcao</descEvento><xCorrecao>Corrigir o peso bruto para 12,5 kg; volumes: 3"
           "</xCorrecao><xCondUso>" + std::string(kCondicaoUsoCCe) + "</xCondUso></detEvento>"},
      {"operação não realizada",
       [](TInfEvento& e) {
         e.tpEvento = teManifDestOperNaoRealizada;
         // An 11-digit author selects the CPF tag in place of CNPJ. The case does not call
         // SetcOrgao, yet 91 is expected, so for this type the body does not follow the state in
         // the key.
         e.CNPJ = "529.982.247-25";
         e.detEvento.xJust = "Mercadoria devolvida ao transportador";
       },
       "e210240_v1.00.xsd", "ID210240" + k + "01",
       "<cOrgao>91</cOrgao><tpAmb>2</tpAmb><CPF>52998224725</CPF><chNFe>" + k +
           "</chNFe><dhEvento>2024-06-10T10:15:00-03:00</dhEvento><tpEvento>210240</tpEvento>"
           "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>"
           "Operacao nao Realizada</descEvento><xJust>Mercadoria devolvida ao transportador</xJust>"
           "</detEvento>"},
      {"EPEC",
       [](TInfEvento& e) {
         e.tpEvento = teEPECNFe;
         e.SetcOrgao(91);
         DetalheEPEC(e.detEvento);
         // Overrides the CPF set by DetalheEPEC: 14 digits select the CNPJ tag, and the
         // recipient's IE, absent from the other EPEC test, has its place between that number and
         // the totals.
         e.detEvento.dest.CNPJCPF = "11.222.333/0001-81";
         e.detEvento.dest.IE = "0623079040081";
       },
       "e110140NFe_v1.00.xsd", "ID110140" + k + "01",
       "<cOrgao>91</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + k +
           "</chNFe><dhEvento>2024-06-10T10:15:00-03:00</dhEvento><tpEvento>110140</tpEvento>"
           "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>"
           "EPEC</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>Vestrel 1.0"
           "</verAplic><dhEmi>2024-06-10T09:00:00-03:00</dhEmi><tpNF>1</tpNF><IE>110042490114</IE><dest>"
           "<UF>MG</UF><CNPJ>11222333000181</CNPJ><IE>0623079040081</IE><vNF>1500.50</vNF><vICMS>180.06"
           "</vICMS><vST>0.00</vST></dest></detEvento>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Novo appends to the fixture's lot, so without a fresh one the second case would write two
    // events. The replacement also loses what SetUp assigned, hence the two lines that set it
    // again.
    lote = TEventoNFe();
    lote.idLote = 2406101015;
    lote.Versao = kVersaoEventoNFe;
    // The type starts as unmapped and is assigned by montar, so a case that forgot to set it could
    // not pass on a leftover from the previous one.
    c.montar(Novo(teNaoMapeado, k));
    // The signature values are filled before writing, since the block is omitted when there are
    // none. They need the Id in advance, before GerarXML has composed it; the check on
    // InfEvento.Id below confirms that the two agree.
    vst_test::AssinaturaFixa(lote.Evento[0].signature, c.id);
    EXPECT_TRUE(lote.GerarXML()) << lote.Gerador().ListaDeAlertas.Text();
    EXPECT_EQ(lote.Evento[0].InfEvento.Id, c.id);
    EXPECT_EQ(Xml(), esperado(c.id, c.corpo));
    EXPECT_EQ(ErrosDeSchema(Xml(), Schema("envEvento_v1.00.xsd")), "");
    EXPECT_EQ(ErrosDeSchema(DetalheComNamespace(Xml()), Schema(c.schemaDetalhe)), "");
  }
}

// Builds one registration as raw XML. motivo and extra are inserted unescaped, so callers write
// entities themselves, and extra lands between nSeqEvento and dhRegEvento. The Id is derived from
// the protocol number, not from the event's key.
std::string Registro(const std::string& chave, const char* tipo, int seq, int cStat,
                     const std::string& motivo, const std::string& prot, const std::string& extra = "") {
  return "<retEvento versao=\"1.00\"><infEvento Id=\"ID" + prot + "\"><tpAmb>2</tpAmb><verAplic>"
         "SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>" + motivo + "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>" + tipo +
         "</tpEvento><xEvento>Registrado</xEvento><nSeqEvento>" + std::to_string(seq) +
         "</nSeqEvento>" + extra + "<dhRegEvento>2024-06-10T10:15:09-03:00</dhRegEvento><nProt>" +
         prot + "</nProt></infEvento></retEvento>";
}

// The lot status is 128 whatever the registrations say: it tells that the lot was processed, while
// acceptance or refusal of an event is in its own cStat.
std::string RespostaLote(const std::string& registros) {
  return "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>2912312359"
         "</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>128"
         "</cStat><xMotivo>Lote de Evento Processado</xMotivo>" + registros + "</retEnvEvento>";
}

TEST_F(Lote, RespostaDoLoteComRegistrosEPendencias) {
  const std::string k = Chave(10);
  TRetEventoNFe r;
  // One accepted event and one refusal with 573 in the same answer. The refusal carries two
  // pending keys as repeated tags, which must become a collection and not overwrite one another.
  r.Leitor().Arquivo = RespostaLote(
      Registro(k, "210200", 1, 135, "Evento registrado e vinculado a NF-e", "891240000000001",
               "<CPFDest>52998224725</CPFDest><emailDest>a@b.com.br</emailDest>") +
      Registro(k, "110111", 1, 573, "Rejei&#xE7;&#xE3;o: Duplicidade de Evento &lt;x&gt;", "135240000000002",
               "<chNFePend>" + Chave(11) + "</chNFePend><chNFePend>" + Chave(12) + "</chNFePend>"));
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.idLote, 2912312359);
  EXPECT_EQ(r.cStat, 128);
  EXPECT_EQ(r.versao, "1.00");
  ASSERT_EQ(r.retEvento.Count(), 2);
  const TRetInfEvento& a = r.retEvento[0].RetInfEvento;
  const TRetInfEvento& b = r.retEvento[1].RetInfEvento;
  EXPECT_EQ(a.cStat, 135);
  EXPECT_EQ(a.tpEvento, teManifDestConfirmacao);
  // The recipient came as CPFDest; both kinds of number share this field, so its length tells them
  // apart.
  EXPECT_EQ(a.CNPJDest, "52998224725");
  EXPECT_EQ(a.emailDest, "a@b.com.br");
  EXPECT_EQ(a.dhRegEvento, rtl::EncodeDateTime(2024, 6, 10, 10, 15, 9));
  EXPECT_EQ(a.Id, "ID891240000000001");
  EXPECT_EQ(b.cStat, 573);
  EXPECT_EQ(b.xMotivo, "Rejeição: Duplicidade de Evento <x>");
  // xMotivo is decoded for display, but XML keeps the registration as received, character
  // references included, and starts at infEvento, not at the retEvento around it.
  EXPECT_NE(b.XML.find("<xMotivo>Rejei&#xE7;&#xE3;o: Duplicidade de Evento &lt;x&gt;</xMotivo>"),
            std::string::npos);
  EXPECT_TRUE(b.XML.starts_with("<infEvento Id="));
  ASSERT_EQ(b.chNFePend.Count(), 2);
  EXPECT_EQ(b.chNFePend[1].ChavePend, Chave(12));

  TRetEventoNFe nada;
  nada.Leitor().Arquivo = "<html><body>503</body></html>";
  EXPECT_FALSE(nada.LerXml());
}

TEST_F(Lote, RegistrosAssociadosPorChaveTipoESequencia) {
  const std::string k = Chave(10);
  // Two corrections of one invoice share key and type, so only the sequence tells them apart.
  // Matching by position or by key alone would give one of them the other's protocol.
  CCe(k, 1, "Corrigir o peso bruto para 12,5 kg");
  CCe(k, 2, "Corrigir a quantidade de volumes para 4");
  Cancelamento(Chave(11));
  Cancelamento(Chave(12));
  TRetEventoNFe r;
  // The answers of one invoice in reverse order; the last event's refusal names no type.
  r.Leitor().Arquivo = RespostaLote(
      Registro(k, "110110", 2, 135, "ok", "135240000000022") +
      Registro(k, "110110", 1, 135, "ok", "135240000000011") +
      Registro(Chave(11), "110111", 1, 135, "ok", "135240000000033") +
      "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><cStat>236</cStat><xMotivo>Chave "
      "invalida</xMotivo><chNFe>" + Chave(12) + "</chNFe></infEvento></retEvento>");
  ASSERT_TRUE(r.LerXml());
  // Entry i is the index of the answer for event i. The corrections come back swapped, so the list
  // starts 1, 0. The last event still finds answer 3, which has neither type nor sequence, through
  // its key; an event whose key is absent gets -1.
  EXPECT_EQ(AssociarRegistros(lote.Evento, r.retEvento), (std::vector<int>{1, 0, 2, 3}));
  TInfEventoCollection semResposta;
  semResposta.Add().InfEvento.chNFe = Chave(99);
  EXPECT_EQ(AssociarRegistros(semResposta, r.retEvento), (std::vector<int>{-1}));
}

TEST_F(Lote, EventoProcessadoValidaVerificaERelido) {
  Cancelamento(Chave(10));
  const std::string enviado = testing::LoteAssinado(lote);
  const std::string resposta = RespostaLote(Registro(
      Chave(10), "110111", 1, 135, "Evento registrado e vinculado a NF-e &amp; ok", "135240000000044"));
  // The processed event is assembled from the text that was sent and the text that was received,
  // not written anew from the objects. That keeps the signed bytes intact, so the signature still
  // verifies inside the new root.
  const std::string proc = dfe::MontarProcEvento(kNomesProcEventoNFe, "1.00", enviado, 1, resposta, 1);
  ASSERT_FALSE(proc.empty());
  EXPECT_EQ(ErrosDeSchema(proc, Schema("procEventoNFe_v1.00.xsd")), "");
  vst_test::TempDir dir;
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, proc, kNsNFe, "infEvento"));

  const std::string arquivo = dir / "135240000000044-procEventoNFe.xml";
  rtl::WriteFileBytes(arquivo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + proc);
  TEventoNFe relido;
  // LerXML takes the path of a file; text already in memory goes through LerXMLFromString, as in
  // the next test. One read fills both the event and its registration in the same item.
  ASSERT_TRUE(relido.LerXML(arquivo));
  ASSERT_EQ(relido.Evento.Count(), 1);
  const auto& item = relido.Evento[0];
  EXPECT_EQ(item.InfEvento.Id, "ID110111" + Chave(10) + "01");
  EXPECT_EQ(item.InfEvento.tpEvento, teCancelamento);
  EXPECT_EQ(item.InfEvento.cOrgao(), 35);
  EXPECT_EQ(item.InfEvento.CNPJ, "11222333000181");
  // The text has 1.00 in verEvento but the field reads back as 1, so it cannot be compared as a
  // string with the version that was written.
  EXPECT_EQ(item.InfEvento.versaoEvento, "1");
  EXPECT_EQ(item.InfEvento.detEvento.nProt, "135240000001000");
  EXPECT_EQ(item.InfEvento.detEvento.xJust, "Pedido cancelado pelo cliente & sem entrega");
  // The reference in the XML is a # followed by the Id. Reading drops the #, and writing puts it
  // back, as the Reference check further down shows.
  EXPECT_EQ(item.signature.URI, item.InfEvento.Id);
  EXPECT_FALSE(item.signature.SignatureValue.empty());
  EXPECT_EQ(item.RetInfEvento.cStat, 135);
  EXPECT_EQ(item.RetInfEvento.nProt, "135240000000044");
  EXPECT_EQ(item.RetInfEvento.xMotivo, "Evento registrado e vinculado a NF-e & ok");

  // Written again, the read event carries its signature block as it was.
  TEventoNFe novamente;
  novamente.Versao = "1.00";
  novamente.idLote = 1;
  // Copying the collection carries the signature values along, so GerarXML writes the block again
  // without signing. Changing a signed field of the copy would leave those values describing the
  // old content.
  novamente.Evento = relido.Evento;
  ASSERT_TRUE(novamente.GerarXML()) << novamente.Gerador().ListaDeAlertas.Text();
  EXPECT_NE(novamente.Gerador().ArquivoFormatoXML.find("<Reference URI=\"#" + item.InfEvento.Id + "\">"),
            std::string::npos);
  EXPECT_EQ(ErrosDeSchema(novamente.Gerador().ArquivoFormatoXML, Schema("envEvento_v1.00.xsd")), "");
}

// A signed lot not produced by this writer, read from text. The author's CNPJ differs from the one
// inside the key, so it has to come from its own tag.
TEST_F(Lote, EventoAssinadoDaAmostraReal) {
  TEventoNFe l;
  ASSERT_TRUE(l.LerXMLFromString(testing::Amostra("envEvento-cancelamento-assinado.xml")));
  ASSERT_EQ(l.Evento.Count(), 1);
  const auto& e = l.Evento[0];
  EXPECT_EQ(e.InfEvento.Id, "ID1101113515030082260200012455001000992346109923465601");
  EXPECT_EQ(e.InfEvento.chNFe, "35150300822602000124550010009923461099234656");
  EXPECT_EQ(e.InfEvento.CNPJ, "93623057000128");
  EXPECT_EQ(e.InfEvento.dhEvento, rtl::EncodeDateTime(2024, 2, 1, 14, 7, 5));
  EXPECT_EQ(e.InfEvento.detEvento.xJust, "Preenchimento incorreto dos dados");
  EXPECT_EQ(e.signature.URI, e.InfEvento.Id);
  EXPECT_EQ(e.signature.DigestValue, "8505jqAtQHMa3p3MeE9817tVRGs=");
  // The sample is a request with no registration in it, so the status stays at 0. That value
  // separates an event not yet answered from one the authority has judged.
  EXPECT_EQ(e.RetInfEvento.cStat, 0);
}

}  // namespace
}  // namespace nfe
