// The groups after the items: total, transp, cobr, pag, infAdic, exporta,
// compra, cana.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nfe/model/nfe_w.h"
#include "nfe_builder.h"
#include "nfe_w_test_util.h"
#include "xml_schema.h"

namespace nfe {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using rtl::Currency;
using testing::Contar;
using testing::Elemento;

// Gerar replaces the fixture's writer each time, so Alertas() and Escritor() speak of the latest
// document alone. A test that needs the alerts of one document must read them before it writes the
// next.
class TNFeWTotal : public testing::EscritaNFeTeste {};

TEST_F(TNFeWTotal, IcmsTotalsByLayout) {
  TNFe nfe = testing::MakeNFe55();
  nfe.infNFe.SetVersao(3.10);
  std::string tot = Elemento(Gerar(nfe), "ICMSTot");
  EXPECT_THAT(tot, HasSubstr("<vICMS>131.32</vICMS><vICMSDeson>0.00</vICMSDeson><vBCST>"));
  // The closing bracket keeps a name from matching a longer one: a plain "vFCP" would also be
  // found in vFCPST.
  for (const char* tag : {"vFCP>", "vFCPST>", "vFCPSTRet>", "vIPIDevol>", "vFCPUFDest>"}) {
    EXPECT_THAT(tot, Not(HasSubstr(tag))) << tag;
  }
  nfe.infNFe.SetVersao(4.00);
  nfe.Total.ICMSTot.vICMSUFDest = Currency::Parse("3.10");
  tot = Elemento(Gerar(nfe), "ICMSTot");
  // The unbroken text fixes order and adjacency as well as values. vICMSUFDest, set to 3.10 above,
  // comes right after vICMSDeson, and the FCP totals are written even at zero.
  EXPECT_THAT(tot, HasSubstr("<vICMSDeson>0.00</vICMSDeson><vICMSUFDest>3.10</vICMSUFDest>"
                             "<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST>"
                             "<vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>"));
  EXPECT_THAT(tot, HasSubstr("<vIPI>54.72</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>"));
  // Unlike the FCP totals, a zero vTotTrib leaves no tag.
  nfe.Total.ICMSTot.vTotTrib = 0;
  EXPECT_THAT(Elemento(Gerar(nfe), "ICMSTot"), Not(HasSubstr("vTotTrib")));
}

TEST_F(TNFeWTotal, ServiceTotalsAndWithholdings) {
  TNFe nfe = testing::MakeNFe55();
  EXPECT_THAT(Gerar(nfe), Not(HasSubstr("ISSQNtot")));
  EXPECT_THAT(Gerar(nfe), Not(HasSubstr("retTrib")));

  // One value is enough to open a group. ISSQNtot then also needs dCompet, which comes out as an
  // empty tag with an alert while it has no date; RTISSNenhum gives no cRegTrib tag and no alert
  // is expected for it.
  nfe.Total.ISSQNtot.vPIS = Currency::Parse("0.33");
  nfe.Total.ISSQNtot.cRegTrib = foundation::RTISSNenhum;
  nfe.Total.retTrib.vIRRF = Currency::Parse("15");
  EXPECT_THAT(Gerar(nfe), HasSubstr("</ICMSTot><ISSQNtot><vPIS>0.33</vPIS><dCompet/>"
                                    "</ISSQNtot><retTrib><vIRRF>15.00</vIRRF></retTrib></total>"));
  EXPECT_THAT(Alertas(), HasSubstr("ID:W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor "
                                   "informado."));

  nfe.Total.ISSQNtot.dCompet = rtl::EncodeDate(2024, 3, 1);
  nfe.Total.ISSQNtot.cRegTrib = foundation::RTISSSociedadeProfissionais;
  EXPECT_THAT(Gerar(nfe), HasSubstr("<dCompet>2024-03-01</dCompet><cRegTrib>"));
  // dCompet and cRegTrib are still set, but layout 2.00 writes neither, so vPIS stands alone in
  // the group.
  nfe.infNFe.SetVersao(2.00);
  EXPECT_THAT(Gerar(nfe), HasSubstr("<ISSQNtot><vPIS>0.33</vPIS></ISSQNtot>"));
}

TEST_F(TNFeWTotal, CarrierVehicleAndVolumes) {
  TNFe nfe = testing::MakeNFe55();
  // Clears the sample's carrier, so that transporta holds nothing but the two fields set below.
  nfe.Transp.Transporta = TTransporta{};
  nfe.Transp.Transporta.xNome = "JOSE FRETES";
  // The outer blanks are trimmed and the dot in the CFOP is dropped: "  ISENTO " becomes ISENTO
  // and "5.353" becomes 5353.
  nfe.Transp.Transporta.IE = "  ISENTO ";
  nfe.Transp.retTransp.CFOP = "5.353";
  nfe.Transp.retTransp.cMunFG = 3550308;
  // Six trailers are one more than the layout takes. The limit raises an alert but cuts nothing,
  // so all six are still written.
  for (int i = 0; i < 6; ++i) {
    auto& r = nfe.Transp.Reboque.Add();
    r.placa = "ABC1234";
    r.UF = "SP";
  }
  const std::string transp = Elemento(Gerar(nfe), "transp");
  EXPECT_THAT(transp, HasSubstr("<modFrete>1</modFrete><transporta><xNome>JOSE FRETES</xNome>"
                                "<IE>ISENTO</IE></transporta><retTransp><vServ>0.00</vServ>"
                                "<vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet><vICMSRet>0.00"
                                "</vICMSRet><CFOP>5353</CFOP><cMunFG>3550308</cMunFG></retTransp>"
                                "<reboque>"));
  EXPECT_EQ(Contar(transp, "<reboque>"), 6);
  EXPECT_THAT(Alertas(), HasSubstr("ID:X22/reboque(Reboque) - Número de ocorrências maior que o "
                                   "máximo permitido - Máximo 5."));
}

// The layout allows one way of carriage: vehicle and trailers, wagon or barge.
TEST_F(TNFeWTotal, OnlyOneWayOfCarriageIsWritten) {
  // escrito is text the document must contain; alertas is the exact number of alerts of the whole
  // document, so the sample itself has to write without any.
  struct Caso {
    bool veiculo;
    const char* vagao;
    const char* balsa;
    const char* escrito;
    int alertas;
  };
  // When several ways are filled in, the vehicle wins over the wagon and the wagon over the barge,
  // with one alert for the conflict. In those rows the text runs on into <vol>, which proves that
  // nothing of the losing way was written in between.
  const Caso casos[] = {
      {false, "V1", "", "<vagao>V1</vagao>", 0},
      {false, "", "B1", "<balsa>B1</balsa>", 0},
      {true, "V1", "", "</veicTransp><vol>", 1},
      {false, "V1", "B1", "<vagao>V1</vagao><vol>", 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.vagao) + "/" + c.balsa);
    TNFe nfe = testing::MakeNFe55();
    if (c.veiculo) {
      nfe.Transp.veicTransp.placa = "ABC1234";
      nfe.Transp.veicTransp.UF = "SP";
    }
    nfe.Transp.vagao = c.vagao;
    nfe.Transp.balsa = c.balsa;
    EXPECT_THAT(Gerar(nfe), HasSubstr(c.escrito));
    EXPECT_EQ(Escritor().Gerador().ListaDeAlertas.Count(), c.alertas) << Alertas();
  }
}

