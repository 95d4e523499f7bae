// The item side of the NF-e writer: det and prod with their sub-groups, the
// ICMS group by regime, code and layout version, the other tax groups and
// the vehicle, medicine, weapon and fuel groups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/vst_validador.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/tests/nfe_fixtures.h"
#include "nfe/model/tests/nfe_w_test_util.h"

namespace nfe::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using fixturas::C;
using foundation::TfisCSTIcms;
using foundation::TfisCSOSNIcms;

// Takes sample invoices, changes fields of an item, runs the writer and checks that item's XML and
// the alerts. ItensNFe::Gerar builds a new writer for each call and returns both texts as copies
// in a Saida, whose Item cuts one det element out so that a check cannot match another part of the
// document. Prod and Imposto hand out references into the invoice, so a test can go on changing it
// and call Gerar again to see the effect. The ICMS cases form a table that GrupoICMS runs one by
// one, each from a blank TICMS.
struct Saida {
  std::string xml;
  std::string alertas;
  // The text of item n's det element, tags included.
  std::string Item(int n = 1) const {
    // The closing quote and bracket belong to the search text: without them item 1 would also
    // match items 10 and 100.
    const std::string abre = "<det nItem=\"" + std::to_string(n) + "\">";
    const size_t p = xml.find(abre);
    // A missing item gives an empty text: a HasSubstr check on it fails, while Not(HasSubstr)
    // holds.
    if (p == std::string::npos) return {};
    // The search for the end starts at p, so an earlier item's closing tag is not taken; 6 is the
    // length of </det>.
    return xml.substr(p, xml.find("</det>", p) + 6 - p);
  }
};

class ItensNFe : public EscritorNFeTeste {
protected:
  // Takes the invoice by non-const reference because the writer fills in fields, cEnq for example.
  // The strings are copied out before the local writer is destroyed.
  static Saida Gerar(TNFe& nfe) {
    TNFeW w(nfe);
    w.GerarXML();
    return {w.Gerador().ArquivoFormatoXML, Alertas(w)};
  }
  // The normal-regime NF-e reduced to its first item, at a layout version.
  static TNFe Nota(double versao = 4.0) {
    TNFe nfe = MakeNFe55();
    fixturas::SomenteItem1(nfe);
    nfe.infNFe.SetVersao(versao);
    return nfe;
  }
  // Refers to the first item in place, so the invoice must have one, and a change shows in the
  // next Gerar.
  static TProd& Prod(TNFe& nfe) { return nfe.Det[0].Prod; }
  static TImposto& Imposto(TNFe& nfe) { return nfe.Det[0].Imposto; }
};

// ---------------------------------------------------------------- det, prod

TEST_F(ItensNFe, MaisDe990ItensSaoEscritosComUmAlerta) {
  TNFe nfe = Nota();
  // Nota leaves one item, so the loop adds 990 and stops at 991, one past the maximum.
  while (nfe.Det.Count() < 991) {
    auto& d = nfe.Det.Add();
    d = nfe.Det[0];
    // Count already includes the new item: the first one added gets 2. Without this line all
    // copies would carry the number of item 1.
    d.Prod.nItem = nfe.Det.Count();
  }
  const Saida s = Gerar(nfe);
  EXPECT_EQ(Contar(s.xml, "<det nItem="), 991);
  EXPECT_THAT(s.xml, HasSubstr("<det nItem=\"991\">"));
  // Compared as a whole text: the excess gives one alert for the document, and nothing else may be
  // reported.
  EXPECT_EQ(s.alertas,
            "TAG: ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo "
            "permitido - Máximo 990.\r\n");
}

TEST_F(ItensNFe, DescricaoDoPrimeiroItemDaNFCeEmHomologacao) {
  TNFe nfce = MakeNFCe65();
  const Saida s = Gerar(nfce);
  // The fixed text replaces the description of the first item only; the second one keeps its own
  // in the same document.
  EXPECT_THAT(s.Item(1), HasSubstr("<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM "
                                   "VALOR FISCAL</xProd>"));
  EXPECT_THAT(s.Item(2), HasSubstr("<xProd>ALICATE UNIVERSAL 8 POL</xProd>"));

  // The same invoice then shows its real description, so the earlier run changed the output and
  // not the model.
  nfce.Ide.tpAmb = foundation::taProducao;
  EXPECT_THAT(Gerar(nfce).Item(1), HasSubstr("<xProd>FITA VEDA ROSCA 18MM X 10M</xProd>"));

  TNFe nfe = Nota();  // an NF-e in homologation keeps its own description
  EXPECT_THAT(Gerar(nfe).Item(1), HasSubstr("<xProd>PARAFUSO SEXTAVADO"));
}

