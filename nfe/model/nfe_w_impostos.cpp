// The item's tax groups other than ICMS: IPI, II, PIS and COFINS with their
// ST groups, ISSQN, the destination state's ICMS share (ICMSUFDest) and the
// returned-goods group impostoDevol.
#include <string>

#include "foundation/codigos_ibge.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/nfe_w_campos.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

// Shared by IPI, II and the PIS and COFINS groups, so a change of wording shows up in the alerts
// of all of them.
constexpr const char* kDescVBC = "Valor da BC do ICMS";
constexpr const char* kDescQBCProd = "BC da CIDE";
constexpr const char* kDescVAliqProd = "Valor da alíquota (em reais)";
constexpr const char* kDescCST = "Código da situação tributária ";

using escrita::Positivo;

// The four families of the PIS and COFINS situation codes, by position.
enum class FamiliaPisCofins { Aliquota, Quantidade, NaoTributado, Outras };

// Works on the position in the CST enums, not on the code itself: 01 and 02 sit at 0 and 1, 03 at
// 2, and 04 to 09 at 3 to 8. Both enums, PIS and COFINS, must keep this order, as a code inserted
// early would shift every later one into another family.
FamiliaPisCofins Familia(int ordinal) {
  if (ordinal <= 1) return FamiliaPisCofins::Aliquota;
  if (ordinal == 2) return FamiliaPisCofins::Quantidade;
  if (ordinal <= 8) return FamiliaPisCofins::NaoTributado;
  return FamiliaPisCofins::Outras;
}

// The codes that keep the group of an NFC-e even when all its values are 0:
// the non-taxed ones (04 to 09), 49 and 99.
bool SempreEscrito(int ordinal, int ordinal49, int ordinal99) {
  // The positions of 49 and 99 are passed in because PIS and COFINS have separate enums, while the
  // non-taxed range is the same for both.
  return (ordinal >= 3 && ordinal <= 8) || ordinal == ordinal49 || ordinal == ordinal99;
}

// What PIS and COFINS differ in: names, ids and texts.
struct NomesContribuicao {
  // Filled by position in kPIS and kCOFINS, so fields must be added or moved in all three places
  // together. The names of the inner groups are not stored: GerarContribuicao builds them from
  // this one, "PIS" giving "PISAliq", "PISQtde", "PISNT" and "PISOutr".
  const char* grupo;       // "PIS"
  const char* idGrupo;     // "Q01"
  const char* idAliq;      // "Q02"
  const char* idQtde;      // "Q03"
  const char* idNT;        // "Q04"
  const char* idOutr;      // "Q05"
  const char* idCST;
  const char* idVBC;
  const char* tagAliquota;  // "pPIS"
  const char* idAliquota;
  const char* descAliquota;
  const char* idQBCProd;
  const char* idVAliqProd;
  const char* tagValor;  // "vPIS"
  const char* idValor;
  const char* descValor;
  const char* descOutr;
  const char* alertaOutr;
};

// The ids do not run in numeric order, because the fields of the struct go by role: the two ids of
// the form by quantity, Q10 and Q11, come before vPIS with its Q09.
const NomesContribuicao kPIS{
    "PIS", "Q01", "Q02", "Q03", "Q04", "Q05", "Q06", "Q07", "pPIS", "Q08",
    "Alíquota do PIS (em percentual)", "Q10", "Q11", "vPIS", "Q09", "Valor do PIS",
    "Grupo PIS outras operações",
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
    "<vAliqProd>"};

const NomesContribuicao kCOFINS{
    "COFINS", "S01", "S02", "S03", "S04", "S05", "S06", "S07", "pCOFINS", "S08",
    "Alíquota da COFINS (em percentual)", "S09", "S10", "vCOFINS", "S11", "Valor do COFINS",
    "Grupo PIS outras operações",
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
    "<vAliqProd>"};