TEST_F(TNFeWTotal, BillAndInstalments) {
  TNFe nfe = testing::MakeNFe55();
  // An empty bill is left out, so cobr starts directly with the first instalment. The second one,
  // at index 1, loses its number and due date: they become empty tags with alerts, since the
  // sample's layout requires them.
  nfe.Cobr.Fat = TFat{};
  nfe.Cobr.Dup[1].nDup.clear();
  nfe.Cobr.Dup[1].dVenc = 0;
  std::string xml = Gerar(nfe);
  EXPECT_THAT(xml, HasSubstr("<cobr><dup><nDup>001</nDup>"));
  EXPECT_THAT(xml, HasSubstr("<dup><nDup/><dVenc/><vDup>383.03</vDup></dup>"));
  EXPECT_THAT(Alertas(), HasSubstr("ID:Y08/nDup(Número da duplicata) - Nenhum valor informado."));
  EXPECT_THAT(Alertas(), HasSubstr("ID:Y09/dVenc(Data de vencimento) - Nenhum valor informado."));

  // In 3.10 both fields are optional, so the same instalment shrinks to its value.
  nfe.infNFe.SetVersao(3.10);
  EXPECT_THAT(Gerar(nfe), HasSubstr("<dup><vDup>383.03</vDup></dup>"));

  // Before 4.00, or with the option off, the bill's zero values stay out.
  nfe = testing::MakeNFe55();
  EXPECT_THAT(Gerar(nfe), HasSubstr("<vDesc>0.00</vDesc><vLiq>"));
  // The option must be set before GerarXML, and Gerar makes a new writer on each call, hence a
  // local one. Alertas() would not show this writer's alerts.
  TNFeW w(nfe);
  w.Opcoes().CamposFatObrigatorios = false;
  w.GerarXML();
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML, HasSubstr("<vOrig>1149.09</vOrig><vLiq>"));

  // With neither bill nor instalments the whole cobr group disappears.
  nfe.Cobr.Dup.Clear();
  nfe.Cobr.Fat = TFat{};
  EXPECT_THAT(Gerar(nfe), Not(HasSubstr("<cobr>")));

  // 121 instalments, one above the limit of 120.
  for (int i = 0; i < 121; ++i) nfe.Cobr.Dup.Add().vDup = 1;
  Gerar(nfe);
  EXPECT_THAT(Alertas(), HasSubstr("ID:Y07/dup(Numero do item) - Número de ocorrências maior que o "
                                   "máximo permitido - Máximo 120."));
}