TEST_F(ItensNFe, GTINConferidoSalvoSemGTINOuVazio) {
  // The last digit of a GTIN-13 is a check digit. For 7891000315507 the weighted sum of the first
  // twelve is 73, which needs 7 to reach 80, so the same code ending in 8 is refused.
  const struct {
    const char* cEAN;
    bool alerta;
  } casos[] = {{"SEM GTIN", false}, {"", false}, {"7891000315507", false}, {"7891000315508", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cEAN);
    TNFe nfe = Nota();
    Prod(nfe).cEAN = c.cEAN;
    Prod(nfe).cEANTrib = c.cEAN;
    const Saida s = Gerar(nfe);
    // The expected wording comes from the validator, so the test does not repeat it; an empty
    // message means a valid code.
    const std::string msg = foundation::ValidarGTINMsg(c.cEAN);
    if (c.alerta) {
      // Fatal on purpose: with an empty message the checks below would look for a text without its
      // reason.
      ASSERT_FALSE(msg.empty());
      EXPECT_THAT(s.alertas, HasSubstr("ID:I03/cEAN(Código de Barra do Item) - " + msg + "."));
      EXPECT_THAT(s.alertas,
                  HasSubstr("ID:I12/cEANTrib(Código de Barra do Item Tributação) - " + msg + "."));
    } else {
      EXPECT_EQ(s.alertas, "");
    }
  }
}

TEST_F(ItensNFe, CESTEscalaFabricanteEBeneficioPorVersao) {
  TNFe nfe = Nota(4.0);
  // The dots are stripped on output: 12.345.67 is written as 1234567.
  Prod(nfe).CEST = "12.345.67";
  Prod(nfe).indEscala = ieRelevante;
  Prod(nfe).CNPJFab = "47508211000101";
  Prod(nfe).cBenef = "SP070001";
  EXPECT_THAT(Gerar(nfe).Item(),
              HasSubstr("<NCM>73181500</NCM><CEST>1234567</CEST><indEscala>S</indEscala>"
                        "<CNPJFab>47508211000101</CNPJFab><cBenef>SP070001</cBenef><CFOP>"));

  // indEscala and CNPJFab stay set in the model but are written only along with a CEST; cBenef
  // does not depend on it.
  Prod(nfe).CEST.clear();
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<NCM>73181500</NCM><cBenef>SP070001</cBenef><CFOP>"));

  // At 3.10 the CEST remains, while the other three fields are left out although they are still
  // filled.
  nfe.infNFe.SetVersao(3.10);
  Prod(nfe).CEST = "12.345.67";
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<NCM>73181500</NCM><CEST>1234567</CEST><CFOP>"));
}

TEST_F(ItensNFe, QuantidadesEValoresUnitarios) {
  TNFe nfe = Nota(3.10);
  Prod(nfe).vUnCom = 1.5;
  Prod(nfe).vUnTrib = 1.5;
  const std::string item = Gerar(nfe).Item();
  // Quantities have four decimals and unit values ten, so a round 1.5 is padded to 1.5000000000.
  EXPECT_THAT(item, HasSubstr("<qCom>10.0000</qCom><vUnCom>1.5000000000</vUnCom>"));
  EXPECT_THAT(item, HasSubstr("<vUnTrib>1.5000000000</vUnTrib><indTot>1</indTot>"));
}

TEST_F(ItensNFe, DeclaracaoDeImportacaoPorVersao) {
  TNFe nfe = fixturas::Importacao();
  auto& di = Prod(nfe).DI[0];
  // A zero vAFRMM is still written for transport route 1 and is left out for route 7 in the next
  // step.
  di.vAFRMM = 0;
  nfe.infNFe.SetVersao(3.10);
  EXPECT_THAT(Gerar(nfe).Item(),
              HasSubstr("<tpViaTransp>1</tpViaTransp><vAFRMM>0.00</vAFRMM><tpIntermedio>1"));

  di.tpViaTransp = foundation::tvRodoviaria;
  di.UFTerceiro = "SP";
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<tpViaTransp>7</tpViaTransp><tpIntermedio>1"
                                           "</tpIntermedio><UFTerceiro>SP</UFTerceiro>"));

  // Layout 2.00 goes straight from the clearance date to the exporter: route, vAFRMM, intermediary
  // and third party's state are skipped though the model holds them.
  nfe.infNFe.SetVersao(2.0);
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<dDesemb>2024-03-12</dDesemb><cExportador>"));

  // Numbers the checks refuse: each raises its own alert, and the group is still written.
  nfe.infNFe.SetVersao(4.0);
  di.nDi = "12345";
  di.UFDesemb = "XX";
  di.UFTerceiro = "YY";
  di.adi[0].nDraw = "123456789";
  const Saida s = Gerar(nfe);
  EXPECT_THAT(s.Item(), HasSubstr("<nDI>12345</nDI>"));
  EXPECT_THAT(s.alertas, HasSubstr("ID:I19/nDI(Numero do Documento de Importação DI/DSI/DA) - "
                                   "Conteúdo inválido."));
  EXPECT_THAT(s.alertas, HasSubstr("ID:I22/UFDesemb("));
  EXPECT_THAT(s.alertas, HasSubstr("ID:I23e/UFTerceiro(Sigla da UF) - Conteúdo inválido."));
  EXPECT_THAT(s.alertas, HasSubstr("ID:I29a/nDraw(Número do Drawback) - Conteúdo inválido."));
}