// The values of one PIS or COFINS group.
struct ValoresContribuicao {
  // The text is what goes into the CST tag, while the ordinal beside it selects the group. Both
  // must come from the same code.
  std::string cst;
  int ordinal;
  // GerarPIS and GerarCOFINS fill these by position. All five share one type, so a swapped pair
  // would compile and put amounts under the wrong tags.
  rtl::Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

// What PISST and COFINSST differ in: names, ids and texts.
struct NomesContribuicaoST {
  // Shorter than NomesContribuicao because the ST groups carry no CST: there are no inner groups
  // by family, and the filled values alone decide the form.
  const char* grupo;  // "PISST"
  const char* idGrupo;
  const char* idVBC;
  const char* tagAliquota;
  const char* idAliquota;
  const char* descAliquota;
  const char* idQBCProd;
  const char* idVAliqProd;
  const char* tagValor;
  const char* idValor;
  const char* descValor;
  const char* descAlerta;
  const char* alerta;
};

// Filled by position like kPIS. The tags pPIS and vPIS are the same as in the PIS group; the group
// name and the ids tell the two apart.
const NomesContribuicaoST kPISST{
    "PISST", "R01", "R02", "pPIS", "R03", "Alíquota do PIS (em percentual)", "R04", "R05", "vPIS",
    "R06", "Valor do PIS", "Grupo PIS outras operações",
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
    "<vAliqProd>"};

const NomesContribuicaoST kCOFINSST{
    "COFINSST", "T01", "T02", "pCOFINS", "T03", "Alíquota da COFINS (em percentual)", "T04",
    "T05", "vCOFINS", "T06", "Valor do COFINS", "Grupo de COFINS Substituição Tributária",
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
    "<vAliqProd>"};

// The values of one PISST or COFINSST group.
struct ValoresContribuicaoST {
  // The order is that of the brace lists in GerarPISST and GerarCOFINSST: base, rate, value,
  // quantity, value per unit.
  rtl::Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

}  // namespace

// Runs in three stages: decide whether the item gets a group at all, write the fields common to
// all codes, then write either IPINT or IPITrib. The item is taken by a non-const reference
// because a missing cEnq is filled in on the way.
void TNFeW::GerarIPI(int i) {
  if (NFe().Ide.modelo != 55) return;
  TGerador& g = Gerador();
  TIPI& ipi = NFe().Det[i].Imposto.IPI;
  // Relies on the enum listing the taxed codes first, with ipi99 as the last of them. Whatever
  // comes after it goes to IPINT, and is written only if the option GerarTagIPIparaNaoTributado is
  // on.
  const bool tributado = static_cast<int>(ipi.CST) <= static_cast<int>(ipi99);
  if (!Opcoes().GerarTagIPIparaNaoTributado() && !tributado) return;
  // ipi00 alone does not prove that the tax was filled in, so the empty cEnq and the five zero
  // values are tested along with it. This has to happen before cEnq gets its default below, which
  // would make an untouched IPI look filled.
  if (ipi.cEnq.empty() && ipi.CST == ipi00 && ipi.vBC.IsZero() && ipi.qUnid.IsZero() &&
      ipi.vUnid.IsZero() && ipi.pIPI.IsZero() && ipi.vIPI.IsZero()) {
    return;  // an IPI that was never filled
  }

  g.GerarGrupo("IPI", "O01");
  if (!DesdeVersao(4.0)) {
    g.GerarCampo(fcTexto, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
                 "Classe de enquadramento do IPI para Cigarros e Bebidas");
  }
  g.GerarCampo(fcTexto, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
               "CNPJ do produtor da mercadoria, quando diferente do emitente");
  g.GerarCampo(fcTexto, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
  g.GerarCampo(fcInteiro, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
  // The default is stored in the model, not just written, so it is still there after the XML has
  // been generated.
  if (ipi.cEnq.empty()) ipi.cEnq = "999";
  g.GerarCampo(fcTexto, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");

  const std::string cst = CstIpiToStr(ipi.CST);
  if (!tributado) {
    g.GerarGrupo("IPINT", "O08");
    g.GerarCampo(fcTexto, "O09", "CST", 2, 2, 1, cst, kDescCST);
    g.GerarGrupo("/IPINT");
  } else {
    // One of the two values is enough to select a form: a rate of 5 with a base of 0 sums to 5 and
    // counts as by value.
    const bool porValor = Positivo(ipi.pIPI + ipi.vBC);
    const bool porQuantidade = Positivo(ipi.vUnid + ipi.qUnid);
    // Mixed input does not stop the writing. The alert is raised, then the form by quantity wins
    // and vBC and pIPI are left out.
    if (porValor && porQuantidade) {
      g.GerarAlerta("O07", "IPITrib", "IPI Tributável",
                    "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG "
                    "<qUnid> e <vUnid>");
    }
    g.GerarGrupo("IPITrib", "O07");
    g.GerarCampo(fcTexto, "O09", "CST", 2, 2, 1, cst, kDescCST);
    // With all four values at 0 the else branch applies, so a taxed code without amounts is
    // written by value with zeros. The two forms are never mixed in one IPITrib.
    if (porQuantidade) {
      g.GerarCampo(fcDecimal4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                   "Quantidade total na unidade padrão para tributação (somente para os "
                   "produtos tributados por unidade)");
      g.GerarCampo(fcDecimal4, "O12", "vUnid", 1, 15, 1, ipi.vUnid,
                   "Valor por Unidade Tributável");
    } else {
      g.GerarCampo(fcDecimal2, "O10", "vBC", 1, 15, 1, ipi.vBC, kDescVBC);
      // Rates go through GerarCampoTaxa, which picks the number format of the layout version; the
      // amounts have a fixed number of decimals.
      GerarCampoTaxa("O13", "pIPI", ipi.pIPI, 1, "Alíquota do IPI");
    }
    g.GerarCampo(fcDecimal2, "O14", "vIPI", 1, 15, 1, ipi.vIPI,
                 "Valor do Imposto sobre Produtos Industrializados");
    g.GerarGrupo("/IPITrib");
  }
  g.GerarGrupo("/IPI");
}

void TNFeW::GerarII(int i) {
  TGerador& g = Gerador();
  const TDetCollectionItem& det = NFe().Det[i];
  const TII& ii = det.Imposto.II;
  // A CFOP that starts with 3 marks an import and forces the group even with all amounts at 0:
  // 3102 gives an II full of zeros, 5102 without amounts gives none. The test for empty must come
  // first, as the next one reads the first character.
  const bool importacao = !det.Prod.CFOP.empty() && det.Prod.CFOP[0] == '3';
  if (!(Positivo(ii.vBc) || Positivo(ii.vDespAdu) || Positivo(ii.vII) || Positivo(ii.vIOF) ||
        importacao)) {
    return;
  }
  g.GerarGrupo("II", "P01");
  g.GerarCampo(fcDecimal2, "P02", "vBC", 1, 15, 1, ii.vBc, kDescVBC);
  g.GerarCampo(fcDecimal2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu,
               "Valor das despesas aduaneiras");
  g.GerarCampo(fcDecimal2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
  g.GerarCampo(fcDecimal2, "P04", "vIOF", 1, 15, 1, ii.vIOF,
               "Valor do Imposto sobre operações Financeiras");
  g.GerarGrupo("/II");
}

namespace {

// PIS and COFINS share one algorithm; only names and ids differ.
// `taxa` writes a rate field in the version's format (id, tag, value, description).
template <class Taxa>
void GerarContribuicao(TGerador& g, const NomesContribuicao& n, const ValoresContribuicao& v,
                       int modelo, int ordinal49, int ordinal99, const Taxa& taxa) {
  // Model 55 writes the group whatever the values. For other models a zeroed group is dropped
  // unless its code must stay: with all values at 0, code 01 (ordinal 0) returns here, while 07
  // (ordinal 6) goes on and writes its NT group.
  const bool zerado = v.vBC.IsZero() && v.aliquota.IsZero() && v.valor.IsZero() &&
                      v.qBCProd.IsZero() && v.vAliqProd.IsZero();
  if (modelo != 55 && zerado && !SempreEscrito(v.ordinal, ordinal49, ordinal99)) return;

  // These small writers are shared by the branches below, so a field has the same id, size and
  // type in each group that uses it. They write at the moment of the call, so the order of the
  // calls is the order of the tags.
  const auto cst = [&] { g.GerarCampo(fcTexto, n.idCST, "CST", 2, 2, 1, v.cst, kDescCST); };
  const auto formaValor = [&] {
    g.GerarCampo(fcDecimal2, n.idVBC, "vBC", 1, 15, 1, v.vBC, kDescVBC);
    taxa(n.idAliquota, n.tagAliquota, v.aliquota, n.descAliquota);
  };
  const auto formaQuantidade = [&] {
    g.GerarCampo(fcDecimal4, n.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, kDescQBCProd);
    g.GerarCampo(fcDecimal4, n.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, kDescVAliqProd);
  };
  const auto valor = [&] {
    g.GerarCampo(fcDecimal2, n.idValor, n.tagValor, 1, 15, 1, v.valor, n.descValor);
  };
  const std::string grupo = n.grupo;

  g.GerarGrupo(grupo, n.idGrupo);
  // Exactly one inner group is written. The code alone picks it, so a quantity filled under code
  // 01 is not written; only the last family looks at the values to choose its form.
  switch (Familia(v.ordinal)) {
    case FamiliaPisCofins::Aliquota:
      g.GerarGrupo(grupo + "Aliq", n.idAliq);
      cst();
      formaValor();
      valor();
      g.GerarGrupo("/" + grupo + "Aliq");
      break;
    case FamiliaPisCofins::Quantidade:
      g.GerarGrupo(grupo + "Qtde", n.idQtde);
      cst();
      formaQuantidade();
      valor();
      g.GerarGrupo("/" + grupo + "Qtde");
      break;
    // Non-taxed codes carry nothing but the CST; amounts present in the item are left out.
    case FamiliaPisCofins::NaoTributado:
      g.GerarGrupo(grupo + "NT", n.idNT);
      cst();
      g.GerarGrupo("/" + grupo + "NT");
      break;
    case FamiliaPisCofins::Outras: {
      // The same rule as in the IPI: quantity wins when both forms are filled, and the form by
      // value with zeros is used when neither is. A base of 100 with a quantity of 10 gives the
      // alert and then qBCProd and vAliqProd.
      const bool porQuantidade = Positivo(v.qBCProd + v.vAliqProd);
      if (Positivo(v.vBC + v.aliquota) && porQuantidade) {
        g.GerarAlerta(n.idOutr, grupo + "Outr", n.descOutr, n.alertaOutr);
      }
      g.GerarGrupo(grupo + "Outr", n.idOutr);
      cst();
      if (porQuantidade) {
        formaQuantidade();
      } else {
        formaValor();
      }
      valor();
      g.GerarGrupo("/" + grupo + "Outr");
      break;
    }
  }
  g.GerarGrupo("/" + grupo);
}

// PISST and COFINSST: a group for the form by value and another for the form
// by quantity, both written when both are filled (with an alert).
template <class Taxa>
void GerarContribuicaoST(TGerador& g, const NomesContribuicaoST& n, const ValoresContribuicaoST& v,
                         const Taxa& taxa) {
  // There is no CST to keep a zeroed group alive, and the model makes no difference here: without
  // a positive value nothing is written.
  if (!Positivo(v.vBC) && !Positivo(v.aliquota) && !Positivo(v.qBCProd) &&
      !Positivo(v.vAliqProd) && !Positivo(v.valor)) {
    return;
  }
  const bool porValor = Positivo(v.vBC + v.aliquota);
  const bool porQuantidade = Positivo(v.qBCProd + v.vAliqProd);
  // The alert comes before either group is opened and does not choose between the forms.
  if (porValor && porQuantidade) g.GerarAlerta(n.idGrupo, n.grupo, n.descAlerta, n.alerta);
  const std::string grupo = n.grupo;
  const auto valor = [&] {
    g.GerarCampo(fcDecimal2, n.idValor, n.tagValor, 1, 15, 1, v.valor, n.descValor);
  };
  // Two separate tests, not an if and else as in GerarContribuicao. With a base of 100 and a
  // quantity of 10 the group appears twice under the same name, and each copy repeats the total
  // value.
  if (porValor) {
    g.GerarGrupo(grupo, n.idGrupo);
    g.GerarCampo(fcDecimal2, n.idVBC, "vBC", 1, 15, 1, v.vBC, kDescVBC);
    taxa(n.idAliquota, n.tagAliquota, v.aliquota, n.descAliquota);
    valor();
    g.GerarGrupo("/" + grupo);
  }
  if (porQuantidade) {
    g.GerarGrupo(grupo, n.idGrupo);
    g.GerarCampo(fcDecimal4, n.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, kDescQBCProd);
    g.GerarCampo(fcDecimal4, n.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, kDescVAliqProd);
    valor();
    g.GerarGrupo("/" + grupo);
  }
}

}  // namespace

void TNFeW::GerarPIS(int i) {
  const TPIS& pis = NFe().Det[i].Imposto.PIS;
  // Turns the item's PIS into the neutral form that GerarContribuicao expects. The order of the
  // braces must follow ValoresContribuicao.
  const ValoresContribuicao v{CstPisToStr(pis.CST), static_cast<int>(pis.CST), pis.vBC,
                              pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd};
  // GerarCampoTaxa is a member, and the shared template is a free function, so the lambda lends it
  // access through `this`. It also fixes the rate as a required field. It is used only during the
  // call, so the captured pointer cannot outlive the object.
  GerarContribuicao(Gerador(), kPIS, v, NFe().Ide.modelo, pis49, pis99,
                    [this](const char* id, const char* tag, rtl::Currency valor,
                           const char* desc) { GerarCampoTaxa(id, tag, valor, 1, desc); });
}

void TNFeW::GerarCOFINS(int i) {
  const TCOFINS& cofins = NFe().Det[i].Imposto.COFINS;
  // The same conversion as for PIS, with the codes of the COFINS enum. The limits 49 and 99 passed
  // below must come from that enum too, since they are compared with this ordinal.
  const ValoresContribuicao v{CstCofinsToStr(cofins.CST), static_cast<int>(cofins.CST),
                              cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd,
                              cofins.vAliqProd};
  GerarContribuicao(Gerador(), kCOFINS, v, NFe().Ide.modelo, cof49, cof99,
                    [this](const char* id, const char* tag, rtl::Currency valor,
                           const char* desc) { GerarCampoTaxa(id, tag, valor, 1, desc); });
}

void TNFeW::GerarPISST(int i) {
  const TPISST& st = NFe().Det[i].Imposto.PISST;
  // The values are passed in the order of ValoresContribuicaoST. The model is not passed, as the
  // ST groups follow the same rule for all models.
  GerarContribuicaoST(Gerador(), kPISST, {st.vBc, st.pPis, st.vPIS, st.qBCProd, st.vAliqProd},
                      [this](const char* id, const char* tag, rtl::Currency valor,
                             const char* desc) { GerarCampoTaxa(id, tag, valor, 1, desc); });
}

void TNFeW::GerarCOFINSST(int i) {
  // Differs from GerarPISST only in the source fields and the table of names, so a change of
  // behaviour belongs in GerarContribuicaoST.
  const TCOFINSST& st = NFe().Det[i].Imposto.COFINSST;
  GerarContribuicaoST(Gerador(), kCOFINSST,
                      {st.vBC, st.pCOFINS, st.vCOFINS, st.qBCProd, st.vAliqProd},
                      [this](const char* id, const char* tag, rtl::Currency valor,
                             const char* desc) { GerarCampoTaxa(id, tag, valor, 1, desc); });
}

void TNFeW::GerarISSQN(int i) {
  TGerador& g = Gerador();
  const TISSQN& iss = NFe().Det[i].Imposto.ISSQN;
  // Any one of these is enough to open the group. An item with just a service code is written with
  // its base, rate and value at 0.
  if (!(Positivo(iss.vBC) || Positivo(iss.vAliq) || Positivo(iss.vISSQN) || iss.cMunFG >= 1 ||
        !iss.cListServ.empty())) {
    return;
  }
  g.GerarGrupo("ISSQN", "U01");
  g.GerarCampo(fcDecimal2, "U02", "vBC", 1, 15, 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
  GerarCampoTaxa("U03", "vAliq", iss.vAliq, 1, "Alíquota");
  g.GerarCampo(fcDecimal2, "U04", "vISSQN", 1, 15, 1, iss.vISSQN,
               "Valor do Imposto sobre Serviço de Qualquer Natureza");
  g.GerarCampo(fcInteiro, "U05", "cMunFG", 7, 7, 1, iss.cMunFG, "Código do Município FG");
  // Checked whenever the group exists, also when it was opened by another value and cMunFG was
  // never set.
  if (!ValidarCodigoMunicipio(iss.cMunFG)) {
    g.GerarAlerta("U05", "cMunFG", "Código do Município FG", "Conteúdo inválido");
  }

  constexpr const char* kDescLista = "Lista Prestação de Serviços";
  std::string codigo;
  // The two layouts write the code differently but are brought to the same number for the check.
  // Copy counts from 1, so "14.01" gives "14" and "01", skipping the point, and then 1401; an
  // older "1401" is used as it stands.
  if (DesdeVersao(3.10)) {
    g.GerarCampo(fcTexto, "U06", "cListServ", 5, 5, 1, iss.cListServ, kDescLista);
    // 01.05 is checked as item 0105 of the service list.
    codigo = rtl::Copy(iss.cListServ, 1, 2) + rtl::Copy(iss.cListServ, 4, 2);
  } else {
    g.GerarCampo(fcTexto, "U06", "cListServ", 3, 4, 1, iss.cListServ, kDescLista);
    codigo = iss.cListServ;
  }
  if (Opcoes().ValidarListaServicos() && !iss.cListServ.empty()) {
    // The conversion drops a leading zero, so "0105" is looked up as 105. Text that is not a
    // number is looked up as 0, reset here so that the result does not depend on what a failed
    // conversion leaves behind.
    int numero = 0;
    if (!rtl::TryStrToInt(codigo, numero)) numero = 0;
    if (!ValidarCodigoServico(numero)) {
      g.GerarAlerta("U06", "cListServ", kDescLista, "Conteúdo inválido");
    }
  }

  // Limited to the 2.x layouts. The id U07 is used again for vDeducao from 3.10 on, but no version
  // meets both conditions, so the id stays unique within a document. Versions from 3.0 up to 3.10
  // write neither.
  if (DesdeVersao(2.0) && !DesdeVersao(3.0)) {
    g.GerarCampo(fcTexto, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(iss.cSitTrib),
                 "Código de Tributação do ISSQN");
  }
  // The amounts and codes in this block are optional, while indISS and indIncentivo are required,
  // so these two always go through with the text of their enum value.
  if (DesdeVersao(3.10)) {
    g.GerarCampo(fcDecimal2, "U07", "vDeducao", 1, 15, 0, iss.vDeducao, "Valor da Dedução");
    g.GerarCampo(fcDecimal2, "U08", "vOutro", 1, 15, 0, iss.vOutro, "Valor Outras Deduções");
    g.GerarCampo(fcDecimal2, "U09", "vDescIncond", 1, 15, 0, iss.vDescIncond,
                 "Valor Desconto Incondicionado");
    g.GerarCampo(fcDecimal2, "U10", "vDescCond", 1, 15, 0, iss.vDescCond,
                 "Valor Desconto Condicionado");
    g.GerarCampo(fcDecimal2, "U12", "vISSRet", 1, 15, 0, iss.vISSRet, "Valor Retenção ISS");
    g.GerarCampo(fcTexto, "U13", "indISS", 1, 1, 1, indISSToStr(iss.indISS),
                 "Indicador da Exigibilidade do ISS");
    g.GerarCampo(fcTexto, "U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
    g.GerarCampo(fcInteiro, "U15", "cMun", 1, 7, 0, iss.cMun, "Código do Município");
    g.GerarCampo(fcInteiro, "U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
    g.GerarCampo(fcTexto, "U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
    g.GerarCampo(fcTexto, "U18", "indIncentivo", 1, 1, 1, indIncentivoToStr(iss.indIncentivo),
                 "Indicador de Incentivo Fiscal");
  }
  g.GerarGrupo("/ISSQN");
}

void TNFeW::GerarICMSUFDest(int i) {
  TGerador& g = Gerador();
  const TICMSUFDest& d = NFe().Det[i].Imposto.ICMSUFDest;
  constexpr const char* kDescFCP = "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza";
  // There is no test for empty values here: each call writes the group, zeros included. Whether an
  // item gets it must be settled before the call.
  g.GerarGrupo("ICMSUFDest", "NA01");
  g.GerarCampo(fcDecimal2, "NA03", "vBCUFDest", 1, 15, 1, d.vBCUFDest,
               "Valor da BC do ICMS na UF do destinatário");
  // The separate base for the poverty fund exists from 4.0 on and has its place between vBCUFDest
  // and the rates.
  if (DesdeVersao(4.0)) {
    g.GerarCampo(fcDecimal2, "NA04", "vBCFCPUFDest", 1, 15, 1, d.vBCFCPUFDest,
                 "Valor da BC do ICMS na UF do destinatário");
  }
  GerarCampoTaxa("NA05", "pFCPUFDest", d.pFCPUFDest, 1, kDescFCP);
  GerarCampoTaxa("NA07", "pICMSUFDest", d.pICMSUFDest, 1, "Alíquota interna da UF do destinatário");
  // Written with two decimals in every version, unlike the other rates of this group, which follow
  // the version's format. The maximum of 5 characters fits a value such as 12.00.
  g.GerarCampo(fcDecimal2, "NA09", "pICMSInter", 1, 5, 1, d.pICMSInter,
               "Alíquota interestadual das UF envolvidas");
  GerarCampoTaxa("NA11", "pICMSInterPart", d.pICMSInterPart, 1,
                 "Percentual provisório de partilha entre os Estados");
  g.GerarCampo(fcDecimal2, "NA13", "vFCPUFDest", 1, 15, 1, d.vFCPUFDest,
               "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  g.GerarCampo(fcDecimal2, "NA15", "vICMSUFDest", 1, 15, 1, d.vICMSUFDest,
               "Valor do ICMS de partilha para a UF do destinatário");
  g.GerarCampo(fcDecimal2, "NA17", "vICMSUFRemet", 1, 15, 1, d.vICMSUFRemet,
               "Valor do ICMS de partilha para a UF do remetente");
  g.GerarGrupo("/ICMSUFDest");
}

void TNFeW::GerarImpostoDevol(int i) {
  TGerador& g = Gerador();
  const TDetCollectionItem& det = NFe().Det[i];
  // Like ICMSUFDest, this group is written on every call. Its two values come from the item itself
  // and not from its Imposto.
  g.GerarGrupo("impostoDevol", "U50");
  g.GerarCampo(fcDecimal2, "U51", "pDevol", 1, 5, 1, det.pDevol,
               "Percentual da Mercadoria Devolvida");
  // Shares its name with the IPI group of GerarIPI but is a different one: it sits inside
  // impostoDevol and holds only the returned amount, so the conditions in GerarIPI do not apply to
  // it.
  g.GerarGrupo("IPI", "U60");
  g.GerarCampo(fcDecimal2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido");
  g.GerarGrupo("/IPI");
  g.GerarGrupo("/impostoDevol");
}

}  // namespace nfe
