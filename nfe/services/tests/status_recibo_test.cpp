// Service status, lot answer and receipt messages.
#include <gtest/gtest.h>

#include "mensagens_test_util.h"
#include "nfe/services/cons_reci_nfe.h"
#include "nfe/services/cons_stat_serv.h"
#include "nfe/services/ret_env_nfe.h"
#include "rtl/datetime.h"

namespace nfe {
namespace {

using testing::Amostra;
using testing::ErrosDeSchema;
using testing::Schema;

// Searches for a fragment, so the tests need not fix the rest of an alert's text or its place in
// the list.
bool TemAlerta(foundation::TGerador& g, const std::string& trecho) {
  for (const auto& a : g.ListaDeAlertas)
    if (a.find(trecho) != std::string::npos) return true;
  return false;
}

TEST(ConsStatServ, ValidaNoSchemaComUFDeDoisDigitos) {
  TConsStatServ pedido;
  pedido.tpAmb = foundation::taHomologacao;
  pedido.cUF = 35;
  pedido.Versao = "4.00";
  ASSERT_TRUE(pedido.GerarXML());
  const std::string xml = pedido.Gerador().ArquivoFormatoXML;
  // Compared in full, because the order of the elements and the namespace on the root are part of
  // what the schema demands.
  EXPECT_EQ(xml,
            "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
            "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
  EXPECT_EQ(ErrosDeSchema(xml, Schema("consStatServ_v4.00.xsd")), "");

  TConsStatServ umDigito;
  umDigito.cUF = 5;
  umDigito.Versao = "4.00";
  umDigito.GerarXML();
  // A code below 10 is padded: 5 is written as 05.
  EXPECT_NE(umDigito.Gerador().ArquivoFormatoXML.find("<cUF>05</cUF>"), std::string::npos);
}

TEST(RetConsStatServ, LeAmostraSoapEMotivos) {
  TRetConsStatServ r;
  // The sample wraps the answer in a SOAP envelope, while the text further down has the bare root
  // without a namespace; the reader has to find retConsStatServ in both.
  r.Leitor().Arquivo = Amostra("soap-retConsStatServ.xml");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.versao, "3.10");
  EXPECT_EQ(r.tpAmb, foundation::taHomologacao);
  EXPECT_EQ(r.verAplic, "SP_NFE_PL_008f");
  EXPECT_EQ(r.cStat, 107);
  EXPECT_EQ(r.xMotivo, "Serviço em Operação");
  EXPECT_EQ(r.cUF, 35);
  EXPECT_EQ(r.dhRecbto, rtl::EncodeDateTime(2015, 5, 31, 12, 24, 12));
  EXPECT_EQ(r.tMed, 1);
  EXPECT_EQ(r.dhRetorno, 0);

  TRetConsStatServ escapado;
  escapado.Leitor().Arquivo =
      "<retConsStatServ versao=\"4.00\"><cStat>109</cStat><xMotivo>Serviço Paralisado &lt;sem "
      "previsão&gt; &amp; fora</xMotivo><xObs>Manutenção</xObs></retConsStatServ>";
  ASSERT_TRUE(escapado.LerXml());
  // The entities are decoded on reading, so the caller gets plain characters and not &lt; or
  // &amp;.
  EXPECT_EQ(escapado.xMotivo, "Serviço Paralisado <sem previsão> & fora");
  EXPECT_EQ(escapado.xObs, "Manutenção");
}

TEST(RetConsStatServ, FaltaDaRaizDeixaCamposIntactos) {
  TRetConsStatServ r;
  // Values that no default would give, so a field left alone can be told from one that was reset.
  r.cStat = 7;
  r.xMotivo = "antes";
  r.Leitor().Arquivo =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault>"
      "<soap:Reason><soap:Text>Erro</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
  EXPECT_FALSE(r.LerXml());
  EXPECT_EQ(r.cStat, 7);
  EXPECT_EQ(r.xMotivo, "antes");

  TRetConsStatServ data;
  // Month 13, day 45 and hour 99 cannot form a date. The status stands before it in the text and
  // is read first.
  data.Leitor().Arquivo = "<retConsStatServ><cStat>107</cStat><dhRecbto>2024-13-45T99:00:00</dhRecbto></retConsStatServ>";
  EXPECT_FALSE(data.LerXml()) << "a malformed date ends the read";
  // A false result does not mean the fields are untouched: what was read before the bad date
  // stays.
  EXPECT_EQ(data.cStat, 107);
}

TEST(RetEnviNFe, LeAmostraComRecibo) {
  TretEnvNFe r;
  r.Leitor().Arquivo = Amostra("retEnviNFe.xml");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.versao, "4.00");
  EXPECT_EQ(r.cStat, 104);
  EXPECT_EQ(r.xMotivo, "Lote processado");
  EXPECT_EQ(r.cUF, 43);
  EXPECT_EQ(r.infRec.dhRecbto, rtl::EncodeDateTime(2022, 1, 6, 17, 7, 34));