TEST_F(ItensNFe, ExportacaoNVEERECOPI) {
  TNFe nfe = fixturas::Exportacao();
  auto& e = Prod(nfe).detExport[0];
  // With register and key both empty, detExport holds nothing but the drawback number. The second
  // half of the test turns this round.
  e.nRE.clear();
  e.chNFe.clear();
  e.nDraw = "123456789";
  // One more than the eight allowed: all nine are written, and the excess is reported.
  for (int k = 0; k < 9; ++k) Prod(nfe).NVE.Add().NVE = "AA0001";
  Prod(nfe).nRECOPI = "20240101123456789012";
  Saida s = Gerar(nfe);
  EXPECT_THAT(s.Item(), HasSubstr("<detExport><nDraw>123456789</nDraw></detExport>"));
  EXPECT_EQ(Contar(s.Item(), "<NVE>AA0001</NVE>"), 9);
  EXPECT_THAT(s.alertas, HasSubstr("ID:I51/nDraw(Número do Drawback) - Conteúdo inválido."));
  EXPECT_THAT(s.alertas, HasSubstr("ID:I05a/NVE(Numero do item) - Número de ocorrências maior "
                                   "que o máximo permitido - Máximo 8."));
  EXPECT_THAT(s.alertas, HasSubstr("ID:L109/nRECOPI(Número do RECOPI) - Conteúdo inválido."));

  e.nDraw.clear();
  e.nRE = "991234567000";
  // The length is right, 44 characters, but a letter stands where the check digit belongs.
  e.chNFe = "4324079325487400015655002000000587173019462X";
  s = Gerar(nfe);
  EXPECT_THAT(s.alertas, HasSubstr("ID:I53/nRE(Número do Registro de Exportação) - Conteúdo "
                                   "inválido."));
  EXPECT_THAT(s.alertas, HasSubstr("ID:I54/chNFe(Chave de acesso das NF-e referenciadas) - "
                                   "Conteúdo inválido."));
}

TEST_F(ItensNFe, RastroSomenteA400) {
  TNFe nfe = fixturas::Medicamento();
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<rastro><nLote>L2403A</nLote><qLote>10.000</qLote>"
                                           "<dFab>2024-01-10</dFab><dVal>2026-01-10</dVal>"
                                           "</rastro><med>"));
  // Layout 3.10 has no rastro group; there the lot data travel inside med.
  nfe.infNFe.SetVersao(3.10);
  EXPECT_THAT(Gerar(nfe).Item(), Not(HasSubstr("<rastro>")));
}

TEST_F(ItensNFe, DevolucaoEntreImpostoEInformacaoAdicional) {
  TNFe nfe = Nota();
  nfe.Det[0].infAdProd = "DEVOLUCAO PARCIAL";
  // A zero pDevol leaves the whole group out. Once the percentage is set, the group appears with
  // its IPI value even if that is 0.00.
  EXPECT_THAT(Gerar(nfe).Item(), Not(HasSubstr("impostoDevol")));
  nfe.Det[0].pDevol = 100;
  EXPECT_THAT(Gerar(nfe).Item(),
              HasSubstr("</imposto><impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>0.00"
                        "</vIPIDevol></IPI></impostoDevol><infAdProd>DEVOLUCAO PARCIAL"));
}

TEST_F(ItensNFe, ItemDeServicoOuDeMercadoria) {
  TNFe nfe = Nota(3.10);
  auto& imp = Imposto(nfe);
  // From 3.10 on, a filled cListServ is enough to make the item a service: ISSQN takes the place
  // of ICMS, and IPI stays before it.
  imp.ISSQN.cListServ = "14.01";
  imp.ISSQN.cMunFG = 3550308;
  std::string item = Gerar(nfe).Item();
  EXPECT_THAT(item, HasSubstr("<imposto><vTotTrib>120.48</vTotTrib><IPI>"));
  EXPECT_THAT(item, HasSubstr("</IPI><ISSQN><vBC>0.00</vBC><vAliq>0.0000</vAliq><vISSQN>0.00"
                              "</vISSQN><cMunFG>3550308</cMunFG><cListServ>14.01</cListServ>"
                              "<indISS>1</indISS><indIncentivo>1</indIncentivo></ISSQN><PIS>"));
  EXPECT_THAT(item, Not(HasSubstr("<ICMS>")));

  // Layout 2.00 knows a service item by its cSitTrib only.
  nfe.infNFe.SetVersao(2.0);
  // Without cSitTrib the list code alone changes nothing at 2.00, and the item is still written
  // with ICMS.
  imp.ISSQN.cListServ = "1401";
  item = Gerar(nfe).Item();
  EXPECT_THAT(item, HasSubstr("<ICMS>"));
  EXPECT_THAT(item, Not(HasSubstr("<ISSQN>")));
  imp.ISSQN.cSitTrib = foundation::ISSQNcSitTribNORMAL;
  item = Gerar(nfe).Item();
  // At 2.00 a service item has neither ICMS nor IPI: ISSQN follows vTotTrib directly.
  EXPECT_THAT(item, HasSubstr("<vTotTrib>120.48</vTotTrib><ISSQN>"));
  EXPECT_THAT(item, HasSubstr("<cListServ>1401</cListServ><cSitTrib>N</cSitTrib></ISSQN>"));

  // The same code that 3.10 accepts is too long for 2.00: five characters with the dot, against
  // four in 1401.
  imp.ISSQN.cListServ = "14.01";
  EXPECT_THAT(Gerar(nfe).alertas, HasSubstr("ID:U06/cListServ(Lista Prestação de Serviços) - "
                                            "Tamanho maior que o máximo permitido [14.01]."));
}

