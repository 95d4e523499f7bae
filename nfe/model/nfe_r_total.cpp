/*
 * Fills the closing groups of the model: totals, transport, billing, payment, additional
 * information, export, purchase and sugar-cane supply. The methods share the cursor and the layout
 * version of the current read and write straight into NFe(). With the exception of LerPag, each
 * first selects its own level 1 group and returns with the model untouched when that group is
 * absent, so its lists are not emptied either. Fields of a group are read before a nested group is
 * selected, because field reads follow the latest selection.
 */
#include "foundation/codes/codes.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_r_campos.h"
#include "rtl/numbers.h"

namespace nfe {

using namespace leitura;

void TNFeR::LerTotal() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "total")) return;
  TTotal& total = NFe().Total;

  // ICMSTot and ISSQNtot share tags such as vBC, vPIS, vCOFINS and vOutro; the group selected here
  // decides which of the two totals is read.
  if (Grupo(2, "ICMSTot")) {
    TICMSTot& t = total.ICMSTot;
    t.vBC = Moeda(L, "vBC");
    t.vICMS = Moeda(L, "vICMS");
    t.vICMSDeson = Moeda(L, "vICMSDeson");
    t.vFCPUFDest = Moeda(L, "vFCPUFDest");
    t.vICMSUFDest = Moeda(L, "vICMSUFDest");
    t.vICMSUFRemet = Moeda(L, "vICMSUFRemet");
    t.vFCP = Moeda(L, "vFCP");
    t.vBCST = Moeda(L, "vBCST");
    t.vST = Moeda(L, "vST");
    t.vFCPST = Moeda(L, "vFCPST");
    t.vFCPSTRet = Moeda(L, "vFCPSTRet");
    t.vProd = Moeda(L, "vProd");
    t.vFrete = Moeda(L, "vFrete");
    t.vSeg = Moeda(L, "vSeg");
    t.vDesc = Moeda(L, "vDesc");
    t.vII = Moeda(L, "vII");
    t.vIPI = Moeda(L, "vIPI");
    t.vIPIDevol = Moeda(L, "vIPIDevol");
    t.vPIS = Moeda(L, "vPIS");
    t.vCOFINS = Moeda(L, "vCOFINS");
    t.vOutro = Moeda(L, "vOutro");
    t.vNF = Moeda(L, "vNF");
    t.vTotTrib = Moeda(L, "vTotTrib");
  }

  if (Grupo(2, "ISSQNtot")) {
    TISSQNtot& t = total.ISSQNtot;
    t.vServ = Moeda(L, "vServ");
    t.vBC = Moeda(L, "vBC");
    t.vISS = Moeda(L, "vISS");
    t.vPIS = Moeda(L, "vPIS");
    t.vCOFINS = Moeda(L, "vCOFINS");
    // For layouts before 3.00 these fields are not read, and the model keeps what it held for
    // them.
    if (DesdeVersao3()) {
      t.dCompet = Data(L, "dCompet");
      t.vDeducao = Moeda(L, "vDeducao");
      t.vOutro = Moeda(L, "vOutro");
      t.vDescIncond = Moeda(L, "vDescIncond");
      t.vDescCond = Moeda(L, "vDescCond");
      t.vISSRet = Moeda(L, "vISSRet");
      t.cRegTrib = Codigo(L, "cRegTrib", foundation::StrToRegTribISSQN);
    }
  }

  // The withheld taxes form a third group beside the other two, and its absence leaves
  // total.retTrib as it was.
  if (Grupo(2, "retTrib")) {
    TretTrib& t = total.retTrib;
    t.vRetPIS = Moeda(L, "vRetPIS");
    t.vRetCOFINS = Moeda(L, "vRetCOFINS");
    t.vRetCSLL = Moeda(L, "vRetCSLL");
    t.vBCIRRF = Moeda(L, "vBCIRRF");
    t.vIRRF = Moeda(L, "vIRRF");
    t.vBCRetPrev = Moeda(L, "vBCRetPrev");
    t.vRetPrev = Moeda(L, "vRetPrev");
  }
}

