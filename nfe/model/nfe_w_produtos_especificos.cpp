// The product-specific groups of an item: new vehicle (veicProd), medicines
// (med), weapons (arma) and fuel (comb, with CIDE, the pump meter and the
// fuel ICMS groups of the oldest layout).
#include <string>

#include "foundation/codigos_ibge.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/nfe_w_campos.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

using escrita::Positivo;

// This product code turns on the share fields in GerarComb, and it is compared there as a plain
// number.
constexpr int kProdutoGLP = 210203001;
constexpr const char* kDescUFCons = "Sigla da UF de consumo";

}  // namespace

// A blank chassis number means the item has no vehicle, so nothing is written even when other
// vehicle fields are filled in. The test has to come before the group is opened: GerarGrupo opens
// by name and closes by the same name with a slash, and a return in between would leave veicProd
// open.
void TNFeW::GerarVeicProd(int i) {
  const TveicProd& v = NFe().Det[i].Prod.veicProd;
  if (rtl::Trim(v.chassi).empty()) return;
  TGerador& g = Gerador();
  // From 2.0 on, two fields change their tag while keeping their id and source: J07 goes from CM3
  // to cilin, and J13 from CMKG to CMT. The same flag adds J24 to J26 at the end of the group.
  const bool v200 = DesdeVersao(2.0);
  g.GerarGrupo("veicProd", "J01");
  g.GerarCampo(fcTexto, "J02", "tpOp", 1, 1, 1, TipoOperacaoToStr(v.tpOP), "Tipo da operação");
  g.GerarCampo(fcTexto, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
  g.GerarCampo(fcTexto, "J04", "cCor", 4, 4, 1, v.cCor, "Cor do Veículo");
  g.GerarCampo(fcTexto, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
  g.GerarCampo(fcTexto, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
  g.GerarCampo(fcTexto, "J07", v200 ? "cilin" : "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
  g.GerarCampo(fcTexto, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
  g.GerarCampo(fcTexto, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
  g.GerarCampo(fcTexto, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
  g.GerarCampo(fcTexto, "J11", "tpComb", 2, 2, 1, v.tpComb, "Tipo de combustível");
  g.GerarCampo(fcTexto, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
  g.GerarCampo(fcTexto, "J13", v200 ? "CMT" : "CMKG", 9, 9, 1, v.CMT,
               "Capacidade Máxima de Tração");
  g.GerarCampo(fcTexto, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
  g.GerarCampo(fcInteiro, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
  g.GerarCampo(fcInteiro, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
  g.GerarCampo(fcTexto, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
  g.GerarCampo(fcInteiro, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
  g.GerarCampo(fcInteiro, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
  g.GerarCampo(fcTexto, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
  g.GerarCampo(fcTexto, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoToStr(v.condVeic),
               "Condições do Veículo");
  g.GerarCampo(fcTexto, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
  if (v200) {
    g.GerarCampo(fcTexto, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN,
                 "Código da Cor DENATRAN");
    g.GerarCampo(fcInteiro, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
    g.GerarCampo(fcInteiro, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
  }
  g.GerarGrupo("/veicProd");
}

void TNFeW::GerarMed(int i) {
  TGerador& g = Gerador();
  const TmedCollection& lista = NFe().Det[i].Prod.med;
  const bool v400 = DesdeVersao(4.0);
  for (int k = 0; k < lista.Count(); ++k) {
    const TmedCollectionItem& m = lista[k];
    g.GerarGrupo("med", "K01");
    if (v400) {
      g.GerarCampo(fcTexto, "K01a", "cProdANVISA", 13, 13, 1, m.cProdANVISA,
                   "Código de Produto da ANVISA");
    } else {
      g.GerarCampo(fcTexto, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento");
      g.GerarCampo(fcDecimal3, "K03", "qLote", 0, 11, 1, m.qLote,
                   "Quantidade de produto no Lote do medicamento");
      g.GerarCampo(fcData, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação");
      g.GerarCampo(fcData, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade");
    }
    g.GerarCampo(fcDecimal2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor");
    g.GerarGrupo("/med");
  }
  // The limit depends on the layout and is checked after the loop, so surplus entries are still
  // written and only an alert is added. Two medicines in a 4.0 document give two groups and one
  // alert with maximum 1; in 3.10 the same two stay below 500.
  const int maximo = v400 ? 1 : 500;
  if (lista.Count() > maximo) GerarAlertaOcorrencias("K01", "med", maximo);
}

void TNFeW::GerarArma(int i) {
  TGerador& g = Gerador();
  const TarmaCollection& lista = NFe().Det[i].Prod.arma;
  for (int k = 0; k < lista.Count(); ++k) {
    const TarmaCollectionItem& a = lista[k];
    g.GerarGrupo("arma", "L01");
    g.GerarCampo(fcTexto, "L02", "tpArma", 1, 1, 1, TipoArmaToStr(a.tpArma),
                 "Indicador do tipo de arma de fogo");
    g.GerarCampo(fcTexto, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série");
    g.GerarCampo(fcTexto, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano");
    g.GerarCampo(fcTexto, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa");
    g.GerarGrupo("/arma");
  }
  // As with the medicines, the alert does not shorten the list: 501 weapons produce 501 groups and
  // a single alert.
  if (lista.Count() > 500) GerarAlertaOcorrencias("L01", "arma", 500);
}

// Writes the fuel group in the order of the layout, choosing twice by version: at 4.0 for the
// product description and shares, and at 2.0 for the tax groups. A product code of zero or less
// means the item is not fuel, and none of the helpers called further down is reached.
void TNFeW::GerarComb(int i) {
  const TComb& c = NFe().Det[i].Prod.comb;
  if (c.cProdANP <= 0) return;
  TGerador& g = Gerador();
  g.GerarGrupo("comb", "L01");
  g.GerarCampo(fcInteiro, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP");

  if (DesdeVersao(4.0)) {
    g.GerarCampo(fcTexto, "LA03", "descANP", 2, 95, 1, c.descANP,
                 "Descrição do produto conforme ANP");
    // The three shares and vPart belong to this one product code; any other 4.0 fuel has just its
    // description here. Before 4.0 the single pMixGN takes their place, whatever the product.
    if (c.cProdANP == kProdutoGLP) {
      // A share of exactly 100 goes out with two places, any other with four.
      const auto percentual = [&](const char* id, const char* tag, rtl::Currency valor,
                                  const char* descricao) {
        // The maximum width is 7, and 100.0000 would take eight characters where 100.00 takes six
        // and 99.9999 takes seven. The occurrence argument differs too: 0 for exactly 100, but 1
        // for the rest, so a zero share goes through the second call as a required field.
        if (valor == rtl::Currency(100)) {
          g.GerarCampo(fcDecimal2, id, tag, 1, 7, 0, valor, descricao);
        } else {
          g.GerarCampo(fcDecimal4, id, tag, 1, 7, 1, valor, descricao);
        }
      };
      percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
      percentual("LA03b", "pGNn", c.pGNn,
                 "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
      percentual("LA03c", "pGNi", c.pGNi,
                 "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
      g.GerarCampo(fcDecimal2, "LA03d", "vPart", 1, 15, 0, c.vPart, "Valor de partida");
    }
  } else {
    g.GerarCampo(fcDecimal4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural");
  }

  if (!rtl::Trim(c.CODIF).empty()) {
    g.GerarCampo(fcDigitos, "L103", "CODIF", 0, 21, 1, c.CODIF,
                 "Código de autorização / registro do CODIF");
  }
  // Only an exact zero leaves the field out, so this is a different test from Positivo, used for
  // the tax amounts below.
  if (!c.qTemp.IsZero()) {
    g.GerarCampo(fcDecimal4, "L104", "qTemp", 1, 16, 1, c.qTemp,
                 "Quantidade de combustível faturada à temperatura ambiente.");
  }

  // True when at least one amount of the oldest layout is filled in. The list has to cover the
  // CIDE, ICMS, ICMSInter and ICMSCons amounts together, because one of them is enough to switch a
  // document below 2.0 to the old groups. The two UFcons fields take no part.
  const bool algumValorAntigo =
      Positivo(c.CIDE.qBCProd) || Positivo(c.CIDE.vAliqProd) || Positivo(c.CIDE.vCIDE) ||
      Positivo(c.ICMS.vBCICMS) || Positivo(c.ICMS.vICMS) || Positivo(c.ICMS.vBCICMSST) ||
      Positivo(c.ICMS.vICMSST) || Positivo(c.ICMSInter.vBCICMSSTDest) ||
      Positivo(c.ICMSInter.vICMSSTDest) || Positivo(c.ICMSCons.vBCICMSSTCons) ||
      Positivo(c.ICMSCons.vICMSSTCons);
  // A document below 2.0 with no old amount also takes this branch and gets UFCons directly under
  // comb. With, say, vICMS of 12.50 in version 1.10, the other branch runs and the state comes
  // from ICMSCons.UFcons instead of comb.UFcons.
  if (DesdeVersao(2.0) || !algumValorAntigo) {
    g.GerarCampo(fcTexto, "L120", "UFCons", 2, 2, 1, c.UFcons, kDescUFCons);
    if (!ValidarUF(c.UFcons)) g.GerarAlerta("L120", "UFcons", kDescUFCons, "Conteúdo inválido");
    GerarCIDE(i);
    // A nozzle number above zero is the sign that meter readings exist. GerarEncerrante does not
    // test it again, so the condition must stay with the caller.
    if (c.encerrante.nBico > 0) GerarEncerrante(i);
  } else {
    GerarCIDE(i);
    // ICMSComb has no test of its own, unlike its three neighbours. If CIDE alone brought the
    // document here, this group still goes out with its four amounts at zero.
    GerarICMSComb(i);
    GerarICMSInter(i);
    GerarICMSCons(i);
  }
  g.GerarGrupo("/comb");
}

void TNFeW::GerarCIDE(int i) {
  const TCIDE& cide = NFe().Det[i].Prod.comb.CIDE;
  // One positive value of the three opens the group, and then all three are written as required,
  // zeros included. The test lets GerarComb call this from both branches without checking first.
  if (!Positivo(cide.qBCProd) && !Positivo(cide.vAliqProd) && !Positivo(cide.vCIDE)) return;
  TGerador& g = Gerador();
  g.GerarGrupo("CIDE", "L105");
  g.GerarCampo(fcDecimal4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
  g.GerarCampo(fcDecimal4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd,
               "Valor da alíquota (em reais)");
  g.GerarCampo(fcDecimal2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE");
  g.GerarGrupo("/CIDE");
}

void TNFeW::GerarEncerrante(int i) {
  const Tencerrante& e = NFe().Det[i].Prod.comb.encerrante;
  TGerador& g = Gerador();
  g.GerarGrupo("encerrante", "LA11");
  g.GerarCampo(fcInteiro, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico");
  g.GerarCampo(fcInteiro, "LA13", "nBomba", 1, 3, 0, e.nBomba,
               "Número de identificação da bomba");
  g.GerarCampo(fcInteiro, "LA14", "nTanque", 1, 3, 1, e.nTanque,
               "Número de identificação do tanque");
  g.GerarCampo(fcDecimal3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni,
               "Valor do Encerrante no início do abastecimento");
  g.GerarCampo(fcDecimal3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin,
               "Valor do Encerrante no final do abastecimento");
  g.GerarGrupo("/encerrante");
}

// Reached only from the old branch of GerarComb, which has already found a positive amount
// somewhere in the fuel data.
void TNFeW::GerarICMSComb(int i) {
  const TICMSComb& icms = NFe().Det[i].Prod.comb.ICMS;
  TGerador& g = Gerador();
  g.GerarGrupo("ICMSComb", "L109");
  g.GerarCampo(fcDecimal2, "L110", "vBCICMS", 1, 15, 1, icms.vBCICMS, "BC do ICMS");
  g.GerarCampo(fcDecimal2, "L111", "vICMS", 1, 15, 1, icms.vICMS, "Valor do ICMS");
  g.GerarCampo(fcDecimal2, "L112", "vBCICMSST", 1, 15, 1, icms.vBCICMSST, "BC do ICMS ST retido");
  g.GerarCampo(fcDecimal2, "L113", "vICMSST", 1, 15, 1, icms.vICMSST,
               "Valor do ICMS Substituição Tributaria");
  g.GerarGrupo("/ICMSComb");
}

void TNFeW::GerarICMSInter(int i) {
  const TICMSInter& inter = NFe().Det[i].Prod.comb.ICMSInter;
  if (!Positivo(inter.vBCICMSSTDest) && !Positivo(inter.vICMSSTDest)) return;
  TGerador& g = Gerador();
  g.GerarGrupo("ICMSInter", "L114");
  g.GerarCampo(fcDecimal2, "L115", "vBCICMSSTDest", 1, 15, 1, inter.vBCICMSSTDest,
               "BC do ICMS ST da UF de destino");
  g.GerarCampo(fcDecimal2, "L116", "vICMSSTDest", 1, 15, 1, inter.vICMSSTDest,
               "Valor do ICMS Substituição Tributaria da UF de Destino");
  g.GerarGrupo("/ICMSInter");
}

void TNFeW::GerarICMSCons(int i) {
  const TICMSCons& cons = NFe().Det[i].Prod.comb.ICMSCons;
  // The state of consumption opens the group even with both amounts at zero, but only if another
  // old amount has led GerarComb to this branch.
  if (!Positivo(cons.vBCICMSSTCons) && !Positivo(cons.vICMSSTCons) &&
      rtl::Trim(cons.UFcons).empty()) {
    return;
  }
  TGerador& g = Gerador();
  g.GerarGrupo("ICMSCons", "L117");
  g.GerarCampo(fcDecimal2, "L118", "vBCICMSSTCons", 1, 15, 1, cons.vBCICMSSTCons,
               "Valor do ICMS ST da UF de consumo");
  g.GerarCampo(fcDecimal2, "L119", "vICMSSTCons", 1, 15, 1, cons.vICMSSTCons,
               "Valor do ICMS Substituição Tributaria da UF de Consumo");
  g.GerarCampo(fcTexto, "L120", "UFCons", 2, 2, 1, cons.UFcons, kDescUFCons);
  // The alert comes in addition to the field: the state is written as given and then reported when
  // it is not accepted.
  if (!ValidarUF(cons.UFcons)) g.GerarAlerta("L120", "UFcons", kDescUFCons, "Conteúdo inválido");
  g.GerarGrupo("/ICMSCons");
}

}  // namespace nfe