// ---------------------------------------------------------------- ICMS

struct CasoICMS {
  // Becomes part of the test's name, so it may hold only letters and digits and must be unique in
  // the table.
  const char* nome;
  double versao;
  // Gets the invoice as well as the tax group, because the issuer's regime and the final-consumer
  // mark lie outside TICMS and also decide the group.
  std::function<void(TNFe&, TICMS&)> ajustar;
  const char* icms;  // the expected content of <ICMS>
};

// WithParamInterface adds the parameter without a second Test base, which ItensNFe already brings.
class GrupoICMS : public ItensNFe, public ::testing::WithParamInterface<CasoICMS> {};

TEST_P(GrupoICMS, GrupoECampos) {
  const CasoICMS& c = GetParam();
  TNFe nfe = Nota(c.versao);
  TICMS& icms = Imposto(nfe).ICMS;
  // Wipes the fixture's values, so a field that the case does not set is at its default. The
  // default CST is 00, as the cases that set none show.
  icms = TICMS{};
  // These two appear as modBC 3 and modBCST 4 in the expected texts; a case that needs other
  // values must set them in ajustar, which runs later.
  icms.modBC = foundation::dbiValorOperacao;
  icms.modBCST = foundation::dbisMargemValorAgregado;
  c.ajustar(nfe, icms);
  // Both ICMS tags belong to the search text, so an extra, missing or misplaced field fails the
  // case.
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr(std::string("<ICMS>") + c.icms + "</ICMS>"));
}

// The regime must be set with the code: CSOSN has no effect under a normal regime, and the
// issuer's CRT decides which of the two codes the writer uses.
void Simples(TNFe& nfe, TICMS& i, TfisCSOSNIcms csosn) {
  nfe.Emit.CRT = foundation::crtSimplesNacional;
  i.CSOSN = csosn;
}

using namespace foundation;