// The single fields and groups come first, then the two lists. modFrete, vagao and balsa must be
// read before transporta or another inner group is selected.
void TNFeR::LerTransp() {
  foundation::TLeitorIndexado& L = *cursor_;
  TTransp& transp = NFe().Transp;
  if (!Grupo(1, "transp")) return;
  transp.modFrete = Codigo(L, "modFrete", StrToModalidadeFrete);
  transp.vagao = Texto(L, "vagao");
  transp.balsa = Texto(L, "balsa");

  if (Grupo(2, "transporta")) {
    TTransporta& t = transp.Transporta;
    t.CNPJCPF = L.LerCampoCNPJCPF();
    t.xNome = Texto(L, "xNome");
    t.IE = Texto(L, "IE");
    t.xEnder = Texto(L, "xEnder");
    t.xMun = Texto(L, "xMun");
    t.UF = Texto(L, "UF");
  }
  if (Grupo(2, "retTransp")) {
    TretTransp& r = transp.retTransp;
    r.vServ = Moeda(L, "vServ");
    r.vBCRet = Moeda(L, "vBCRet");
    r.pICMSRet = Moeda(L, "pICMSRet");
    r.vICMSRet = Moeda(L, "vICMSRet");
    r.CFOP = Bruto(L, "CFOP");
    r.cMunFG = Inteiro(L, "cMunFG");
  }
  if (Grupo(2, "veicTransp")) {
    TveicTransp& v = transp.veicTransp;
    v.placa = Texto(L, "placa");
    v.UF = Texto(L, "UF");
    v.RNTC = Texto(L, "RNTC");
  }

  // Emptied once transp is known to exist, so a document that has transp but no reboque ends with
  // an empty list.
  transp.Reboque.Clear();
  for (int i = 1; Grupo(2, "reboque", i); ++i) {
    TreboqueCollectionItem& r = transp.Reboque.Add();
    r.placa = Texto(L, "placa");
    r.UF = Texto(L, "UF");
    r.RNTC = Texto(L, "RNTC");
  }

  transp.Vol.Clear();
  for (int i = 1; Grupo(2, "vol", i); ++i) {
    TVolCollectionItem& v = transp.Vol.Add();
    v.qVol = Inteiro(L, "qVol");
    v.esp = Texto(L, "esp");
    v.marca = Texto(L, "marca");
    v.nVol = Texto(L, "nVol");
    v.pesoL = Moeda(L, "pesoL");
    v.pesoB = Moeda(L, "pesoB");
    // Lacres needs no clearing, since v has just been added. The seals are counted from 1 for each
    // volume, after the volume's own fields have been read.
    for (int j = 1; Grupo(3, "lacres", j); ++j)
      v.Lacres.Add().nLacre = Texto(L, "nLacre");
  }
}

void TNFeR::LerCobr() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "cobr")) return;
  TCobr& cobr = NFe().Cobr;
  // fat and dup are asked for at level 1, the level of cobr itself, not one deeper. The test for
  // cobr above decides whether they are looked for at all.
  if (Grupo(1, "fat")) {
    cobr.Fat.nFat = Texto(L, "nFat");
    cobr.Fat.vOrig = Moeda(L, "vOrig");
    cobr.Fat.vDesc = Moeda(L, "vDesc");
    cobr.Fat.vLiq = Moeda(L, "vLiq");
  }
  // Cleared even when fat is absent: bills may come without an invoice group, and the two are read
  // independently.
  cobr.Dup.Clear();
  for (int i = 1; Grupo(1, "dup", i); ++i) {
    TDupCollectionItem& d = cobr.Dup.Add();
    d.nDup = Texto(L, "nDup");
    d.dVenc = Data(L, "dVenc");
    d.vDup = Moeda(L, "vDup");
  }
}

void TNFeR::LerPag() {
  if (!DesdeVersao3()) return;
  foundation::TLeitorIndexado& L = *cursor_;
  TpagCollection& pag = NFe().pag;
  pag.Clear();
  const char* tagLista = "pag";
  if (DesdeVersao4()) {
    // vTroco is read while pag is selected, since the loop below goes on to select the detPag
    // groups at the same level.
    if (Grupo(1, "pag")) pag.vTroco = Moeda(L, "vTroco");
    tagLista = "detPag";
  }
  for (int i = 1; Grupo(1, tagLista, i); ++i) {
    TpagCollectionItem& p = pag.Add();
    p.indPag = Codigo(L, "indPag", foundation::StrToIndicadorPagamento);
    p.tPag = Codigo(L, "tPag", foundation::StrToFormaPagamento);
    p.vPag = Moeda(L, "vPag");
    // Card data is optional; without it the entry keeps its initial values for the four fields
    // below.
    if (Grupo(2, "card")) {
      p.tpIntegra = Codigo(L, "tpIntegra", foundation::StrTotpIntegra);
      p.CNPJ = Texto(L, "CNPJ");
      p.tBand = Codigo(L, "tBand", foundation::StrToBandeiraCartao);
      p.cAut = Texto(L, "cAut");
    }
  }
}

