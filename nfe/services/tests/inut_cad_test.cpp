// Number voiding and the taxpayer-registry query.
#include <gtest/gtest.h>

#include "mensagens_test_util.h"
#include "nfe/services/cons_cad.h"
#include "nfe/services/inut_nfe.h"
#include "rtl/datetime.h"

namespace nfe {
namespace {

using namespace foundation;
using testing::ErrosDeSchema;
using testing::Schema;

TinutNFe Inutilizacao() {
  TinutNFe i;
  i.tpAmb = taHomologacao;
  i.cUF = 35;
  i.ano = 2024;
  i.CNPJ = "11.222.333/0001-81";
  i.modelo = 55;
  i.serie = 1;
  i.nNFIni = 10;
  i.nNFFin = 12;
  i.xJust = "Falha no sistema emissor, numeracao pulada";
  i.Versao = "4.00";
  return i;
}

// Follows one valid request from generation to a verified signature. The input has a four-digit
// year and a punctuated CNPJ, and the XML must carry 24 and digits only.
TEST(InutNFe, IdDeQuarentaETresCaracteresEAnoDeDoisDigitos) {
  TinutNFe i = Inutilizacao();
  ASSERT_TRUE(i.GerarXML()) << i.Gerador().ListaDeAlertas.Text();
  // The parts are ID, state 35, year 24, the 14-digit CNPJ, model 55, series 001 and the two
  // numbers padded to nine digits: 2+2+2+14+2+3+9+9 = 43 characters.
  const std::string id = "ID35241122233300018155001000000010000000012";
  EXPECT_EQ(i.ID, id);
  EXPECT_EQ(i.ID.size(), 43u);
  // GerarXML writes the shortened year back into the object: 2024 has become 24.
  EXPECT_EQ(i.ano, 24);
  const std::string xml = i.Gerador().ArquivoFormatoXML;
  EXPECT_NE(xml.find("<infInut Id=\"" + id + "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF>"
                     "<ano>24</ano><CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie>"
                     "<nNFIni>10</nNFIni><nNFFin>12</nNFFin>"),
            std::string::npos)
      << xml;
  // The second call therefore starts from 24 instead of 2024 and must still arrive at the same Id.
  ASSERT_TRUE(i.GerarXML());
  EXPECT_EQ(i.ID, id) << "a second call gives the same Id";

  vst_test::TempDir dir;
  // The signature covers infInut. Schema validation checks only the structure of the signed
  // document, so the signature itself is verified separately below.
  const std::string assinado = vst_test::NovoAssinador()->Assinar(xml, "inutNFe", "infInut");
  EXPECT_EQ(ErrosDeSchema(assinado, Schema("inutNFe_v4.00.xsd")), "");
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, assinado, vst_test::kNsNFe, "infInut"));
}

TEST(InutNFe, AlertasEJustificativaPreparada) {
  TinutNFe curta = Inutilizacao();
  // At 14 characters this is under the minimum, so GerarXML returns false and leaves the reason in
  // the alert list.
  curta.xJust = "Numeracao pula";
  EXPECT_FALSE(curta.GerarXML());
  EXPECT_NE(curta.Gerador().ListaDeAlertas.Text().find("xJust(Justificativa) - Tamanho menor que o mínimo permitido"),
            std::string::npos);

  TinutNFe especial = Inutilizacao();
  // The ampersand must be escaped, and the line break, two characters here, becomes a single
  // semicolon.
  especial.xJust = "Falha no emissor & na rede\r\nnumeracao pulada";
  ASSERT_TRUE(especial.GerarXML());
  EXPECT_NE(especial.Gerador().ArquivoFormatoXML.find(
                "<xJust>Falha no emissor &amp; na rede;numeracao pulada</xJust>"),
            std::string::npos)
      << especial.Gerador().ArquivoFormatoXML;

  // Several faults in one request: generation does not stop at the first, so every one of them
  // must appear in the alerts. The CNPJ differs from the valid one only in its last check digit, 0
  // instead of 1.
  TinutNFe invertida = Inutilizacao();
  invertida.nNFIni = 20;
  invertida.nNFFin = 12;
  invertida.cUF = 99;
  invertida.CNPJ = "11222333000180";
  EXPECT_FALSE(invertida.GerarXML());
  const std::string alertas = invertida.Gerador().ListaDeAlertas.Text();
  EXPECT_NE(alertas.find("O numero final não pode ser menor que o inicial"), std::string::npos);
  EXPECT_NE(alertas.find("ID:DP07/cUF"), std::string::npos);
  EXPECT_NE(alertas.find("ID:DP09/CNPJ(CNPJ(MF)) - Conteúdo inválido"), std::string::npos);
  // The XML is still written with the reversed range 20 to 12. Callers must go by the result of
  // GerarXML, not by whether XML exists.
  EXPECT_NE(invertida.Gerador().ArquivoFormatoXML.find("<nNFIni>20</nNFIni><nNFFin>12</nNFFin>"),
            std::string::npos);

  TinutNFe semCNPJ = Inutilizacao();
  semCNPJ.CNPJ = "";
  EXPECT_FALSE(semCNPJ.GerarXML());
  EXPECT_NE(semCNPJ.Gerador().ListaDeAlertas.Text().find("ID de inutilização inválido"), std::string::npos);
}

