/*
 * Cuts the product items out of an NF-e document and fills the model's item collection with them,
 * taxes included. LerDet takes the stretch from the first item mark up to the totals, has
 * TItensDoTrecho hand out one item text after another, and makes that text level 1 of the shared
 * cursor. From LerItem the readers then descend to the product and tax groups: Grupo selects a
 * group, and the field reads that follow take their values from it. LerIPI also uses the operation
 * type of the identification, which must be in the model before the items are read.
 */
#include <algorithm>

#include "foundation/codes/codes.h"
#include "foundation/leitor_indice.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_r_campos.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

using namespace leitura;

namespace {

// Both marks are matched as plain text, so an item is recognised only when nItem directly follows
// det after a single space.
constexpr std::string_view kInicioItem = "<det nItem=";
constexpr std::string_view kFimItem = "</det>";

// rtl::Pos of a mark.
int PosicaoDaMarca(std::string_view marca, std::string_view s) {
  // The result is 1-based, with 0 for an absent mark; a mark at the very start of the text gives
  // 1. TrechoDosItens does its arithmetic on that convention.
  const size_t p = foundation::BuscarMarca(s, marca);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// The stretch of the document from the first item up to the totals.
std::string_view TrechoDosItens(std::string_view doc) {
  const int inicio = PosicaoDaMarca(kInicioItem, doc);
  const int fim = PosicaoDaMarca("<total", doc);
  // Without an item mark the stretch starts at the first character of the document.
  const int indice = inicio < 1 ? 1 : inicio;
  // The mark of the totals stays outside: an item at position 101 and totals at 501 give 400
  // characters, taken from offset 100. Totals that are absent (position 0) or stand before the
  // first item give a negative length, hence an empty stretch and no items.
  const int tamanho = std::min(fim - indice, static_cast<int>(doc.size()) - indice + 1);
  if (tamanho <= 0) return {};
  return doc.substr(static_cast<size_t>(indice - 1), static_cast<size_t>(tamanho));
}

// The copy is compacted in place: w is where the next kept character goes and never passes i, so
// nothing unread is overwritten. A lone CR or LF stays. It is a single pass, so a pair formed by
// closing a gap stays too: CR CR LF LF becomes CR LF.
std::string SemCRLF(std::string_view trecho) {
  std::string r(trecho);
  size_t w = r.find("\r\n");
  if (w == std::string::npos) return r;
  for (size_t i = w; i < r.size();) {
    if (r[i] == '\r' && i + 1 < r.size() && r[i + 1] == '\n') {
      i += 2;
      continue;
    }
    r[w++] = r[i++];
  }
  r.resize(w);
  return r;
}

}  // namespace

namespace leitura {

// Searches deixado_ and resto_ as if they were one text and returns the offset in that joined
// text, without building it. The three searches run from left to right, so the first hit is the
// earliest one.
size_t TItensDoTrecho::Buscar(std::string_view marca) const {
  const size_t p = foundation::BuscarMarca(deixado_, marca);
  if (p != std::string::npos) return p;
  if (!deixado_.empty()) {
    // Each side gives at most one character less than the mark, so a hit in juncao must cross the
    // seam. Take the six-character end mark and 20 characters of leftovers that end with its first
    // three: k is 5, the hit is at 2, and the result is 20 - 5 + 2 = 17.
    const size_t k = std::min(deixado_.size(), marca.size() - 1);
    std::string juncao = deixado_.substr(deixado_.size() - k);
    juncao.append(resto_.substr(0, marca.size() - 1));
    const size_t q = foundation::BuscarMarca(juncao, marca);
    if (q != std::string::npos) return deixado_.size() - k + q;
  }
  const size_t r = foundation::BuscarMarca(resto_, marca);
  // An offset within resto_ is shifted by the length of the leftovers, so that it counts from the
  // start of the joined text.
  return r == std::string_view::npos ? r : deixado_.size() + r;
}

// Both marks are sought afresh for each item, because removing an item makes the text before it
// and the text after it adjoin, and the two may form a new mark together.
bool TItensDoTrecho::Proximo(std::string_view& Item) {
  const size_t b = Buscar(kInicioItem);
  if (b == std::string::npos) return false;
  const size_t e = Buscar(kFimItem);
  // The end is sought from the beginning of the text, not from b. An end mark that stands before
  // the first start mark therefore ends the reading, even if whole items follow.
  if (e == std::string::npos || e < b) return false;
  const size_t fim = e + kFimItem.size();
  // Usual case: the item lies wholly in resto_ and is handed out as a view, without a copy. The
  // text before it moves to deixado_, and resto_ goes on after the end mark. With no leftovers, b
  // = 2 and fim = 90, two characters are kept and resto_ loses 90.
  if (b >= deixado_.size()) {
    const size_t ib = b - deixado_.size();
    const size_t ie = fim - deixado_.size();
    Item = resto_.substr(ib, ie - ib);
    deixado_.append(resto_.substr(0, ib));
    resto_.remove_prefix(ie);
  } else {
    // The item begins among the leftovers: the stretch becomes one text.
    deixado_.append(resto_);
    // The text of resto_ now stands in deixado_; if it were not emptied here, the next search
    // would see that text twice.
    resto_ = {};
    // The item is copied before it is erased from deixado_. A deque leaves its strings in place
    // when another is pushed, so views handed out earlier stay valid; a vector could move them.
    avulsos_.push_back(deixado_.substr(b, fim - b));
    Item = avulsos_.back();
    deixado_.erase(b, fim - b);
  }
  return true;
}

}  // namespace leitura

// The collection is emptied before the stretch is looked for, so a document without items leaves
// no items of an earlier read behind.
void TNFeR::LerDet() {
  foundation::TLeitorIndexado& L = *cursor_;
  TDetCollection& dets = NFe().Det;
  dets.Clear();

  const std::string_view documento = L.Nivel(0);
  std::string_view trecho = TrechoDosItens(documento);
  // Without its CR LF pairs the stretch may hold start tags the document lacks.
  if (documento.find("\r\n") != std::string_view::npos) {
    // The stripped text is held by a member because trecho and the items cut from it are views
    // into it. It has to be indexed before the item readers run: Grupo does not search for a name
    // that is missing from the index.
    trechoItens_ = SemCRLF(trecho);
    trecho = trechoItens_;
    L.IndexarTexto(trechoItens_);
  }
  // The closing zero lets the quote character be appended as a C string.
  const char aspas[2] = {Aspas, '\0'};

  itens_ = std::make_unique<TItensDoTrecho>(trecho);
  std::string_view item;
  while (itens_->Proximo(item)) {
    // The number the item carries, only to find its element: after "nItem="
    // and the quote, up to the next quote.
    const std::string_view numero = item.substr(item.find("nItem=") + 7);
    // The seven characters skipped are the six of nItem= and the opening quote. For nItem="12" the
    // rest starts at the 1 and is cut at the closing quote, which leaves 12. A value that is not a
    // number raises rtl::EConvertError and ends the whole read.
    const int n = rtl::StrToInt(numero.substr(0, numero.find(Aspas)));

    // Rebuilds the opening text by which the element is found, in the document's own quote
    // character: item 3 gives det nItem="3".
    std::string abertura = "det nItem=";
    abertura += aspas;
    abertura += rtl::IntToStr(n);
    abertura += aspas;
    // The item element is cut from the item's own text, which starts with it
    // and ends at its end tag.
    L.ExtrairGrupoDe(item, 1, abertura, "det");
    TDetCollectionItem& det = dets.Add();
    // The model numbers the items by position, not by the number in the XML: items numbered 5 and
    // 7 become 1 and 2.
    det.Prod.nItem = dets.Count();
    LerItem(det);
  }
}

// infAdProd belongs to the item itself, so it is read while the item is the selected group, before
// prod takes its place.
void TNFeR::LerItem(TDetCollectionItem& det) {
  foundation::TLeitorIndexado& L = *cursor_;
  det.infAdProd = Texto(L, "infAdProd");
  if (Grupo(2, "prod")) LerProd(det.Prod);
  if (Grupo(2, "imposto")) LerImposto(det.Imposto);
  // This group stands beside imposto, and the IPI looked for below it is its own, not the one that
  // LerImposto reads. pDevol is taken first because selecting that IPI moves the field reads away
  // from impostoDevol.
  if (Grupo(2, "impostoDevol")) {
    det.pDevol = Moeda(L, "pDevol");
    if (Grupo(3, "IPI")) det.vIPIDevol = Moeda(L, "vIPIDevol");
  }
}

// Expects prod to be selected. The single fields come first and LerProdListas last, because the
// lists select deeper groups.
void TNFeR::LerProd(TProd& prod) {
  foundation::TLeitorIndexado& L = *cursor_;
  prod.cProd = Texto(L, "cProd");
  prod.cEAN = Texto(L, "cEAN");
  prod.xProd = Texto(L, "xProd");
  prod.NCM = Texto(L, "NCM");
  prod.CEST = Texto(L, "CEST");
  // Layouts before 4.00 skip these three fields, and the newly added item keeps its initial values
  // for them.
  if (DesdeVersao4()) {
    prod.indEscala = Codigo(L, "indEscala", StrToIndEscala);
    prod.CNPJFab = Texto(L, "CNPJFab");
    prod.cBenef = Texto(L, "cBenef");
  }
  prod.EXTIPI = Texto(L, "EXTIPI");
  prod.CFOP = Bruto(L, "CFOP");
  prod.uCom = Texto(L, "uCom");
  prod.qCom = Moeda(L, "qCom");
  prod.vUnCom = Real(L, "vUnCom");
  prod.vProd = Moeda(L, "vProd");
  prod.cEANTrib = Texto(L, "cEANTrib");
  prod.uTrib = Texto(L, "uTrib");
  prod.qTrib = Moeda(L, "qTrib");
  prod.vUnTrib = Real(L, "vUnTrib");
  prod.vFrete = Moeda(L, "vFrete");
  prod.vSeg = Moeda(L, "vSeg");
  prod.vDesc = Moeda(L, "vDesc");
  prod.vOutro = Moeda(L, "vOutro");
  prod.IndTot = CodigoDeDecimal(L, "indTot", foundation::StrToIndicadorTotal);
  prod.xPed = Texto(L, "xPed");
  prod.nItemPed = Texto(L, "nItemPed");
  prod.nRECOPI = Texto(L, "nRECOPI");
  prod.nFCI = Texto(L, "nFCI");
  LerProdListas(prod);
}

// The lists share one pattern: clear, then ask for the nth group of a name, counting from 1, until
// Grupo returns false. An entry is added after its group is found, so no blank one trails. Three
// rastro groups take four calls and give three entries.
void TNFeR::LerProdListas(TProd& prod) {
  foundation::TLeitorIndexado& L = *cursor_;

  prod.NVE.Clear();
  for (int i = 1; Grupo(3, "NVE", i); ++i)
    prod.NVE.Add().NVE = Texto(L, "NVE");

  prod.DI.Clear();
  for (int i = 1; Grupo(3, "DI", i); ++i) {
    TDICollectionItem& di = prod.DI.Add();
    di.nDi = Texto(L, "nDI");
    di.dDi = Data(L, "dDI");
    di.xLocDesemb = Texto(L, "xLocDesemb");
    di.UFDesemb = Texto(L, "UFDesemb");
    di.dDesemb = Data(L, "dDesemb");
    di.tpViaTransp = CodigoDeInteiro(L, "tpViaTransp", foundation::StrToTipoViaTransp);
    di.vAFRMM = Moeda(L, "vAFRMM");
    di.tpIntermedio = CodigoDeInteiro(L, "tpIntermedio", foundation::StrToTipoIntermedio);
    di.CNPJ = L.LerCampoCNPJCPF();
    di.UFTerceiro = Texto(L, "UFTerceiro");
    di.cExportador = Texto(L, "cExportador");
    di.adi.Clear();
    // The count restarts at 1 for each DI, one level below it. The DI's own fields are read above,
    // before the first adi becomes the selected group.
    for (int j = 1; Grupo(4, "adi", j); ++j) {
      TAdiCollectionItem& adi = di.adi.Add();
      adi.nAdicao = Inteiro(L, "nAdicao");
      adi.nSeqAdi = Inteiro(L, "nSeqAdic");
      adi.cFabricante = Texto(L, "cFabricante");
      adi.vDescDI = Moeda(L, "vDescDI");
      adi.nDraw = Texto(L, "nDraw");
    }
  }

  prod.detExport.Clear();
  for (int i = 1; Grupo(3, "detExport", i); ++i) {
    TdetExportCollectionItem& ex = prod.detExport.Add();
    ex.nDraw = Texto(L, "nDraw");
    // An entry without exportInd is kept with just its nDraw.
    if (Grupo(4, "exportInd")) {
      ex.nRE = Texto(L, "nRE");
      ex.chNFe = Texto(L, "chNFe");
      ex.qExport = Moeda(L, "qExport");
    }
  }

  prod.rastro.Clear();
  for (int i = 1; Grupo(3, "rastro", i); ++i) {
    TrastroCollectionItem& r = prod.rastro.Add();
    r.nLote = Texto(L, "nLote");
    r.qLote = Moeda(L, "qLote");
    r.dFab = Data(L, "dFab");
    r.dVal = Data(L, "dVal");
    r.cAgreg = Texto(L, "cAgreg");
  }

  // veicProd and comb are single groups, not lists; when one is absent, its part of the model is
  // left untouched.
  if (Grupo(3, "veicProd")) LerVeicProd(prod.veicProd);

  prod.med.Clear();
  for (int i = 1; Grupo(3, "med", i); ++i) {
    TmedCollectionItem& m = prod.med.Add();
    m.cProdANVISA = Texto(L, "cProdANVISA");
    m.nLote = Texto(L, "nLote");
    m.qLote = Moeda(L, "qLote");
    m.dFab = Data(L, "dFab");
    m.dVal = Data(L, "dVal");
    m.vPMC = Moeda(L, "vPMC");
  }

  prod.arma.Clear();
  for (int i = 1; Grupo(3, "arma", i); ++i) {
    TarmaCollectionItem& a = prod.arma.Add();
    a.tpArma = Codigo(L, "tpArma", StrToTipoArma);
    a.nSerie = Texto(L, "nSerie");
    a.nCano = Texto(L, "nCano");
    a.descr = Texto(L, "descr");
  }

  if (Grupo(3, "comb")) LerComb(prod.comb);
}

// pesoL and pesoB are texts here, while the transport volumes hold fields of the same names as
// numbers.
void TNFeR::LerVeicProd(TveicProd& v) {
  foundation::TLeitorIndexado& L = *cursor_;
  v.tpOP = Codigo(L, "tpOp", StrToTipoOperacao);
  v.chassi = Texto(L, "chassi");
  v.cCor = Texto(L, "cCor");
  v.xCor = Texto(L, "xCor");
  v.pot = Texto(L, "pot");
  v.Cilin = Texto(L, "cilin");
  v.pesoL = Texto(L, "pesoL");
  v.pesoB = Texto(L, "pesoB");
  v.nSerie = Texto(L, "nSerie");
  v.tpComb = Texto(L, "tpComb");
  v.nMotor = Texto(L, "nMotor");
  v.CMT = Texto(L, "CMT");
  v.dist = Texto(L, "dist");
  v.anoMod = Inteiro(L, "anoMod");
  v.anoFab = Inteiro(L, "anoFab");
  v.tpPint = Texto(L, "tpPint");
  v.tpVeic = Inteiro(L, "tpVeic");
  v.espVeic = Inteiro(L, "espVeic");
  v.VIN = Texto(L, "VIN");
  v.condVeic = Codigo(L, "condVeic", StrToCondicaoVeiculo);
  v.cMod = Texto(L, "cMod");
  v.cCorDENATRAN = Texto(L, "cCorDENATRAN");
  v.lota = Inteiro(L, "lota");
  v.tpRest = Inteiro(L, "tpRest");
}

void TNFeR::LerComb(TComb& c) {
  foundation::TLeitorIndexado& L = *cursor_;
  c.cProdANP = Inteiro(L, "cProdANP");
  // The writer's tag for the natural-gas mix percentage.
  c.pMixGN = Moeda(L, "pMixGN");
  c.descANP = Texto(L, "descANP");
  c.pGLP = Moeda(L, "pGLP");
  c.pGNn = Moeda(L, "pGNn");
  c.pGNi = Moeda(L, "pGNi");
  c.vPart = Moeda(L, "vPart");
  c.CODIF = Bruto(L, "CODIF");
  c.qTemp = Moeda(L, "qTemp");
  c.UFcons = Texto(L, "UFCons");
  // The state given for comb also serves ICMSCons as a default. If that group is found below, its
  // own UFCons replaces the default, with an empty text when the field is absent.
  c.ICMSCons.UFcons = c.UFcons;

  // The five groups from here on are independent: each is tested by itself and fills its own part
  // of the model when found.
  if (Grupo(4, "CIDE")) {
    c.CIDE.qBCProd = Moeda(L, "qBCProd");
    c.CIDE.vAliqProd = Moeda(L, "vAliqProd");
    c.CIDE.vCIDE = Moeda(L, "vCIDE");
  }
  if (Grupo(4, "encerrante")) {
    c.encerrante.nBico = Inteiro(L, "nBico");
    c.encerrante.nBomba = Inteiro(L, "nBomba");
    c.encerrante.nTanque = Inteiro(L, "nTanque");
    c.encerrante.vEncIni = Moeda(L, "vEncIni");
    c.encerrante.vEncFin = Moeda(L, "vEncFin");
  }
  if (Grupo(4, "ICMSComb")) {
    c.ICMS.vBCICMS = Moeda(L, "vBCICMS");
    c.ICMS.vICMS = Moeda(L, "vICMS");
    c.ICMS.vBCICMSST = Moeda(L, "vBCICMSST");
    c.ICMS.vICMSST = Moeda(L, "vICMSST");
  }
  if (Grupo(4, "ICMSInter")) {
    c.ICMSInter.vBCICMSSTDest = Moeda(L, "vBCICMSSTDest");
    c.ICMSInter.vICMSSTDest = Moeda(L, "vICMSSTDest");
  }
  if (Grupo(4, "ICMSCons")) {
    c.ICMSCons.vBCICMSSTCons = Moeda(L, "vBCICMSSTCons");
    c.ICMSCons.vICMSSTCons = Moeda(L, "vICMSSTCons");
    c.ICMSCons.UFcons = Texto(L, "UFCons");
  }
}

// Each tax group is optional and tested by itself, so an item with ISSQN and no ICMS leaves the
// ICMS part at its initial values.
void TNFeR::LerImposto(TImposto& imp) {
  foundation::TLeitorIndexado& L = *cursor_;
  imp.vTotTrib = Moeda(L, "vTotTrib");
  if (Grupo(3, "ICMS")) LerICMS(imp.ICMS);
  if (Grupo(3, "ICMSUFDest")) {
    TICMSUFDest& u = imp.ICMSUFDest;
    u.vBCUFDest = Moeda(L, "vBCUFDest");
    u.vBCFCPUFDest = Moeda(L, "vBCFCPUFDest");
    u.pFCPUFDest = Moeda(L, "pFCPUFDest");
    u.pICMSUFDest = Moeda(L, "pICMSUFDest");
    u.pICMSInter = Moeda(L, "pICMSInter");
    u.pICMSInterPart = Moeda(L, "pICMSInterPart");
    u.vFCPUFDest = Moeda(L, "vFCPUFDest");
    u.vICMSUFDest = Moeda(L, "vICMSUFDest");
    u.vICMSUFRemet = Moeda(L, "vICMSUFRemet");
  }
  if (Grupo(3, "IPI")) LerIPI(imp.IPI);
  if (Grupo(3, "II")) {
    imp.II.vBc = Moeda(L, "vBC");
    imp.II.vDespAdu = Moeda(L, "vDespAdu");
    imp.II.vII = Moeda(L, "vII");
    imp.II.vIOF = Moeda(L, "vIOF");
  }
  // Called without a Grupo test because PIS, PISST, COFINS and COFINSST are sibling groups that
  // the method looks for itself.
  LerPISCOFINS(imp);
  if (Grupo(3, "ISSQN")) LerISSQN(imp.ISSQN);
}

// One flat read serves the various tax situations, with no choice made by CST. A field that the
// document's form lacks reads as 0 or empty, so a zero in the model may mean absent. CST and CSOSN
// are both read, whichever of the two the document carries.
void TNFeR::LerICMS(TICMS& icms) {
  foundation::TLeitorIndexado& L = *cursor_;
  icms.orig = Codigo(L, "orig", foundation::StrToOrigemMercadoria);
  icms.CST = Codigo(L, "CST", foundation::StrToCSTIcms);
  icms.CSOSN = CodigoDeInteiro(L, "CSOSN", foundation::StrToCSOSNIcms);
  icms.modBC = Codigo(L, "modBC", foundation::StrToDeterminacaoBaseIcms);
  icms.pRedBC = Moeda(L, "pRedBC");
  icms.vBC = Moeda(L, "vBC");
  icms.pICMS = Moeda(L, "pICMS");
  icms.vICMSOp = Moeda(L, "vICMSOp");
  icms.pDif = Moeda(L, "pDif");
  icms.vICMSDif = Moeda(L, "vICMSDif");
  icms.vICMS = Moeda(L, "vICMS");
  icms.vBCFCP = Moeda(L, "vBCFCP");
  icms.pFCP = Moeda(L, "pFCP");
  icms.vFCP = Moeda(L, "vFCP");
  icms.modBCST = Codigo(L, "modBCST", foundation::StrToDeterminacaoBaseIcmsST);
  icms.pMVAST = Moeda(L, "pMVAST");
  icms.pRedBCST = Moeda(L, "pRedBCST");
  icms.vBCST = Moeda(L, "vBCST");
  icms.pICMSST = Moeda(L, "pICMSST");
  icms.vICMSST = Moeda(L, "vICMSST");
  icms.vBCFCPST = Moeda(L, "vBCFCPST");
  icms.pFCPST = Moeda(L, "pFCPST");
  icms.vFCPST = Moeda(L, "vFCPST");
  icms.UFST = Texto(L, "UFST");
  icms.pBCOp = Moeda(L, "pBCOp");
  icms.vBCSTRet = Moeda(L, "vBCSTRet");
  icms.vICMSSTRet = Moeda(L, "vICMSSTRet");
  icms.vICMSDeson = Moeda(L, "vICMSDeson");
  icms.vBCFCPSTRet = Moeda(L, "vBCFCPSTRet");
  icms.pFCPSTRet = Moeda(L, "pFCPSTRet");
  icms.vFCPSTRet = Moeda(L, "vFCPSTRet");
  icms.pST = Moeda(L, "pST");
  icms.motDesICMS = Codigo(L, "motDesICMS", foundation::StrToMotivoDesoneracaoICMS);
  icms.pCredSN = Moeda(L, "pCredSN");
  icms.vCredICMSSN = Moeda(L, "vCredICMSSN");
  icms.vBCSTDest = Moeda(L, "vBCSTDest");
  icms.vICMSSTDest = Moeda(L, "vICMSSTDest");
  icms.pRedBCEfet = Moeda(L, "pRedBCEfet");
  icms.vBCEfet = Moeda(L, "vBCEfet");
  icms.pICMSEfet = Moeda(L, "pICMSEfet");
  icms.vICMSEfet = Moeda(L, "vICMSEfet");
  icms.vICMSSubstituto = Moeda(L, "vICMSSubstituto");

  // The sharing and the withheld-for-another-state forms carry the CSTs of
  // their parents: the sub-group tells them apart.
  if (Grupo(4, "ICMSPart")) {
    // Needs the CST read above. In ICMSPart a 10 becomes cstPart10 and a 90 becomes cstPart90; in
    // ICMSST a 41 becomes cstRep41 and a 60 becomes cstRep60; other values stay as read. ICMSST is
    // looked for only when ICMSPart is absent.
    if (icms.CST == foundation::cst10) icms.CST = foundation::cstPart10;
    else if (icms.CST == foundation::cst90) icms.CST = foundation::cstPart90;
  } else if (Grupo(4, "ICMSST")) {
    if (icms.CST == foundation::cst41) icms.CST = foundation::cstRep41;
    else if (icms.CST == foundation::cst60) icms.CST = foundation::cstRep60;
  }
}

// The CST is settled in steps: a default from the operation type, then the value of a sub-group,
// if one is found. An exit without a sub-group keeps 03; an exit whose IPITrib says 50 ends with
// 50.
void TNFeR::LerIPI(TIPI& ipi) {
  foundation::TLeitorIndexado& L = *cursor_;
  ipi.clEnq = Texto(L, "clEnq");
  ipi.CNPJProd = Texto(L, "CNPJProd");
  ipi.cSelo = Texto(L, "cSelo");
  ipi.qSelo = Inteiro(L, "qSelo");
  ipi.cEnq = Texto(L, "cEnq");
  // Without a sub-group the situation follows the operation: outside the
  // tax (entry 53, exit 03).
  if (NFe().Ide.tpNF == tnEntrada) ipi.CST = foundation::ipi53;
  else if (NFe().Ide.tpNF == tnSaida) ipi.CST = foundation::ipi03;
  // Asked for at level 3, the level of IPI itself, so the fields of IPI have to be read before
  // this point.
  if (Grupo(3, "IPITrib")) {
    ipi.CST = Codigo(L, "CST", foundation::StrToCstIpi);
    ipi.vBC = Moeda(L, "vBC");
    ipi.qUnid = Moeda(L, "qUnid");
    ipi.vUnid = Moeda(L, "vUnid");
    ipi.pIPI = Moeda(L, "pIPI");
    ipi.vIPI = Moeda(L, "vIPI");
  }
  // IPINT brings a situation code and no amounts. It is read last, so its code would win if both
  // sub-groups were present.
  if (Grupo(3, "IPINT")) ipi.CST = Codigo(L, "CST", foundation::StrToCstIpi);
}

// The four groups use the same tags, such as vBC and qBCProd, so each block depends on its Grupo
// call to read the right one. Percentage and per-quantity fields are both read; those the document
// lacks become 0.
void TNFeR::LerPISCOFINS(TImposto& imp) {
  foundation::TLeitorIndexado& L = *cursor_;
  if (Grupo(3, "PIS")) {
    imp.PIS.CST = Codigo(L, "CST", foundation::StrToCstPis);
    imp.PIS.vBC = Moeda(L, "vBC");
    imp.PIS.pPIS = Moeda(L, "pPIS");
    imp.PIS.vPIS = Moeda(L, "vPIS");
    imp.PIS.qBCProd = Moeda(L, "qBCProd");
    imp.PIS.vAliqProd = Moeda(L, "vAliqProd");
  }
  if (Grupo(3, "PISST")) {
    imp.PISST.vBc = Moeda(L, "vBC");
    imp.PISST.pPis = Moeda(L, "pPIS");
    imp.PISST.qBCProd = Moeda(L, "qBCProd");
    imp.PISST.vAliqProd = Moeda(L, "vAliqProd");
    imp.PISST.vPIS = Moeda(L, "vPIS");
  }
  if (Grupo(3, "COFINS")) {
    imp.COFINS.CST = Codigo(L, "CST", foundation::StrToCstCofins);
    imp.COFINS.vBC = Moeda(L, "vBC");
    imp.COFINS.pCOFINS = Moeda(L, "pCOFINS");
    imp.COFINS.qBCProd = Moeda(L, "qBCProd");
    imp.COFINS.vAliqProd = Moeda(L, "vAliqProd");
    imp.COFINS.vCOFINS = Moeda(L, "vCOFINS");
  }
  if (Grupo(3, "COFINSST")) {
    imp.COFINSST.vBC = Moeda(L, "vBC");
    imp.COFINSST.pCOFINS = Moeda(L, "pCOFINS");
    imp.COFINSST.qBCProd = Moeda(L, "qBCProd");
    imp.COFINSST.vAliqProd = Moeda(L, "vAliqProd");
    imp.COFINSST.vCOFINS = Moeda(L, "vCOFINS");
  }
}

// Expects ISSQN to be selected by LerImposto. cMunFG, cMun and cPais are numbers, so an absent
// code shows as 0, while an absent cListServ or cServico is an empty text.
void TNFeR::LerISSQN(TISSQN& s) {
  foundation::TLeitorIndexado& L = *cursor_;
  s.vBC = Moeda(L, "vBC");
  s.vAliq = Moeda(L, "vAliq");
  s.vISSQN = Moeda(L, "vISSQN");
  s.cMunFG = Inteiro(L, "cMunFG");
  s.cListServ = Texto(L, "cListServ");
  s.cSitTrib = Codigo(L, "cSitTrib", foundation::StrToISSQNcSitTrib);
  s.vDeducao = Moeda(L, "vDeducao");
  s.vOutro = Moeda(L, "vOutro");
  s.vDescIncond = Moeda(L, "vDescIncond");
  s.vDescCond = Moeda(L, "vDescCond");
  s.vISSRet = Moeda(L, "vISSRet");
  s.indISS = Codigo(L, "indISS", foundation::StrToindISS);
  s.cServico = Texto(L, "cServico");
  s.cMun = Inteiro(L, "cMun");
  s.cPais = Inteiro(L, "cPais");
  s.nProcesso = Texto(L, "nProcesso");
  s.indIncentivo = Codigo(L, "indIncentivo", foundation::StrToindIncentivo);
}

}  // namespace nfe