const CasoICMS kCasosICMS[] = {
    {"ExcessoDeReceitaUsaCST", 4.0,
     [](TNFe& n, TICMS& i) {
       // This regime is taxed by CST although it belongs to the Simples: the CSOSN set next is
       // ignored, and the output is ICMS00.
       n.Emit.CRT = crtSimplesExcessoReceita;
       i.CSOSN = csosn101;
       i.vBC = 100;
       i.pICMS = 18;
       i.vICMS = 18;
     },
     "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>18.00</vICMS></ICMS00>"},
    {"Aliquota200ComDuasCasas", 2.0, [](TNFe&, TICMS& i) { i.pICMS = 18; },
     "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>18.00</pICMS>"
     "<vICMS>0.00</vICMS></ICMS00>"},
    {"FCPDoICMS00", 4.0, [](TNFe&, TICMS& i) { i.pFCP = 2; },
     "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS><pFCP>2.0000</pFCP><vFCP>0.00</vFCP></ICMS00>"},
    // ICMS10 has no place for the sharing fields; only ICMSPart carries them.
    {"ICMS10SemCamposDePartilha", 4.0,
     [](TNFe&, TICMS& i) {
       i.CST = cst10;
       i.UFST = "MG";
       i.pBCOp = 50;
       i.pRedBC = 10;
     },
     "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS><modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
     "<vICMSST>0.00</vICMSST></ICMS10>"},
    {"Partilha10", 4.0,
     [](TNFe&, TICMS& i) {
       // Sharing is a code of its own in the model but is written as CST 10; the group's name
       // tells the two apart. The empty UFST still gives an element.
       i.CST = cstPart10;
       i.pFCP = 2;  // ICMSPart has no FCP of its own
     },
     "<ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS><modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
     "<vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST/></ICMSPart>"},
    {"Partilha90SempreComOsDoisBlocos", 4.0,
     [](TNFe&, TICMS& i) {
       // Both the own-tax and the substitution block are written with zero bases, whereas plain
       // CST 90 without values writes neither. pMVAST is optional and appears here because it is
       // not zero.
       i.CST = cstPart90;
       i.pMVAST = 40;
       i.pBCOp = 50;
       i.UFST = "MG";
     },
     "<ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS><modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>0.00</vBCST>"
     "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><pBCOp>50.0000</pBCOp><UFST>MG</UFST>"
     "</ICMSPart>"},
    {"Isento310SemDesoneracao", 3.10, [](TNFe&, TICMS& i) { i.CST = cst40; },
     "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"},
    {"Isento310ComDesoneracao", 3.10,
     [](TNFe&, TICMS& i) {
       // The relieved amount has its own field at 3.10. At 2.00, two cases below, amount and
       // reason are taken from vICMS and motDesICMS.
       i.CST = cst41;
       i.vICMSDeson = 10;
       i.motDesICMS = mdiSuframa;
     },
     "<ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>10.00</vICMSDeson><motDesICMS>7</motDesICMS>"
     "</ICMS40>"},
    {"Isento200ValorEMotivo", 2.0,
     [](TNFe&, TICMS& i) {
       i.CST = cst50;
       i.vICMS = 10;
       i.motDesICMS = mdiSuframa;
     },
     "<ICMS40><orig>0</orig><CST>50</CST><vICMS>10.00</vICMS><motDesICMS>7</motDesICMS></ICMS40>"},
    {"DiferimentoZerado", 4.0, [](TNFe&, TICMS& i) { i.CST = cst51; },
     "<ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC></ICMS51>"},
    {"DiferimentoComAliquotaExigeVICMS", 4.0,
     [](TNFe&, TICMS& i) {
       i.CST = cst51;
       // A full deferral leaves no tax, yet with the percentage present vICMS must be written, as
       // 0.00. Without any value, as in the case before, both fields are absent.
       i.pDif = 100;
     },
     "<ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><pDif>100.0000</pDif><vICMS>0.00</vICMS>"
     "</ICMS51>"},
    // An NF-e to a non-final buyer always carries the retention, pST included.
    {"RetidoNFeNaoConsumidorFinal", 4.0, [](TNFe&, TICMS& i) { i.CST = cst60; },
     "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
     "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60>"},
    {"RetidoConsumidorFinal", 4.0,
     [](TNFe& n, TICMS& i) {
       // For a final consumer the retention block is written only when it has values, and
       // vICMSSubstituto is left out even though it is 3 here.
       n.Ide.indFinal = cfConsumidorFinal;
       i.CST = cst60;
       i.vBCSTRet = 50;
       i.pST = 18;
       i.vICMSSubstituto = 3;
     },
     "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST>"
     "<vICMSSTRet>0.00</vICMSSTRet></ICMS60>"},
    {"RetidoConsumidorFinalSemValores", 4.0,
     [](TNFe& n, TICMS& i) {
       n.Ide.indFinal = cfConsumidorFinal;
       i.CST = cst60;
     },
     "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
    {"Retido310", 3.10,
     [](TNFe&, TICMS& i) {
       i.CST = cst60;
       // Set to show that 3.10 ignores it: neither vICMSSubstituto nor pST is written there.
       i.vICMSSubstituto = 3;
     },
     "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
     "</ICMS60>"},
    {"Repasse60em310", 3.10,
     [](TNFe&, TICMS& i) {
       i.CST = cstRep60;
       // At 3.10 this code falls back to plain ICMS60, so the destination's base of 10 is not
       // written. At 4.00 the next case gets ICMSST with the destination fields.
       i.vBCSTDest = 10;
     },
     "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
     "</ICMS60>"},
    {"Repasse60em400", 4.0,
     [](TNFe&, TICMS& i) {
       i.CST = cstRep60;
       i.vICMSSubstituto = 3;
     },
     "<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSubstituto>3.00"
     "</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00"
     "</vICMSSTDest></ICMSST>"},
    {"Repasse41em310", 3.10, [](TNFe&, TICMS& i) { i.CST = cstRep41; },
     "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
     "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST>"},
    {"CST80", 4.0, [](TNFe&, TICMS& i) { i.CST = cst80; },
     "<ICMS80><orig>0</orig><CST>80</CST></ICMS80>"},
    {"CST45SemGrupo", 4.0, [](TNFe&, TICMS& i) { i.CST = cst45; },
     "<ICMS><orig>0</orig><CST/></ICMS>"},
    // FCP travels inside the own-ICMS block of ICMS90, which is then written.
    {"Outras90ComFCPSemBase", 4.0,
     [](TNFe&, TICMS& i) {
       i.CST = cst90;
       i.pFCP = 2;
     },
     "<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
     "<vICMS>0.00</vICMS><vBCFCP>0.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.00</vFCP></ICMS90>"},
    {"Outras90Zerado", 4.0, [](TNFe&, TICMS& i) { i.CST = cst90; },
     "<ICMS90><orig>0</orig><CST>90</CST></ICMS90>"},
    {"CSOSN103", 4.0, [](TNFe& n, TICMS& i) { Simples(n, i, csosn103); },
     "<ICMSSN102><orig>0</orig><CSOSN>103</CSOSN></ICMSSN102>"},
    {"CSOSN400", 4.0, [](TNFe& n, TICMS& i) { Simples(n, i, csosn400); },
     "<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>"},
    {"CSOSN900Zerado", 4.0, [](TNFe& n, TICMS& i) { Simples(n, i, csosn900); },
     "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>"},
    {"CSOSN201SemFCPST", 4.0, [](TNFe& n, TICMS& i) { Simples(n, i, csosn201); },
     "<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><vBCST>0.00</vBCST>"
     "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><pCredSN>0.0000</pCredSN><vCredICMSSN>0.00"
     "</vCredICMSSN></ICMSSN201>"},
    {"CSOSN500Retido", 4.0,
     [](TNFe& n, TICMS& i) {
       Simples(n, i, csosn500);
       // One non-zero value brings in its neighbours: the 5 comes with a base and rate of zero,
       // and the FCP value of 1 likewise.
       i.vICMSSTRet = 5;
       i.vFCPSTRet = 1;
     },
     "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
     "<vICMSSTRet>5.00</vICMSSTRet><vBCFCPSTRet>0.00</vBCFCPSTRet><pFCPSTRet>0.0000</pFCPSTRet>"
     "<vFCPSTRet>1.00</vFCPSTRet></ICMSSN500>"},
    {"SemCSOSN", 4.0, [](TNFe& n, TICMS& i) { Simples(n, i, csosnVazio); },
     "<ICMSSN><orig>0</orig><CSOSN>0</CSOSN></ICMSSN>"},
};

INSTANTIATE_TEST_SUITE_P(Casos, GrupoICMS, ::testing::ValuesIn(kCasosICMS),
                         [](const ::testing::TestParamInfo<CasoICMS>& info) {
                           // The case's name replaces the running index, so a failure names the
                           // tax situation.
                           return std::string(info.param.nome);
                         });

TEST_F(ItensNFe, CSTSemCodigoAlertaCampoVazio) {
  TNFe nfe = Nota();
  // In the table above this code yields an empty CST element; here the missing code must also be
  // reported.
  Imposto(nfe).ICMS.CST = cst45;
  EXPECT_THAT(Gerar(nfe).alertas,
              HasSubstr("ID:N12/CST(Código da situação tributária) - Nenhum valor informado."));
}

// ---------------------------------------------------------------- other taxes

TEST_F(ItensNFe, NFCeSemIPIEPISCOFINSZeradosOmitidos) {
  TNFe nfce = MakeNFCe65();
  auto& imp = nfce.Det[0].Imposto;
  // The IPI has a code and a value and is still left out, so it is the model, not a zero amount,
  // that decides.
  imp.IPI.CST = ipi50;
  imp.IPI.vIPI = 1;
  // For an NFC-e, PIS and COFINS with code 50 and zero amounts are omitted; with 07, the untaxed
  // code set further down, the groups are written without amounts.
  imp.PIS = TPIS{};
  imp.COFINS = TCOFINS{};
  imp.PIS.CST = pis50;
  imp.COFINS.CST = cof50;
  std::string item = Gerar(nfce).Item();
  EXPECT_THAT(item, Not(HasSubstr("<IPI>")));
  EXPECT_THAT(item, Not(HasSubstr("<PIS>")));
  EXPECT_THAT(item, Not(HasSubstr("<COFINS>")));

  imp.PIS.CST = pis07;
  imp.COFINS.CST = cof07;
  item = Gerar(nfce).Item();
  EXPECT_THAT(item, HasSubstr("<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07"
                              "</CST></COFINSNT></COFINS>"));

  TNFe nfe = Nota();
  // A blank TPIS counts as code 01, and an NF-e writes its zeros where the NFC-e dropped the
  // group.
  Imposto(nfe).PIS = TPIS{};
  Imposto(nfe).COFINS = TCOFINS{};
  EXPECT_THAT(Gerar(nfe).Item(),
              HasSubstr("<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00"
                        "</vPIS></PISAliq></PIS><COFINS><COFINSAliq>"));
}

TEST_F(ItensNFe, IPIPorSituacao) {
  TNFe nfe = Nota();
  TIPI& ipi = Imposto(nfe).IPI;

  ipi = TIPI{};
  // Codes such as 53 carry no amounts and go into IPINT; 50 goes into IPITrib with its zeros
  // written out. An unset cEnq becomes 999 in both.
  ipi.CST = ipi53;
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT>"
                                           "</IPI>"));

  ipi = TIPI{};
  ipi.CST = ipi50;
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>0.00"
                                           "</vBC><pIPI>0.0000</pIPI><vIPI>0.00</vIPI></IPITrib>"
                                           "</IPI>"));
  EXPECT_EQ(ipi.cEnq, "999");  // kept in the model

  ipi = TIPI{};  // CST 00 never filled
  EXPECT_THAT(Gerar(nfe).Item(), Not(HasSubstr("<IPI>")));

  ipi.CST = ipi50;
  // Percentage and quantity bases exclude each other. With both filled the quantity wins: vBC and
  // pIPI are left out of the group, and the alert reports the conflict.
  ipi.vBC = 100;
  ipi.pIPI = 10;
  ipi.qUnid = 5;
  ipi.vIPI = 10;
  const Saida s = Gerar(nfe);
  EXPECT_THAT(s.Item(), HasSubstr("<IPITrib><CST>50</CST><qUnid>5.0000</qUnid><vUnid>0.0000"
                                  "</vUnid><vIPI>10.00</vIPI></IPITrib>"));
  EXPECT_THAT(s.alertas, HasSubstr("ID:O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não "
                                   "podem ser informadas em conjunto com as TAG <qUnid> e "
                                   "<vUnid>."));

  nfe.infNFe.SetVersao(3.10);
  ipi.clEnq = "ABC";
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<IPI><clEnq>ABC</clEnq><cEnq>999</cEnq>"));
}