TEST(RetInutNFe, AmostraRealEDocumentoProcessado) {
  TRetInutNFe r;
  r.Leitor().Arquivo = testing::Amostra("soap-retInutNFe.xml");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.versao, "4.00");
  EXPECT_EQ(r.cStat, 102);
  EXPECT_EQ(r.xMotivo, "Inutilização de número homologado");
  EXPECT_EQ(r.cUF, 52);
  EXPECT_EQ(r.ano, 25);
  EXPECT_EQ(r.Modelo, 55);
  EXPECT_EQ(r.Serie, 3);
  EXPECT_EQ(r.nNFIni, 53);
  EXPECT_EQ(r.nNFFin, 53);
  EXPECT_EQ(r.nProt, "152250025831513");
  EXPECT_EQ(r.dhRecbto, rtl::EncodeDateTime(2025, 2, 10, 14, 31, 1));
  EXPECT_EQ(r.Id, "");

  // Only the generated XML and the Id are needed here, as the request half of a processed
  // document.
  TinutNFe pedido = Inutilizacao();
  pedido.GerarXML();
  const std::string resposta =
      "<retInutNFe versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
      "<cStat>102</cStat><xMotivo>Inutiliza&#xE7;&#xE3;o de n&#xFA;mero homologado</xMotivo><cUF>35</cUF>"
      "<ano>24</ano><CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
      "<nNFFin>12</nNFFin><dhRecbto>2024-06-10T10:00:00-03:00</dhRecbto><nProt>135240000000777</nProt>"
      "</infInut></retInutNFe>";
  // The processed document wraps request and answer together. The answer has no Id or xJust, so
  // those two can only come from the request half, while the protocol and status come from the
  // answer. The character references in xMotivo must arrive decoded.
  TRetInutNFe proc;
  proc.Leitor().Arquivo = "<ProcInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                          pedido.Gerador().ArquivoFormatoXML + resposta + "</ProcInutNFe>";
  ASSERT_TRUE(proc.LerXml());
  EXPECT_EQ(proc.Id, pedido.ID);
  EXPECT_EQ(proc.xJust, "Falha no sistema emissor, numeracao pulada");
  EXPECT_EQ(proc.nProt, "135240000000777");
  EXPECT_EQ(proc.xMotivo, "Inutilização de número homologado");

  // A bare infInut is enough for LerXml to succeed. The version is an attribute of the enclosing
  // element, which is absent here.
  TRetInutNFe soInfInut;
  soInfInut.Leitor().Arquivo = "<infInut><cStat>563</cStat><xMotivo>Rejeição</xMotivo></infInut>";
  ASSERT_TRUE(soInfInut.LerXml());
  EXPECT_EQ(soInfInut.versao, "");
  EXPECT_EQ(soInfInut.cStat, 563);

  TRetInutNFe nada;
  nada.Leitor().Arquivo = "<html/>";
  EXPECT_FALSE(nada.LerXml());
}

