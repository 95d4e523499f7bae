// The protocol query and its answer: protocol, old cancellation, events.
#include "nfe/services/cons_sit_nfe.h"

#include <gtest/gtest.h>

#include "mensagens_test_util.h"
#include "rtl/datetime.h"

namespace nfe {
namespace {

using namespace foundation;

// The 44-digit key shared by the request, the protocol, the events and the answers, so that a
// check on any of them can compare with one value.
constexpr const char* kChave = "35240611222333000181550010000000101123456786";

// Covers the request: a complete one must satisfy the schema, and one with a short key must be
// reported.
TEST(ConsSitNFe, ValidaNoSchemaEChaveCurtaAlerta) {
  TConsSitNFe pedido;
  pedido.tpAmb = taHomologacao;
  pedido.chNFe = kChave;
  pedido.Versao = "4.00";
  ASSERT_TRUE(pedido.GerarXML());
  // An empty list of errors means the document is valid; comparing with "" prints the errors when
  // it is not.
  EXPECT_EQ(testing::ErrosDeSchema(pedido.Gerador().ArquivoFormatoXML, testing::Schema("consSitNFe_v4.00.xsd")), "");
  EXPECT_NE(pedido.Gerador().ArquivoFormatoXML.find("<xServ>CONSULTAR</xServ>"), std::string::npos);

  TConsSitNFe curta;
  // One digit short of 44. GerarXML reports this by returning false and adding an alert, without
  // raising.
  curta.chNFe = std::string(kChave).substr(0, 43);
  EXPECT_FALSE(curta.GerarXML());
  EXPECT_NE(curta.Gerador().ListaDeAlertas.Text().find("Tamanho menor que o mínimo permitido"), std::string::npos);
}

// Builds a protocol with the given status. The reason text uses character references and escaped
// angle brackets, so that a reader has to decode it.
std::string Protocolo(int cStat) {
  return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
         std::string(kChave) + "</chNFe><dhRecbto>2024-06-10T09:05:01-03:00</dhRecbto><nProt>135240000001000"
         "</nProt><digVal>aWpBMlDjIlWUn2ALNSdwzLi2ntE=</digVal><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>Situa&#xE7;&#xE3;o &lt;" + std::to_string(cStat) + "&gt;</xMotivo></infProt></protNFe>";
}

// Builds an event together with its registration answer. The Id has a fixed "0" before the
// sequence, so seq must stay between 1 and 9 to give two digits. The detail is inserted as raw
// XML, and prot lets a test tell the events apart.
std::string ProcEvento(const char* tipo, int seq, const std::string& detalhe, const std::string& prot) {
  return "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\">"
         "<infEvento Id=\"ID" + std::string(tipo) + kChave + "0" + std::to_string(seq) +
         "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
         "</chNFe><dhEvento>2024-06-11T08:00:00-03:00</dhEvento><tpEvento>" + tipo +
         "</tpEvento><nSeqEvento>" + std::to_string(seq) + "</nSeqEvento><verEvento>1.00</verEvento>"
         "<detEvento versao=\"1.00\">" + detalhe + "</detEvento></infEvento></evento><retEvento versao=\"1.00\">"
         "<infEvento><tpAmb>2</tpAmb><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
         "<chNFe>" + kChave + "</chNFe><tpEvento>" + tipo + "</tpEvento><nSeqEvento>" + std::to_string(seq) +
         "</nSeqEvento><dhRegEvento>2024-06-11T08:00:05-03:00</dhRegEvento><nProt>" + prot +
         "</nProt></infEvento></retEvento></procEventoNFe>";
}

// Wraps the body in the query's answer. The body goes in as raw XML after the key, so protocols,
// cancellations and events can be strung together in any order.
std::string Situacao(int cStat, const std::string& corpo) {
  return "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>"
         "Consulta</xMotivo><cUF>35</cUF><dhRecbto>2024-06-12T10:00:00-03:00</dhRecbto><chNFe>" +
         kChave + "</chNFe>" + corpo + "</retConsSitNFe>";
}

// For each of these statuses the reader must take over the protocol that comes with the answer.
TEST(RetConsSitNFe, ProtocoloDeCadaSituacaoQueOTraz) {
  for (int cStat : {100, 101, 104, 110, 150, 151, 155, 301, 302, 303}) {
    SCOPED_TRACE(cStat);
    TRetConsSitNFe r;
    r.Leitor().Arquivo = Situacao(cStat, Protocolo(cStat));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, cStat);
    EXPECT_EQ(r.chNfe, kChave);
    // The raw text is kept exactly as received, with the references still encoded, while xMotivo
    // below is decoded.
    EXPECT_EQ(r.XMLprotNFe, Protocolo(cStat));
    EXPECT_EQ(r.protNFe.cStat, cStat);
    EXPECT_EQ(r.protNFe.nProt, "135240000001000");
    EXPECT_EQ(r.protNFe.chNFe, kChave);
    EXPECT_EQ(r.protNFe.tpAmb, taHomologacao);
    // The time is the one written in the answer, 09:05:01; the offset -03:00 does not shift it.
    EXPECT_EQ(r.protNFe.dhRecbto, rtl::EncodeDateTime(2024, 6, 10, 9, 5, 1));
    EXPECT_EQ(r.protNFe.xMotivo, "Situação <" + std::to_string(cStat) + ">");
    EXPECT_EQ(r.procEventoNFe.Count(), 0);
  }
}

// With status 217 the protocol fields must keep their old values, even though this answer does
// contain a protocol.
TEST(RetConsSitNFe, NaoEncontradaNaoTocaNoProtocolo) {
  TRetConsSitNFe r;
  // Marker values set before reading, so that overwriting and clearing would both be noticed.
  r.protNFe.nProt = "anterior";
  r.XMLprotNFe = "<protNFe/>";
  r.Leitor().Arquivo = Situacao(217, Protocolo(100));
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 217);
  EXPECT_EQ(r.protNFe.nProt, "anterior");
  EXPECT_EQ(r.XMLprotNFe, "<protNFe/>");
  EXPECT_EQ(r.procEventoNFe.Count(), 0);
  EXPECT_EQ(r.retCancNFe.cStat, 0);