void TNFeR::LerInfAdic() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "infAdic")) return;
  TInfAdic& inf = NFe().InfAdic;
  // Both texts belong to infAdic itself and are read before the lists select inner groups.
  inf.infAdFisco = Texto(L, "infAdFisco");
  inf.infCpl = Texto(L, "infCpl");

  inf.obsCont.Clear();
  for (int i = 1; Grupo(2, "obsCont", i); ++i) {
    TobsContCollectionItem& o = inf.obsCont.Add();
    // The field's name is an attribute of the group's start tag and its content a child element,
    // hence the two kinds of read.
    o.xCampo = L.LerAtributo("xCampo").AsString();
    o.xTexto = Texto(L, "xTexto");
  }
  inf.obsFisco.Clear();
  for (int i = 1; Grupo(2, "obsFisco", i); ++i) {
    TobsFiscoCollectionItem& o = inf.obsFisco.Add();
    o.xCampo = L.LerAtributo("xCampo").AsString();
    o.xTexto = Texto(L, "xTexto");
  }
  // Unlike the two note lists above, procRef carries its data in elements alone.
  inf.procRef.Clear();
  for (int i = 1; Grupo(2, "procRef", i); ++i) {
    TprocRefCollectionItem& p = inf.procRef.Add();
    p.nProc = Texto(L, "nProc");
    p.indProc = Codigo(L, "indProc", foundation::StrToIndicadorProcesso);
  }
}

// The four places are read whatever the layout version; those the document lacks become empty
// texts.
void TNFeR::LerExporta() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "exporta")) return;
  TExporta& e = NFe().exporta;
  e.UFembarq = Texto(L, "UFEmbarq");
  e.xLocEmbarq = Texto(L, "xLocEmbarq");
  e.UFSaidaPais = Texto(L, "UFSaidaPais");
  e.xLocExporta = Texto(L, "xLocExporta");
  e.xLocDespacho = Texto(L, "xLocDespacho");
}

// Three plain texts with no inner groups; absent ones become empty.
void TNFeR::LerCompra() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "compra")) return;
  TCompra& c = NFe().compra;
  c.xNEmp = Texto(L, "xNEmp");
  c.xPed = Texto(L, "xPed");
  c.xCont = Texto(L, "xCont");
}

// The season's totals are read first, then the daily supplies and the deductions, which select
// groups one level down.
void TNFeR::LerCana() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "cana")) return;
  TCana& c = NFe().cana;
  c.safra = Texto(L, "safra");
  c.ref = Texto(L, "ref");
  c.qTotMes = Real(L, "qTotMes");
  c.qTotAnt = Real(L, "qTotAnt");
  c.qTotGer = Real(L, "qTotGer");
  c.vFor = Moeda(L, "vFor");
  c.vTotDed = Moeda(L, "vTotDed");
  c.vLiqFor = Moeda(L, "vLiqFor");

  c.fordia.Clear();
  for (int i = 1; Grupo(2, "forDia", i); ++i) {
    TForDiaCollectionItem& f = c.fordia.Add();
    // The day is an attribute. One that is not a number raises rtl::EConvertError, which ends the
    // whole read with the model partly filled.
    f.dia = rtl::StrToInt(L.LerAtributo("dia").AsString());
    f.qtde = Moeda(L, "qtde");
  }
  // Cleared separately from fordia, so deductions are replaced even when there is no daily supply.
  c.deduc.Clear();
  for (int i = 1; Grupo(2, "deduc", i); ++i) {
    TDeducCollectionItem& d = c.deduc.Add();
    d.xDed = Texto(L, "xDed");
    d.vDed = Moeda(L, "vDed");
  }
}

}  // namespace nfe