TEST_F(ItensNFe, ImpostoDeImportacaoPeloCFOP) {
  TNFe nfe = Nota();
  // The CFOP decides: 3102, a purchase from abroad, brings the II group even with zero amounts,
  // and 5102, a sale within the state, does not.
  Prod(nfe).CFOP = "3102";
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("</IPI><II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu>"
                                           "<vII>0.00</vII><vIOF>0.00</vIOF></II><PIS>"));
  Prod(nfe).CFOP = "5102";
  EXPECT_THAT(Gerar(nfe).Item(), Not(HasSubstr("<II>")));
}

TEST_F(ItensNFe, PISECOFINSPorValorEPorQuantidade) {
  TNFe nfe = Nota();
  auto& imp = Imposto(nfe);
  imp.PIS = TPIS{};
  imp.PIS.CST = pis03;
  imp.PIS.qBCProd = 100;
  imp.PIS.vAliqProd = C("0.1234");
  imp.PIS.vPIS = C("12.34");
  imp.COFINS = TCOFINS{};
  imp.COFINS.CST = cof99;
  // Both bases are filled, as for IPI above: COFINSOutr is written once, with the quantity, and an
  // alert follows.
  imp.COFINS.vBC = 100;
  imp.COFINS.qBCProd = 100;
  // Substitution treats two bases differently: PISST is written twice, first by percentage and
  // then by quantity. COFINSST has only the quantity so far and appears once.
  imp.PISST.vBc = 100;
  imp.PISST.qBCProd = 3;
  imp.COFINSST.qBCProd = 3;
  imp.COFINSST.vAliqProd = 1;
  imp.COFINSST.vCOFINS = 3;
  const Saida s = Gerar(nfe);
  EXPECT_THAT(s.Item(),
              HasSubstr("<PIS><PISQtde><CST>03</CST><qBCProd>100.0000</qBCProd><vAliqProd>0.1234"
                        "</vAliqProd><vPIS>12.34</vPIS></PISQtde></PIS><PISST><vBC>100.00</vBC>"
                        "<pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISST><PISST><qBCProd>3.0000"
                        "</qBCProd><vAliqProd>0.0000</vAliqProd><vPIS>0.00</vPIS></PISST>"
                        "<COFINS><COFINSOutr><CST>99</CST><qBCProd>100.0000</qBCProd><vAliqProd>"
                        "0.0000</vAliqProd><vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"
                        "<COFINSST><qBCProd>3.0000</qBCProd><vAliqProd>1.0000</vAliqProd>"
                        "<vCOFINS>3.00</vCOFINS></COFINSST></imposto>"));
  EXPECT_THAT(s.alertas, HasSubstr("ID:R01/PISST(Grupo PIS outras operações) - As TAG <vBC> e "
                                   "<pPIS> não podem ser informadas em conjunto"));
  EXPECT_THAT(s.alertas, HasSubstr("ID:S05/COFINSOutr(Grupo PIS outras operações) - As TAG <vBC> "
                                   "e <pCOFINS> não podem ser informadas em conjunto"));

  imp.PISST = TPISST{};
  imp.PISST.vPIS = 5;  // a value without base: no group
  EXPECT_THAT(Gerar(nfe).Item(), Not(HasSubstr("<PISST>")));

  // The quantity from above is still set, so COFINSST now has both bases and is doubled like PISST
  // before it.
  imp.COFINSST.vBC = 100;
  imp.COFINSST.pCOFINS = 3;
  const Saida ambas = Gerar(nfe);
  EXPECT_THAT(ambas.Item(), HasSubstr("<COFINSST><vBC>100.00</vBC><pCOFINS>3.0000</pCOFINS>"
                                      "<vCOFINS>3.00</vCOFINS></COFINSST><COFINSST><qBCProd>"));
  EXPECT_THAT(ambas.alertas,
              HasSubstr("ID:T01/COFINSST(Grupo de COFINS Substituição Tributária) - As TAG "
                        "<vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                        "<qBCProd> e <vAliqProd>."));
}

TEST_F(ItensNFe, ISSQNDoLayout310) {
  TNFe nfe = fixturas::Servico();
  nfe.infNFe.SetVersao(3.10);
  // The service is the fixture's second item, hence index 1 here and Item(2) below.
  auto& iss = nfe.Det[1].Imposto.ISSQN;
  iss.vDeducao = 10;
  iss.cMun = 3550308;
  iss.cPais = 1058;
  iss.cServico = "1406";
  const Saida s = Gerar(nfe);
  EXPECT_THAT(s.Item(2), HasSubstr("<ISSQN><vBC>300.00</vBC><vAliq>5.0000</vAliq><vISSQN>15.00"
                                   "</vISSQN><cMunFG>3550308</cMunFG><cListServ>14.06</cListServ>"
                                   "<vDeducao>10.00</vDeducao><indISS>1</indISS><cServico>1406"
                                   "</cServico><cMun>3550308</cMun><cPais>1058</cPais>"
                                   "<indIncentivo>2</indIncentivo></ISSQN>"));
  // Seven digits are not enough: the code has the right length and is still refused.
  iss.cMunFG = 1234567;
  EXPECT_THAT(Gerar(nfe).alertas,
              HasSubstr("ID:U05/cMunFG(Código do Município FG) - Conteúdo inválido."));
}

TEST_F(ItensNFe, PartilhaDoICMSComODestino) {
  TNFe nfe = fixturas::InterestadualConsumidorFinal();
  // The FCP base is written at 4.00 only; at 3.10 pFCPUFDest follows vBCUFDest directly.
  EXPECT_THAT(Gerar(nfe).Item(), HasSubstr("<ICMSUFDest><vBCUFDest>459.00</vBCUFDest>"
                                           "<vBCFCPUFDest>459.00</vBCFCPUFDest><pFCPUFDest>"));
  nfe.infNFe.SetVersao(3.10);
  EXPECT_THAT(Gerar(nfe).Item(),
              HasSubstr("<ICMSUFDest><vBCUFDest>459.00</vBCUFDest><pFCPUFDest>2.0000</pFCPUFDest>"
                        "<pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"));
  // A zero sharing percentage leaves the whole group out, although its base of 459.00 is still
  // filled.
  Imposto(nfe).ICMSUFDest.pICMSInterPart = 0;
  EXPECT_THAT(Gerar(nfe).Item(), Not(HasSubstr("ICMSUFDest")));
}

// ---------------------------------------------------------------- vehicle, medicine, fuel

TEST_F(ItensNFe, VeiculoSoComChassi) {
  TNFe nfe = fixturas::Veiculo();
  // A chassis of blanks counts as none, and the other vehicle fields do not bring the group back.
  Prod(nfe).veicProd.chassi = "   ";
  EXPECT_THAT(Gerar(nfe).Item(), Not(HasSubstr("veicProd")));
}

TEST_F(ItensNFe, MedicamentosPorVersao) {
  TNFe nfe = fixturas::Medicamento();
  // A second, identical medicine exceeds the maximum of one at 4.00: both are written and an alert
  // is raised. At 3.10 the same pair passes without that alert.
  Prod(nfe).med.Add() = Prod(nfe).med[0];
  Saida s = Gerar(nfe);
  EXPECT_EQ(Contar(s.Item(), "<med><cProdANVISA>1004300890017</cProdANVISA><vPMC>45.30</vPMC>"
                             "</med>"),
            2);
  EXPECT_THAT(s.alertas, HasSubstr("ID:K01/med(Numero do item) - Número de ocorrências maior que "
                                   "o máximo permitido - Máximo 1."));

  nfe.infNFe.SetVersao(3.10);
  s = Gerar(nfe);
  EXPECT_EQ(Contar(s.Item(), "<med><nLote>L2403A</nLote><qLote>10.000</qLote><dFab>2024-01-10"
                             "</dFab><dVal>2026-01-10</dVal><vPMC>45.30</vPMC></med>"),
            2);
  EXPECT_THAT(s.alertas, Not(HasSubstr("Máximo")));
}

TEST_F(ItensNFe, CombustivelPorVersao) {
  TNFe nfe = fixturas::GLP();
  EXPECT_THAT(Gerar(nfe).Item(),
              HasSubstr("<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00"
                        "</pGLP><pGNn>0.0000</pGNn><pGNi>0.0000</pGNi><vPart>120.00</vPart>"
                        "<UFCons>MG</UFCons></comb>"));

  TComb& c = Prod(nfe).comb;
  // With this product the GLP shares and vPart disappear from the output although the model still
  // holds them; they depend on the product code. The description is written unchanged.
  c.cProdANP = 320102001;
  // A negative temperature is a real value, so the field is written for -1 and not just for values
  // above zero.
  c.qTemp = -1;
  c.encerrante.nBico = 3;
  c.encerrante.nTanque = 1;
  // Meter readings have three decimals: 1050.5 is written as 1050.500.
  c.encerrante.vEncIni = C("1000.125");
  c.encerrante.vEncFin = C("1050.5");
  EXPECT_THAT(Gerar(nfe).Item(),
              HasSubstr("<descANP>GLP</descANP><qTemp>-1.0000</qTemp><UFCons>MG</UFCons>"
                        "<encerrante><nBico>3</nBico><nTanque>1</nTanque><vEncIni>1000.125"
                        "</vEncIni><vEncFin>1050.500</vEncFin></encerrante></comb>"));

  nfe.infNFe.SetVersao(3.10);
  // The state of consumption is mandatory, so an empty one still gives an element, along with an
  // alert.
  c.UFcons.clear();
  // At 3.10 pMixGN stands after the product code, where 4.00 has the description.
  c.pMixGN = C("12.5");
  c.CODIF = "123456";
  const Saida s = Gerar(nfe);
  EXPECT_THAT(s.Item(), HasSubstr("<cProdANP>320102001</cProdANP><pMixGN>12.5000</pMixGN><CODIF>"
                                  "123456</CODIF><qTemp>-1.0000</qTemp><UFCons/><encerrante>"));
  EXPECT_THAT(s.alertas, HasSubstr("ID:L120/UFcons(Sigla da UF de consumo) - Conteúdo inválido."));

  // The product code decides whether the group exists: with zero the other filled fields are not
  // written.
  c.cProdANP = 0;
  EXPECT_THAT(Gerar(nfe).Item(), Not(HasSubstr("<comb>")));
}

TEST_F(ItensNFe, ArmasAlemDoMaximo) {
  TNFe nfe = fixturas::Arma();
  while (Prod(nfe).arma.Count() < 501) Prod(nfe).arma.Add() = Prod(nfe).arma[0];
  const Saida s = Gerar(nfe);
  // One weapon past the maximum of 500; none is cut off, and the excess only raises the alert.
  EXPECT_EQ(Contar(s.Item(), "<arma>"), 501);
  EXPECT_THAT(s.alertas, HasSubstr("ID:L01/arma(Numero do item) - Número de ocorrências maior que "
                                   "o máximo permitido - Máximo 500."));
}

}  // namespace
}  // namespace nfe::testing