TEST_F(TNFeWTotal, CardGroupOnlyWithItsData) {
  TNFe nfe = testing::MakeNFCe65();
  auto& cartao = nfe.pag[0];
  std::string pag = Elemento(Gerar(nfe), "pag");
  EXPECT_THAT(pag, HasSubstr("<detPag><indPag>0</indPag><tPag>03</tPag><vPag>40.00</vPag><card>"
                             "<tpIntegra>2</tpIntegra><CNPJ>01425987000159</CNPJ><tBand>02</tBand>"
                             "<cAut>A1B2C3</cAut></card></detPag>"));
  // The change belongs to the whole payment, so vTroco follows the last detPag instead of standing
  // inside it.
  EXPECT_THAT(pag, ::testing::EndsWith("</detPag><vTroco>2.20</vTroco>"));

  // tBand and cAut keep their sample values, so this shows that they alone do not open the card
  // group.
  cartao.tpIntegra = foundation::tiNaoInformado;
  cartao.CNPJ.clear();
  EXPECT_THAT(Gerar(nfe), Not(HasSubstr("<card>")));

  // The CNPJ alone brings the group back. tpIntegra is required inside it and, not being informed,
  // comes out as an empty tag with an alert.
  cartao.CNPJ = "01425987000159";
  EXPECT_THAT(Gerar(nfe), HasSubstr("<card><tpIntegra/><CNPJ>"));
  EXPECT_THAT(Alertas(), HasSubstr("ID:YA04a/tpIntegra(Tipo de Integração para pagamento) - "
                                   "Nenhum valor informado."));
}