  TRetConsSitNFe falha;
  // A SOAP fault has no retConsSitNFe element, so the read returns false.
  falha.Leitor().Arquivo = "<soap:Fault><soap:Reason>x</soap:Reason></soap:Fault>";
  EXPECT_FALSE(falha.LerXml());
}

TEST(RetConsSitNFe, CanceladaPeloServicoAntigo) {
  TRetConsSitNFe r;
  // The answer's own status is 101 while the protocol inside says 100. The two must not be mixed:
  // protNFe keeps the authorisation, and retCancNFe takes the cancellation with its own protocol
  // number.
  r.Leitor().Arquivo = Situacao(
      101, Protocolo(100) + "<retCancNFe versao=\"2.00\"><infCanc><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_006</verAplic>"
                            "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF>"
                            "<chNFe>" + std::string(kChave) + "</chNFe><dhRecbto>2024-06-10T11:00:00</dhRecbto>"
                            "<nProt>135240000009999</nProt></infCanc></retCancNFe>");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.protNFe.cStat, 100);
  EXPECT_EQ(r.retCancNFe.cStat, 101);
  EXPECT_EQ(r.retCancNFe.nProt, "135240000009999");
  EXPECT_EQ(r.retCancNFe.chNFE, kChave);
  // This date has no offset and is read as it stands.
  EXPECT_EQ(r.retCancNFe.dhRecbto, rtl::EncodeDateTime(2024, 6, 10, 11, 0, 0));
}

TEST(RetConsSitNFe, EventosDaNotaEmOrdemENovosACadaLeitura) {
  // The cancellation comes before the correction letters although its type number is higher, so a
  // list sorted by type would fail the checks on position.
  const std::string cancelamento =
      ProcEvento("110111", 1, "<descEvento>Cancelamento</descEvento><nProt>135240000001000</nProt>"
                              "<xJust>Pedido cancelado pelo cliente</xJust>", "135240000000101");
  const std::string cce1 = ProcEvento("110110", 1,
      "<descEvento>Carta de Correcao</descEvento><xCorrecao>Peso bruto 12,5 kg</xCorrecao><xCondUso/>",
      "135240000000102");
  const std::string cce2 = ProcEvento("110110", 2,
      "<descEvento>Carta de Correcao</descEvento><xCorrecao>Volumes: 4</xCorrecao>", "135240000000103");

  TRetConsSitNFe r;
  r.Leitor().Arquivo = Situacao(101, Protocolo(100) + cancelamento + cce1 + cce2);
  ASSERT_TRUE(r.LerXml());
  // Stops the test if the count is wrong, since the items are read by index below.
  ASSERT_EQ(r.procEventoNFe.Count(), 3);
  const TRetEventoNFe& a = r.procEventoNFe[0].RetEventoNFe();
  // Each event keeps its complete source text, from the opening procEventoNFe with its namespace
  // to the closing tag.
  EXPECT_EQ(a.XML, cancelamento);
  EXPECT_EQ(a.InfEvento.tpEvento, teCancelamento);
  EXPECT_EQ(a.InfEvento.detEvento.xJust, "Pedido cancelado pelo cliente");
  ASSERT_EQ(a.retEvento.Count(), 1);
  EXPECT_EQ(a.retEvento[0].RetInfEvento.nProt, "135240000000101");
  const TRetEventoNFe& b = r.procEventoNFe[1].RetEventoNFe();
  EXPECT_EQ(b.InfEvento.tpEvento, teCCe);
  EXPECT_EQ(b.InfEvento.nSeqEvento, 1);
  EXPECT_EQ(b.InfEvento.detEvento.xCorrecao, "Peso bruto 12,5 kg");
  // The letter arrived with an empty xCondUso, yet the field gives the standard condition text.
  EXPECT_EQ(b.InfEvento.detEvento.xCondUso(), kCondicaoUsoCCe);
  EXPECT_EQ(r.procEventoNFe[2].RetEventoNFe().InfEvento.nSeqEvento, 2);
  EXPECT_EQ(r.procEventoNFe[2].RetEventoNFe().retEvento[0].RetInfEvento.cStat, 135);

  // The same reader is used again with a single event. The count must fall from 3 to 1, which
  // proves that a read replaces the earlier list and does not add to it.
  r.Leitor().Arquivo = Situacao(100, Protocolo(100) + cce1);
  ASSERT_TRUE(r.LerXml());
  ASSERT_EQ(r.procEventoNFe.Count(), 1);
  EXPECT_EQ(r.procEventoNFe[0].RetEventoNFe().InfEvento.tpEvento, teCCe);
}

}  // namespace
}  // namespace nfe