  TretEnvNFe assincrono;
  // The asynchronous answer: status 103 with a receipt number, the one a later TConsReciNFe asks
  // about.
  assincrono.Leitor().Arquivo =
      "<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
      "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF><infRec>"
      "<nRec>351000012345678</nRec><tMed>1</tMed></infRec></retEnviNFe>";
  ASSERT_TRUE(assincrono.LerXml());
  EXPECT_EQ(assincrono.infRec.nRec, "351000012345678");
  EXPECT_EQ(assincrono.infRec.tMed, 1);
}

TEST(ConsReciNFe, ValidaERecusaRecibosMalFormados) {
  TConsReciNFe pedido;
  pedido.tpAmb = foundation::taHomologacao;
  // Fifteen digits, the length the schema and the writer accept.
  pedido.nRec = "351000012345678";
  pedido.Versao = "4.00";
  ASSERT_TRUE(pedido.GerarXML());
  EXPECT_EQ(ErrosDeSchema(pedido.Gerador().ArquivoFormatoXML, Schema("consReciNFe_v4.00.xsd")), "");

  TConsReciNFe curto;
  // Fourteen digits, one too few. The refusal shows both as a false result and as an alert quoting
  // the value.
  curto.nRec = "35100001234567";
  EXPECT_FALSE(curto.GerarXML());
  EXPECT_TRUE(TemAlerta(curto.Gerador(), "Tamanho menor que o mínimo permitido [35100001234567]"));

  TConsReciNFe letra;
  // Fourteen digits and a letter make the right length, so only the check of the content can
  // refuse it.
  letra.nRec = "35100001234567A";
  EXPECT_FALSE(letra.GerarXML());
  EXPECT_TRUE(TemAlerta(letra.Gerador(), "Conteúdo inválido"));
}

// The status is worked into the numbers so that protocols differ. Status 100 gives the Id
// ID135240000000100 and the nProt 135240000001000; the two are not equal, which shows that nProt
// is read from its own element. A status of three digits keeps both at 15 digits.
std::string Protocolo(const std::string& chave, int cStat, const std::string& motivo) {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000" + std::to_string(cStat) +
         "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + chave +
         "</chNFe><dhRecbto>2024-06-10T09:05:01-03:00</dhRecbto><nProt>13524000000" +
         std::to_string(cStat) + "0</nProt><digVal>aWpBMlDjIlWUn2ALNSdwzLi2ntE=</digVal><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>" + motivo + "</xMotivo></infProt></protNFe>";
}

// Puts the given protocols in whatever the lot status is, so a lot that was not processed can
// carry one as well.
std::string Recibo(int cStat, const std::string& protocolos) {
  return "<retConsReciNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL009_V4</verAplic><nRec>351000012345678</nRec><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>Lote</xMotivo><cUF>35</cUF>" + protocolos +
         "</retConsReciNFe>";
}

TEST(RetConsReciNFe, ProtocolosSoDeLoteProcessadoEmOrdem) {
  const std::string k1 = "35240611222333000181550010000000101123456786";
  const std::string k2 = "35240611222333000181550010000000111123456781";
  const std::string k3 = "35240611222333000181550010000000121123456787";
  const std::string p1 = Protocolo(k1, 100, "Autorizado o uso da NF-e");
  // Decimal references here and hexadecimal ones in the next line: the stored XML must keep both
  // as they came, while xMotivo must give the decoded letters.
  const std::string p2 = Protocolo(k2, 302, "Uso Denegado: Irregularidade fiscal do destinat&#225;rio");
  const std::string p3 = Protocolo(k3, 539, "Rejei&#xE7;&#xE3;o: Duplicidade &lt;diferen&#xE7;a na chave&gt;");

  TRetConsReciNFe r;
  r.Leitor().Arquivo = Recibo(104, p1 + p2 + p3);
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.nRec, "351000012345678");
  // Asserted, not just expected, since the lines below index the three items.
  ASSERT_EQ(r.ProtNFe.Count(), 3);
  EXPECT_EQ(r.ProtNFe[0].XMLprotNFe, p1);
  EXPECT_EQ(r.ProtNFe[1].XMLprotNFe, p2);
  EXPECT_EQ(r.ProtNFe[2].XMLprotNFe, p3) << "kept as received, references and all";
  EXPECT_EQ(r.ProtNFe[0].chNFe, k1);
  EXPECT_EQ(r.ProtNFe[1].cStat, 302);
  EXPECT_EQ(r.ProtNFe[2].chNFe, k3);
  EXPECT_EQ(r.ProtNFe[2].xMotivo, "Rejeição: Duplicidade <diferença na chave>");
  EXPECT_EQ(r.ProtNFe[0].nProt, "135240000001000");
  EXPECT_EQ(r.ProtNFe[0].dhRecbto, rtl::EncodeDateTime(2024, 6, 10, 9, 5, 1));

  TRetConsReciNFe emProcesso;
  // Status 105, a lot still in process, is a successful read with an empty list, so the caller
  // must look at cStat and not at the result of LerXml.
  emProcesso.Leitor().Arquivo = Recibo(105, "");
  ASSERT_TRUE(emProcesso.LerXml());
  EXPECT_EQ(emProcesso.cStat, 105);
  EXPECT_EQ(emProcesso.ProtNFe.Count(), 0);

  TRetConsReciNFe rejeitado;
  // The protocol is there in the text but the lot status is not 104, so it is passed over.
  rejeitado.Leitor().Arquivo = Recibo(225, p1);
  ASSERT_TRUE(rejeitado.LerXml());
  EXPECT_EQ(rejeitado.ProtNFe.Count(), 0);

  TRetConsReciNFe semInfProt;
  // A protocol without infProt still makes an item, with its key empty. Code that matches
  // protocols to invoices has to expect that.
  semInfProt.Leitor().Arquivo = Recibo(104, "<protNFe versao=\"4.00\"></protNFe>");
  ASSERT_TRUE(semInfProt.LerXml());
  ASSERT_EQ(semInfProt.ProtNFe.Count(), 1);
  EXPECT_EQ(semInfProt.ProtNFe[0].chNFe, "");
}

}  // namespace
}  // namespace nfe