// IE wins over CNPJ, and CNPJ over CPF, whatever else is filled in. In the third case the CNPJ
// field holds an 11-digit number, which must be written as a CPF element. In the fourth, the
// punctuation is removed.
TEST(ConsCad, UmIdentificadorPorPrioridade) {
  struct Caso {
    const char* ie;
    const char* cnpj;
    const char* cpf;
    const char* esperado;  // the identifier element written, "" for none
  } casos[] = {
      {"110042490114", "11222333000181", "52998224725", "<IE>110042490114</IE>"},
      {"", "11222333000181", "52998224725", "<CNPJ>11222333000181</CNPJ>"},
      {"", "52998224725", "", "<CPF>52998224725</CPF>"},
      {"", "", "529.982.247-25", "<CPF>52998224725</CPF>"},
      {"", "", "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    TConsCad pedido;
    pedido.UF = "SP";
    pedido.IE = c.ie;
    pedido.CNPJ = c.cnpj;
    pedido.CPF = c.cpf;
    pedido.Versao = "2.00";
    pedido.GerarXML();
    const std::string xml = pedido.Gerador().ArquivoFormatoXML;
    // The whole document is compared, so a second identifier element would fail the test as well
    // as a wrong one.
    EXPECT_EQ(xml, std::string("<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                               "<xServ>CONS-CAD</xServ><UF>SP</UF>") + c.esperado + "</infCons></ConsCad>");
    if (*c.esperado) {
      EXPECT_EQ(ErrosDeSchema(xml, Schema("consCad_v2.00.xsd")), "");
    }
  }
}

// The arguments are pasted in as raw XML: id is a complete element, and names must already be
// escaped, as in "TESTE &amp; CIA".
std::string Cadastro(const std::string& id, const std::string& nome, const std::string& rua) {
  return "<infCad><IE>110042490114</IE>" + id + "<UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
         "<indCredCTe>4</indCredCTe><xNome>" + nome + "</xNome><xRegApur>NORMAL - REGIME PERI&#xD3;DICO"
         "</xRegApur><CNAE>4711302</CNAE><dIniAtiv>2001-03-15</dIniAtiv><dUltSit>2019-11-30</dUltSit>"
         "<ender><xLgr>" + rua + "</xLgr><nro>100</nro><xBairro>Centro</xBairro><cMun>3550308</cMun>"
         "<xMun>S&#xC3;O PAULO</xMun><CEP>1001000</CEP></ender></infCad>";
}

TEST(RetConsCad, VariosCadastrosComEnderecos) {
  TRetConsCad r;
  r.Leitor().Arquivo =
      "<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons><verAplic>SP-CAD_V2"
      "</verAplic><cStat>111</cStat><xMotivo>Consulta cadastro com uma ocorr&#xEA;ncia</xMotivo><UF>SP</UF>"
      "<IE>110042490114</IE><dhCons>2024-06-10T10:00:00-03:00</dhCons><cUF>35</cUF>" +
      Cadastro("<CNPJ>11222333000181</CNPJ>", "EMPRESA TESTE &amp; CIA LTDA", "Rua Direita") +
      Cadastro("<CNPJ>181</CNPJ>", "EMPRESA TESTE FILIAL", "Avenida Paulista") + "</infCons></retConsCad>";
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.versao, "2.00");
  EXPECT_EQ(r.cStat, 111);
  EXPECT_EQ(r.IE, "110042490114");
  EXPECT_EQ(r.CNPJ, "") << "the registrations' CNPJ is not the query's";
  // The time is kept as written: 10:00 with offset -03:00 reads as 10:00, not 13:00.
  EXPECT_EQ(r.dhCons, rtl::EncodeDateTime(2024, 6, 10, 10, 0, 0));
  ASSERT_EQ(r.InfCad.Count(), 2);
  EXPECT_EQ(r.InfCad[0].xNome, "EMPRESA TESTE & CIA LTDA");
  EXPECT_EQ(r.InfCad[0].xLgr, "Rua Direita");
  EXPECT_EQ(r.InfCad[0].xMun, "SÃO PAULO");
  EXPECT_EQ(r.InfCad[0].xRegApur, "NORMAL - REGIME PERIÓDICO");
  EXPECT_EQ(r.InfCad[0].cMun, 3550308);
  EXPECT_EQ(r.InfCad[0].CEP, 1001000);
  EXPECT_EQ(r.InfCad[0].CNAE, 4711302);
  EXPECT_EQ(r.InfCad[0].dIniAtiv, rtl::EncodeDate(2001, 3, 15));
  // The answer has no closing date for this registration, and a missing date reads as 0.
  EXPECT_EQ(r.InfCad[0].dBaixa, 0);
  EXPECT_EQ(r.InfCad[1].xLgr, "Avenida Paulista");
  // A short CNPJ is padded with zeros on the left to 14 digits: 181 becomes 00000000000181.
  EXPECT_EQ(r.InfCad[1].CNPJ, "00000000000181");
  EXPECT_EQ(r.InfCad[1].CPF, "");
}

TEST(RetConsCad, NaoCadastradoDeixaUmItemVazio) {
  TRetConsCad r;
  r.Leitor().Arquivo =
      "<retConsCad versao=\"2.00\"><infCons><verAplic>SP</verAplic><cStat>259</cStat><xMotivo>Rejeicao: CNPJ "
      "da consulta nao cadastrado como contribuinte na UF</xMotivo><UF>SP</UF><CNPJ>123</CNPJ>"
      "<dhCons>2024-06-10T10:00:00-03:00</dhCons><cUF>35</cUF></infCons></retConsCad>";
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 259);
  EXPECT_EQ(r.CNPJ, "00000000000123");
  // The answer has no infCad, yet the list holds one item. A count of 1 does not prove a
  // registration was found; cStat, 259 here, tells the cases apart.
  ASSERT_EQ(r.InfCad.Count(), 1);
  EXPECT_EQ(r.InfCad[0].xNome, "");

  // Without infCons there is nothing to read, and LerXml reports failure.
  TRetConsCad semInfCons;
  semInfCons.Leitor().Arquivo = "<retConsCad versao=\"2.00\"/>";
  EXPECT_FALSE(semInfCons.LerXml());
}

}  // namespace
}  // namespace nfe