TEST_F(TNFeWTotal, ObservationsKeepTheirFieldNamesSafely) {
  TNFe nfe = testing::MakeNFe55();
  nfe.InfAdic.obsCont.Clear();
  auto& c = nfe.InfAdic.obsCont.Add();
  // As an attribute value this needs its quotes escaped as well as the ampersand and angle
  // brackets. The outer blanks of an obsCont name are kept, while the obsFisco name below is
  // trimmed. With its blanks the name has 28 characters, enough for the size alert.
  c.xCampo = " Pedido de compra \"A&B\" <x> ";
  c.xTexto = "4521";
  auto& f = nfe.InfAdic.obsFisco.Add();
  f.xCampo = " Regime ";
  f.xTexto = "ESPECIAL";
  const std::string xml = Gerar(nfe);
  EXPECT_THAT(xml, HasSubstr("<obsCont xCampo=\" Pedido de compra &quot;A&amp;B&quot; &lt;x&gt; \">"
                             "<xTexto>4521</xTexto></obsCont><obsFisco xCampo=\"Regime\">"));
  EXPECT_EQ(testing::ErrosDeSintaxe(xml), "");
  EXPECT_THAT(Alertas(), HasSubstr("ID:ZO5/xCampo(Identificação do Campo) - Tamanho maior que o "
                                   "máximo permitido."));

  // Ten more make eleven, one above the limit; all are still written. Their empty names raise the
  // missing-value alerts, whose place after the count alert is checked below.
  for (int i = 0; i < 10; ++i) nfe.InfAdic.obsCont.Add() = {"", "T"};
  const std::string outro = Gerar(nfe);
  EXPECT_EQ(Contar(outro, "<obsCont "), 11);
  const std::string alertas = Alertas();
  const size_t maximo = alertas.find("Observações de interesse do contribuite) - Número de "
                                     "ocorrências maior que o máximo permitido - Máximo 10.");
  ASSERT_NE(maximo, std::string::npos);
  EXPECT_LT(maximo, alertas.find("Nenhum valor informado"));  // the count comes first
  // An empty path means that the groups opened were closed again, even with alerts raised on the
  // way.
  EXPECT_EQ(Escritor().Gerador().CaminhoTag, "");
}

TEST_F(TNFeWTotal, ExportPurchaseAndCane) {
  TNFe nfe = testing::MakeNFe55();
  nfe.exporta.UFembarq = "SP";
  nfe.exporta.xLocEmbarq = "SANTOS";
  EXPECT_THAT(Gerar(nfe), Not(HasSubstr("<exporta>")));  // the 2.00 fields
  nfe.infNFe.SetVersao(2.00);
  EXPECT_THAT(Gerar(nfe), HasSubstr("<exporta><UFEmbarq>SP</UFEmbarq><xLocEmbarq>SANTOS"
                                    "</xLocEmbarq></exporta>"));

  nfe = testing::MakeNFe55();
  // 31 entries are exactly the limit, so no count alert may appear. Quantities carry ten decimals:
  // 1.5 becomes 1.5000000000. safra and ref are not filled in and come out as empty tags.
  for (int d = 1; d <= 31; ++d) nfe.cana.fordia.Add() = {d, Currency::Parse("1.5")};
  std::string cana = Elemento(Gerar(nfe), "cana");
  EXPECT_THAT(cana, HasSubstr("<safra/><ref/><forDia dia=\"1\"><qtde>1.5000000000</qtde></forDia>"));
  EXPECT_THAT(cana, HasSubstr("</forDia><qTotMes>0.0000000000</qTotMes>"));
  EXPECT_THAT(Alertas(), Not(HasSubstr("Máximo 31")));
  EXPECT_EQ(Escritor().Gerador().CaminhoTag, "");
  // The 32nd entry crosses the limit; the alert is about the number of entries, not about 32 being
  // no day of a month.
  nfe.cana.fordia.Add() = {32, Currency::Parse("1")};
  Gerar(nfe);
  EXPECT_THAT(Alertas(), HasSubstr("ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - Número "
                                   "de ocorrências maior que o máximo permitido - Máximo 31."));
  EXPECT_THAT(Alertas(), HasSubstr("ID:ZC02/safra(Identificação da safra) - Nenhum valor informado."));
}

}  // namespace
}  // namespace nfe
