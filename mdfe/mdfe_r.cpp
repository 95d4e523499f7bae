/*
 * Fills a TMDFe from manifest XML by cutting the text into nested groups and reading fields from
 * the current one. Grupo extracts a group at a numbered level, and the field readers then look
 * inside that group, so a group's own fields are read before its nested groups. LerDocumento
 * checks the Id and version first, then runs one reader per part of the layout, with Desde300()
 * switching the parts that differ between layouts. Nothing here empties the document: lists grow
 * by Add and an absent group leaves its fields as they were, so the target should be fresh.
 */
#include "mdfe/mdfe_r.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/codes/codes.h"
#include "foundation/leitor_campos.h"
#include "foundation/leitura_documento.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

using namespace foundation::leitura;

namespace {

using foundation::TLeitor;

// A whole number converted from the text as it stands: an empty text or no
// number is the runtime's conversion error.
int Numero(TLeitor& L, std::string_view tag) { return rtl::StrToInt(rtl::Trim(Texto(L, tag))); }

// Used to refuse an Id that holds a prefix but no number at all, such as a bare "MDFe".
bool TemDigito(std::string_view s) {
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// The group text without its owner group (<prop>…</prop>), so the vehicle's
// own fields are never taken from the owner's.
std::string SemProprietario(const std::string& grupo) {
  const size_t inicio = grupo.find("<prop>");
  if (inicio == std::string::npos) return grupo;
  const size_t fim = grupo.find("</prop>", inicio);
  // An owner group that never closes takes the rest of the text with it, so its fields still
  // cannot pass for the vehicle's.
  if (fim == std::string::npos) return grupo.substr(0, inicio);
  // 7 is the length of the closing tag. What stands before and after the owner is joined, so a
  // vehicle UF placed after the owner group is still found.
  return grupo.substr(0, inicio) + grupo.substr(fim + 7);
}

}  // namespace

// The reader keeps a pointer to the document and does not own it, so the TMDFe must outlive the
// reader; the TLeitor is its own.
TMDFeR::TMDFeR(TMDFe& MDFe) : mdfe_(&MDFe), leitor_(std::make_unique<foundation::TLeitor>()) {}

TMDFeR::~TMDFeR() = default;

// Tests and selects at once: a true result also means that the group is now the current one for
// the field readers. Item counts from 1, so loops over repeated groups start at 1 and end at the
// first item that comes back empty.
bool TMDFeR::Grupo(int Nivel, std::string_view Tag, int Item) {
  return !Leitor().ExtrairGrupo(Nivel, Tag, "", Item).empty();
}

bool TMDFeR::LerXML() {
  // LerDocumento is passed as a callback, so LerSomenteElementos has the reader before any field
  // is read; calling LerDocumento directly would skip that step.
  return foundation::LerSomenteElementos(Leitor(), [this] { return LerDocumento(); });
}

bool TMDFeR::LerDocumento() {
  TLeitor& L = Leitor();
  TMDFe& m = MDFe();
  // The whole text is the starting group, from which the attributes of infMDFe are read.
  L.Grupo = L.Arquivo;

  m.infMDFe.Id = L.LerAtributo("Id=", "infMDFe").AsString();
  if (!TemDigito(m.infMDFe.Id)) throw rtl::Exception("Não encontrei o atributo: Id");
  double versao = 0;
  const std::string textoVersao = L.LerAtributo("versao=", "infMDFe").AsString();
  // The decimal separator is fixed as a point, so "3.00" gives 3 whatever the regional settings.
  // The finite test refuses texts that convert to infinity or to no number, which would upset
  // later version comparisons.
  if (textoVersao.empty() || !rtl::TryStrToFloat(textoVersao, versao, '.') || !std::isfinite(versao))
    throw rtl::Exception("Não encontrei o atributo: versao");
  m.infMDFe.versao = versao;
  // The version is settled before the groups are read, because their readers choose fields by
  // layout.
  Versao = versao;

  LerIde();
  LerEmit();
  LerInfModal();
  LerInfDoc();
  if (Desde300()) LerSeg();
  LerTotais();
  LerAssinatura();
  LerProtMDFe();
  return true;
}

void TMDFeR::LerIde() {
  if (!Grupo(1, "ide")) return;
  TLeitor& L = Leitor();
  Tide& ide = MDFe().Ide;
  ide.cUF = Inteiro(L, "cUF");
  ide.tpAmb = Codigo(L, "tpAmb", foundation::StrToTipoAmbiente);
  ide.tpEmit = Codigo(L, "tpEmit", StrToTpEmitenteMDFe);
  if (Desde300()) ide.tpTransp = Codigo(L, "tpTransp", StrToTransportadorMDFe);
  ide.modelo = Texto(L, "mod");
  ide.serie = Inteiro(L, "serie");
  ide.nMDF = Inteiro(L, "nMDF");
  // Unlike its neighbours this goes through Numero, so an ide group without a usable cMDF stops
  // the reading with a conversion error.
  ide.cMDF = Numero(L, "cMDF");
  ide.cDV = Inteiro(L, "cDV");
  ide.modal = Codigo(L, "modal", StrToModalMDFe);
  ide.dhEmi = DataHora(L, "dhEmi");
  ide.tpEmis = Codigo(L, "tpEmis", foundation::StrToTipoEmissao);
  ide.procEmi = Codigo(L, "procEmi", foundation::StrToProcessoEmissao);
  ide.verProc = Texto(L, "verProc");
  ide.UFIni = Texto(L, "UFIni");
  ide.UFFim = Texto(L, "UFFim");
  ide.dhIniViagem = DataHora(L, "dhIniViagem");
  // Anything but "1", including a missing element, counts as no.
  if (Desde300()) ide.indCanalVerde = Texto(L, "indCanalVerde") == "1" ? foundation::tiSim : foundation::tiNao;
  // From here on the current group is a nested one, so a new plain field of ide must be read above
  // this loop.
  for (int i = 1; Grupo(2, "infMunCarrega", i); ++i) {
    auto& item = ide.infMunCarrega.Add();
    item.cMunCarrega = Inteiro(L, "cMunCarrega");
    item.xMunCarrega = Texto(L, "xMunCarrega");
  }
  for (int i = 1; Grupo(2, "infPercurso", i); ++i) ide.infPercurso.Add().UFPer = Texto(L, "UFPer");
}

void TMDFeR::LerEmit() {
  if (!Grupo(1, "emit")) return;
  TLeitor& L = Leitor();
  Temit& e = MDFe().emit;
  e.CNPJCPF = L.LerCampoCNPJCPF();
  e.IE = Texto(L, "IE");
  e.xNome = Texto(L, "xNome");
  e.xFant = Texto(L, "xFant");
  // The address has its own group. The company's fields are taken before this call moves the
  // reader into it.
  if (!Grupo(2, "enderEmit")) return;
  TenderEmit& end = e.enderEmit;
  end.xLgr = Texto(L, "xLgr");
  end.nro = Texto(L, "nro");
  end.xCpl = Texto(L, "xCpl");
  end.xBairro = Texto(L, "xBairro");
  end.cMun = Inteiro(L, "cMun");
  end.xMun = Texto(L, "xMun");
  end.CEP = Inteiro(L, "CEP");
  end.UF = Texto(L, "UF");
  end.fone = Texto(L, "fone");
  end.email = Texto(L, "email");
}

void TMDFeR::LerInfModal() {
  // The modes are found by the groups present, not by ide.modal, so a disagreement between the two
  // goes unnoticed here.
  if (!Grupo(1, "infModal")) return;
  if (Grupo(2, "rodo")) LerRodo();
  if (Grupo(2, "aereo")) LerAereo();
  if (Grupo(2, "aquav")) LerAquav();
  if (Grupo(2, "ferrov")) LerFerrov();
}

void TMDFeR::LerRodo() {
  TLeitor& L = Leitor();
  Trodo& r = MDFe().rodo;
  const std::string& grupo = L.Niveis[2];
  // The carrier's RNTRC is accepted only if it stands before the first owner group. With RNTRC at
  // 6 and the owner at 300 it is read; if the sole RNTRC is the owner's, at 320, the field stays
  // empty. A missing owner gives npos, which lets any position pass, and a missing RNTRC is npos
  // itself and fails the test.
  const size_t rntrc = grupo.find("<RNTRC>");
  r.RNTRC = rntrc < grupo.find("<prop>") ? Texto(L, "RNTRC") : std::string();
  r.CIOT = Texto(L, "CIOT");
  r.codAgPorto = Texto(L, "codAgPorto");
  if (Desde300() && Grupo(3, "infANTT")) {
    TinfANTT& a = r.infANTT;
    a.RNTRC = Texto(L, "RNTRC");
    // Inside infANTT the lists are one level deeper than groups placed directly in rodo, hence 4
    // here and 5 for disp.
    for (int i = 1; Grupo(4, "infCIOT", i); ++i) {
      auto& item = a.infCIOT.Add();
      item.CIOT = Texto(L, "CIOT");
      item.CNPJCPF = L.LerCampoCNPJCPF();
    }
    if (Grupo(4, "valePed")) {
      for (int i = 1; Grupo(5, "disp", i); ++i) {
        auto& d = a.valePed.disp.Add();
        d.CNPJForn = Texto(L, "CNPJForn");
        d.CNPJPg = Texto(L, "CNPJPg");
        // A payer identified by CPF is kept in the same field, which may therefore hold either
        // kind of number.
        if (d.CNPJPg.empty()) d.CNPJPg = Texto(L, "CPFPg");
        d.nCompra = Texto(L, "nCompra");
        d.vValePed = Moeda(L, "vValePed");
      }
    }
    for (int i = 1; Grupo(4, "infContratante", i); ++i) a.infContratante.Add().CNPJCPF = L.LerCampoCNPJCPF();
  }
  LerVeicTracao();
  LerVeicReboque();
  // Before layout 3.00 the toll group sits directly in rodo, so it is sought at level 3 with its
  // items at level 4.
  if (!Desde300() && Grupo(3, "valePed")) {
    for (int i = 1; Grupo(4, "disp", i); ++i) {
      auto& d = r.valePed.disp.Add();
      d.CNPJForn = Texto(L, "CNPJForn");
      d.CNPJPg = Texto(L, "CNPJPg");
      d.nCompra = Texto(L, "nCompra");
    }
  }
  // The road seals are kept: a manifest read and written again carries them.
  for (int i = 1; Grupo(3, "lacRodo", i); ++i) r.lacRodo.Add().nLacre = Texto(L, "nLacre");
}

namespace {

// The fields that the traction vehicle and the trailers share.
template <class Veiculo>
void LerVeiculo(TLeitor& L, Veiculo& v) {
  // Reads from the current group, which the caller must first have set to the vehicle without its
  // owner.
  v.cInt = Texto(L, "cInt");
  v.placa = Texto(L, "placa");
  v.RENAVAM = Texto(L, "RENAVAM");
  v.tara = Inteiro(L, "tara");
  v.capKG = Inteiro(L, "capKG");
  v.capM3 = Inteiro(L, "capM3");
  v.tpCar = Codigo(L, "tpCar", foundation::StrToTipoCarroceria);
  v.UF = Texto(L, "UF");
}

void LerProp(TLeitor& L, Tprop& p) {
  // Several tags here are also used by the vehicle, so the owner group has to be current before
  // this runs.
  p.CNPJCPF = L.LerCampoCNPJCPF();
  p.RNTRC = Texto(L, "RNTRC");
  p.xNome = Texto(L, "xNome");
  p.IE = Texto(L, "IE");
  p.UF = Texto(L, "UF");
  p.tpProp = Codigo(L, "tpProp", foundation::StrToTipoProp);
}

}  // namespace

// The vehicle's state is its own UF element, whatever the owner group before it holds.
void TMDFeR::LerVeicTracao() {
  TLeitor& L = Leitor();
  // Two names are accepted for the same group; the second is tried only when the first is absent.
  if (!Grupo(3, "veicTracao") && !Grupo(3, "veicPrincipal")) return;
  TveicTracao& v = MDFe().rodo.veicTracao;
  // Only the current group is stripped. The full vehicle text stays in Niveis[3], which is why the
  // owner can still be extracted at level 4 below.
  L.Grupo = SemProprietario(L.Niveis[3]);
  LerVeiculo(L, v);
  // Read before the owner and the drivers, because extracting them moves the reader away from the
  // vehicle.
  v.tpRod = Codigo(L, "tpRod", foundation::StrToTipoRodado);
  if (Grupo(4, "prop")) LerProp(L, v.prop);
  for (int i = 1; Grupo(4, "condutor", i); ++i) {
    auto& d = v.condutor.Add();
    d.xNome = Texto(L, "xNome");
    d.CPF = Texto(L, "CPF");
  }
}

void TMDFeR::LerVeicReboque() {
  TLeitor& L = Leitor();
  for (int i = 1; Grupo(3, "veicReboque", i); ++i) {
    auto& v = MDFe().rodo.veicReboque.Add();
    L.Grupo = SemProprietario(L.Niveis[3]);
    LerVeiculo(L, v);
    if (Grupo(4, "prop")) LerProp(L, v.prop);
  }
}

void TMDFeR::LerAereo() {
  // Selects no group itself: it depends on LerInfModal having just made the aereo group current.
  TLeitor& L = Leitor();
  Taereo& a = MDFe().aereo;
  a.nac = Inteiro(L, "nac");
  a.matr = Inteiro(L, "matr");
  a.nVoo = Texto(L, "nVoo");
  a.cAerEmb = Texto(L, "cAerEmb");
  a.cAerDes = Texto(L, "cAerDes");
  a.dVoo = Data(L, "dVoo");
}

void TMDFeR::LerAquav() {
  TLeitor& L = Leitor();
  Taquav& a = MDFe().aquav;
  a.CNPJAgeNav = Texto(L, "CNPJAgeNav");
  a.irin = Texto(L, "irin");
  a.tpEmb = Texto(L, "tpEmb");
  a.cEmbar = Texto(L, "cEmbar");
  a.xEmbar = Texto(L, "xEmbar");
  // The element is called nViag although the field is nViagem.
  a.nViagem = Texto(L, "nViag");
  a.cPrtEmb = Texto(L, "cPrtEmb");
  a.cPrtDest = Texto(L, "cPrtDest");
  a.prtTrans = Texto(L, "prtTrans");
  a.tpNav = Codigo(L, "tpNav", foundation::StrToTipoNavegacao);
  for (int i = 1; Grupo(3, "infTermCarreg", i); ++i) {
    auto& t = a.infTermCarreg.Add();
    t.cTermCarreg = Texto(L, "cTermCarreg");
    t.xTermCarreg = Texto(L, "xTermCarreg");
  }
  for (int i = 1; Grupo(3, "infTermDescarreg", i); ++i) {
    auto& t = a.infTermDescarreg.Add();
    t.cTermDescarreg = Texto(L, "cTermDescarreg");
    t.xTermDescarreg = Texto(L, "xTermDescarreg");
  }
  for (int i = 1; Grupo(3, "infEmbComb", i); ++i) {
    auto& e = a.infEmbComb.Add();
    e.cEmbComb = Texto(L, "cEmbComb");
    e.xBalsa = Texto(L, "xBalsa");
  }
  for (int i = 1; Grupo(3, "infUnidCargaVazia", i); ++i) {
    auto& u = a.infUnidCargaVazia.Add();
    u.idUnidCargaVazia = Texto(L, "idUnidCargaVazia");
    u.tpUnidCargaVazia = Codigo(L, "tpUnidCargaVazia", foundation::StrToUnidCarga);
  }
  for (int i = 1; Grupo(3, "infUnidTranspVazia", i); ++i) {
    auto& u = a.infUnidTranspVazia.Add();
    u.idUnidTranspVazia = Texto(L, "idUnidTranspVazia");
    u.tpUnidTranspVazia = Codigo(L, "tpUnidTranspVazia", foundation::StrToUnidTransp);
  }
}

void TMDFeR::LerFerrov() {
  TLeitor& L = Leitor();
  Tferrov& f = MDFe().ferrov;
  // The train and its wagons are sibling groups at level 3, so wagons are read even when the train
  // group is missing.
  if (Grupo(3, "trem")) {
    f.xPref = Texto(L, "xPref");
    f.dhTrem = DataHora(L, "dhTrem");
    f.xOri = Texto(L, "xOri");
    f.xDest = Texto(L, "xDest");
    f.qVag = Inteiro(L, "qVag");
  }
  for (int i = 1; Grupo(3, "vag", i); ++i) {
    auto& v = f.vag.Add();
    v.pesoBC = Moeda(L, "pesoBC");
    v.pesoR = Moeda(L, "pesoR");
    v.tpVag = Texto(L, "tpVag");
    v.serie = Texto(L, "serie");
    v.nVag = Inteiro(L, "nVag");
    v.nSeq = Inteiro(L, "nSeq");
    v.TU = Moeda(L, "TU");
  }
}

void TMDFeR::LerInfDoc() {
  TLeitor& L = Leitor();
  if (!Grupo(1, "infDoc")) return;
  // Levels follow the nesting: municipality 2, document 3, transport unit 4, cargo unit 5 and its
  // seals 6. Extracting the next document at level 3 starts again from the municipality, whatever
  // deeper groups were visited for the previous one.
  for (int i = 1; Grupo(2, "infMunDescarga", i); ++i) {
    auto& mun = MDFe().infDoc.infMunDescarga.Add();
    mun.cMunDescarga = Inteiro(L, "cMunDescarga");
    mun.xMunDescarga = Texto(L, "xMunDescarga");
    for (int k = 1; Grupo(3, "infCTe", k); ++k) {
      auto& d = mun.infCTe.Add();
      d.chCTe = Texto(L, "chCTe");
      d.SegCodBarra = Texto(L, "SegCodBarra");
      if (Desde300()) d.indReentrega = Texto(L, "indReentrega");
      // The document's own fields come first, since LerUnidades leaves a deeper group current.
      LerUnidades(4, d.infUnidTransp);
      if (Desde300()) {
        LerPeri(4, d.peri);
        if (Grupo(4, "infEntregaParcial")) {
          d.infEntregaParcial.qtdTotal = Moeda(L, "qtdTotal");
          d.infEntregaParcial.qtdParcial = Moeda(L, "qtdParcial");
        }
      }
    }
    for (int k = 1; Grupo(3, "infCT", k); ++k) {
      auto& d = mun.infCT.Add();
      d.nCT = Texto(L, "nCT");
      d.serie = Inteiro(L, "serie");
      d.subser = Inteiro(L, "subser");
      d.dEmi = Data(L, "dEmi");
      d.vCarga = Moeda(L, "vCarga");
      LerUnidades(4, d.infUnidTransp);
    }
    for (int k = 1; Grupo(3, "infNFe", k); ++k) {
      auto& d = mun.infNFe.Add();
      d.chNFe = Texto(L, "chNFe");
      d.SegCodBarra = Texto(L, "SegCodBarra");
      if (Desde300()) d.indReentrega = Texto(L, "indReentrega");
      LerUnidades(4, d.infUnidTransp);
      if (Desde300()) LerPeri(4, d.peri);
    }
    for (int k = 1; Grupo(3, "infNF", k); ++k) {
      auto& d = mun.infNF.Add();
      d.CNPJ = Texto(L, "CNPJ");
      d.UF = Texto(L, "UF");
      // Numero makes the number mandatory: an infNF without it raises a conversion error.
      d.nNF = Numero(L, "nNF");
      d.serie = Inteiro(L, "serie");
      d.dEmi = Data(L, "dEmi");
      d.vNF = Moeda(L, "vNF");
      d.PIN = Inteiro(L, "PIN");
      LerUnidades(4, d.infUnidTransp);
    }
    for (int k = 1; Grupo(3, "infMDFeTransp", k); ++k) {
      auto& d = mun.infMDFeTransp.Add();
      d.chMDFe = Texto(L, "chMDFe");
      if (Desde300()) d.indReentrega = Texto(L, "indReentrega");
      LerUnidades(4, d.infUnidTransp);
      if (Desde300()) LerPeri(4, d.peri);
    }
  }
}

// The unit's own quantity is the last qtdRat after its last cargo unit.
void TMDFeR::LerUnidades(int Nivel, TinfUnidTranspCollection& lista) {
  TLeitor& L = Leitor();
  // Nivel is the level of the unit itself; its seals and cargo units lie one below, and the cargo
  // units' seals two below.
  for (int i = 1; Grupo(Nivel, "infUnidTransp", i); ++i) {
    auto& u = lista.Add();
    u.tpUnidTransp = Codigo(L, "tpUnidTransp", foundation::StrToUnidTransp);
    u.idUnidTransp = Texto(L, "idUnidTransp");
    const std::string grupo = L.Niveis[Nivel];
    const size_t fimCarga = grupo.rfind("</infUnidCarga>");
    const size_t abre = grupo.rfind("<qtdRat>");
    const size_t fecha = grupo.rfind("</qtdRat>");
    // A unit holding cargo units with 10 and 20 but no quantity of its own has its last qtdRat
    // closing before the last cargo unit does, so 20 is not mistaken for the unit's. The opening
    // tag has 8 characters: with it at 100 and the end tag at 113, five characters are cut from
    // 108, enough for "12.50".
    if (fecha != std::string::npos && abre != std::string::npos && abre < fecha &&
        (fimCarga == std::string::npos || fecha > fimCarga))
      u.qtdRat = MoedaDoTexto(rtl::Trim(grupo.substr(abre + 8, fecha - abre - 8)), "qtdRat");
    for (int k = 1; Grupo(Nivel + 1, "lacUnidTransp", k); ++k)
      u.lacUnidTransp.Add().nLacre = Texto(L, "nLacre");
    for (int k = 1; Grupo(Nivel + 1, "infUnidCarga", k); ++k) {
      auto& carga = u.infUnidCarga.Add();
      carga.tpUnidCarga = Codigo(L, "tpUnidCarga", foundation::StrToUnidCarga);
      carga.idUnidCarga = Texto(L, "idUnidCarga");
      // Here the cargo unit is the current group, so a plain read gives its own quantity.
      carga.qtdRat = Moeda(L, "qtdRat");
      for (int j = 1; Grupo(Nivel + 2, "lacUnidCarga", j); ++j)
        carga.lacUnidCarga.Add().nLacre = Texto(L, "nLacre");
    }
  }
}

void TMDFeR::LerPeri(int Nivel, TPeriCollection& lista) {
  TLeitor& L = Leitor();
  for (int i = 1; Grupo(Nivel, "peri", i); ++i) {
    auto& p = lista.Add();
    p.nONU = Texto(L, "nONU");
    p.xNomeAE = Texto(L, "xNomeAE");
    p.xClaRisco = Texto(L, "xClaRisco");
    p.grEmb = Texto(L, "grEmb");
    // The quantities are kept as text, not converted, so they stay as written in the XML.
    p.qTotProd = Texto(L, "qTotProd");
    p.qVolTipo = Texto(L, "qVolTipo");
  }
}

void TMDFeR::LerSeg() {
  TLeitor& L = Leitor();
  for (int i = 1; Grupo(1, "seg", i); ++i) {
    auto& s = MDFe().seg.Add();
    s.nApol = Texto(L, "nApol");
    // nAver is both the repeated group and the field: the extracted text keeps its own tags, so
    // Texto can find the value within it.
    for (int k = 1; Grupo(2, "nAver", k); ++k) s.aver.Add().nAver = Texto(L, "nAver");
    // The responsible party and the insurer may both carry a CNPJ; reading each inside its own
    // group keeps them apart.
    if (Grupo(2, "infResp")) {
      s.respSeg = Codigo(L, "respSeg", StrToRspSegMDFe);
      s.CNPJCPF = L.LerCampoCNPJCPF();
    }
    if (Grupo(2, "infSeg")) {
      s.xSeg = Texto(L, "xSeg");
      s.CNPJ = Texto(L, "CNPJ");
    }
  }
}

void TMDFeR::LerTotais() {
  TLeitor& L = Leitor();
  TMDFe& m = MDFe();
  if (Grupo(1, "tot")) {
    m.tot.qCTe = Inteiro(L, "qCTe");
    m.tot.qCT = Inteiro(L, "qCT");
    m.tot.qNFe = Inteiro(L, "qNFe");
    m.tot.qNF = Inteiro(L, "qNF");
    m.tot.qMDFe = Inteiro(L, "qMDFe");
    m.tot.vCarga = Moeda(L, "vCarga");
    m.tot.cUnid = Codigo(L, "cUnid", foundation::StrToUnidMed);
    m.tot.qCarga = Moeda(L, "qCarga");
  }
  // These are repeated groups at level 1, beside the totals and not within them, so they are read
  // even when tot is absent.
  for (int i = 1; Grupo(1, "lacres", i); ++i) m.lacres.Add().nLacre = Texto(L, "nLacre");
  for (int i = 1; Grupo(1, "autXML", i); ++i) m.autXML.Add().CNPJCPF = L.LerCampoCNPJCPF();
  if (Grupo(1, "infAdic")) {
    m.infAdic.infAdFisco = Texto(L, "infAdFisco");
    m.infAdic.infCpl = Texto(L, "infCpl");
  }
  if (Grupo(1, "infRespTec")) {
    m.infRespTec.CNPJ = Texto(L, "CNPJ");
    m.infRespTec.xContato = Texto(L, "xContato");
    m.infRespTec.email = Texto(L, "email");
    m.infRespTec.fone = Texto(L, "fone");
    m.infRespTec.idCSRT = Inteiro(L, "idCSRT");
    m.infRespTec.hashCSRT = Texto(L, "hashCSRT");
  }
  if (Grupo(1, "infMDFeSupl")) m.infMDFeSupl.qrCodMDFe = Texto(L, "qrCodMDFe");
}

void TMDFeR::LerAssinatura() { MDFe().signature.LerXML(Leitor()); }

void TMDFeR::LerProtMDFe() {
  // The protocol is present once the text is a processed manifest. Without it procMDFe is left
  // untouched, so a missing protocol raises nothing.
  if (!Grupo(1, "protMDFe")) return;
  TLeitor& L = Leitor();
  TProcMDFe& p = MDFe().procMDFe;
  p.tpAmb = Codigo(L, "tpAmb", foundation::StrToTipoAmbiente);
  p.verAplic = Texto(L, "verAplic");
  p.chMDFe = Texto(L, "chMDFe");
  p.dhRecbto = DataHora(L, "dhRecbto");
  p.nProt = Texto(L, "nProt");
  p.digVal = Texto(L, "digVal");
  p.cStat = Inteiro(L, "cStat");
  p.xMotivo = Texto(L, "xMotivo");
}

}  // namespace mdfe
