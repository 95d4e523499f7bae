#include "mdfe/mdfe_r.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/codes/codes.h"
#include "foundation/leitura_documento.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

using foundation::TLeitor;

// Typed reads of the current group.
struct TCampos {
  TLeitor& L;

  std::string Texto(std::string_view tag) const {
    const foundation::TValorCampo v = L.LerCampo(foundation::fcTexto, tag);
    const std::string* t = v.Texto();
    return t ? *t : std::string();
  }
  // The digits of the text as a whole number; 0 when absent or beyond the model's integer.
  int Inteiro(std::string_view tag) const {
    int64_t n = 0;
    if (!L.LerCampo(foundation::fcInteiro, tag).TryAsInt64(n)) return 0;
    return n > std::numeric_limits<int>::max() ? 0 : static_cast<int>(n);
  }
  // A whole number converted from the text as it stands: an empty text or no
  // number is the runtime's conversion error.
  int Numero(std::string_view tag) const { return rtl::StrToInt(rtl::Trim(Texto(tag))); }
  // A decimal taken exactly from its text, "." or "," as separator; 0 when it is no number.
  rtl::Currency Decimal(std::string_view tag) const { return DecimalDe(Texto(tag)); }
  static rtl::Currency DecimalDe(std::string texto) {
    std::replace(texto.begin(), texto.end(), ',', '.');
    rtl::Currency c;
    return rtl::Currency::TryParse(texto, c) ? c : rtl::Currency();
  }
  rtl::TDateTime Data(std::string_view tag) const {
    double v = 0;
    L.LerCampo(foundation::fcData, tag).TryAsFloat(v);
    return v;
  }
  rtl::TDateTime DataHora(std::string_view tag) const {
    double v = 0;
    L.LerCampo(foundation::fcDataHora, tag).TryAsFloat(v);
    return v;
  }
  template <class Conversao>
  auto Codigo(std::string_view tag, Conversao conversao) const {
    bool ok = false;
    return conversao(ok, Texto(tag));
  }
  std::string CNPJCPF() const { return L.LerCampoCNPJCPF(); }
};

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
  if (fim == std::string::npos) return grupo.substr(0, inicio);
  return grupo.substr(0, inicio) + grupo.substr(fim + 7);
}

}  // namespace

TMDFeR::TMDFeR(TMDFe& MDFe) : mdfe_(&MDFe), leitor_(std::make_unique<foundation::TLeitor>()) {}

TMDFeR::~TMDFeR() = default;

bool TMDFeR::Grupo(int Nivel, std::string_view Tag, int Item) {
  return !Leitor().ExtrairGrupo(Nivel, Tag, "", Item).empty();
}

void TMDFeR::Voltar(int Nivel) { Leitor().Grupo = Leitor().Niveis[Nivel]; }

bool TMDFeR::LerXML() {
  return foundation::LerSomenteElementos(Leitor(), [this] { return LerDocumento(); });
}

bool TMDFeR::LerDocumento() {
  TLeitor& L = Leitor();
  TMDFe& m = MDFe();
  L.Grupo = L.Arquivo;

  m.infMDFe.Id = L.LerAtributo("Id=", "infMDFe").AsString();
  if (!TemDigito(m.infMDFe.Id)) throw rtl::Exception("Não encontrei o atributo: Id");
  double versao = 0;
  const std::string textoVersao = L.LerAtributo("versao=", "infMDFe").AsString();
  if (textoVersao.empty() || !rtl::TryStrToFloat(textoVersao, versao, '.') || !std::isfinite(versao))
    throw rtl::Exception("Não encontrei o atributo: versao");
  m.infMDFe.versao = versao;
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
  const TCampos c{Leitor()};
  Tide& ide = MDFe().Ide;
  ide.cUF = c.Inteiro("cUF");
  ide.tpAmb = c.Codigo("tpAmb", foundation::StrToTipoAmbiente);
  ide.tpEmit = c.Codigo("tpEmit", StrToTpEmitenteMDFe);
  if (Desde300()) ide.tpTransp = c.Codigo("tpTransp", StrToTransportadorMDFe);
  ide.modelo = c.Texto("mod");
  ide.serie = c.Inteiro("serie");
  ide.nMDF = c.Inteiro("nMDF");
  ide.cMDF = c.Numero("cMDF");
  ide.cDV = c.Inteiro("cDV");
  ide.modal = c.Codigo("modal", StrToModalMDFe);
  ide.dhEmi = c.DataHora("dhEmi");
  ide.tpEmis = c.Codigo("tpEmis", foundation::StrToTipoEmissao);
  ide.procEmi = c.Codigo("procEmi", foundation::StrToProcessoEmissao);
  ide.verProc = c.Texto("verProc");
  ide.UFIni = c.Texto("UFIni");
  ide.UFFim = c.Texto("UFFim");
  ide.dhIniViagem = c.DataHora("dhIniViagem");
  if (Desde300()) ide.indCanalVerde = c.Texto("indCanalVerde") == "1" ? foundation::tiSim : foundation::tiNao;
  for (int i = 1; Grupo(2, "infMunCarrega", i); ++i) {
    auto& item = ide.infMunCarrega.Add();
    item.cMunCarrega = c.Inteiro("cMunCarrega");
    item.xMunCarrega = c.Texto("xMunCarrega");
  }
  for (int i = 1; Grupo(2, "infPercurso", i); ++i) ide.infPercurso.Add().UFPer = c.Texto("UFPer");
}

void TMDFeR::LerEmit() {
  if (!Grupo(1, "emit")) return;
  const TCampos c{Leitor()};
  Temit& e = MDFe().emit;
  e.CNPJCPF = c.CNPJCPF();
  e.IE = c.Texto("IE");
  e.xNome = c.Texto("xNome");
  e.xFant = c.Texto("xFant");
  if (!Grupo(2, "enderEmit")) return;
  TenderEmit& end = e.enderEmit;
  end.xLgr = c.Texto("xLgr");
  end.nro = c.Texto("nro");
  end.xCpl = c.Texto("xCpl");
  end.xBairro = c.Texto("xBairro");
  end.cMun = c.Inteiro("cMun");
  end.xMun = c.Texto("xMun");
  end.CEP = c.Inteiro("CEP");
  end.UF = c.Texto("UF");
  end.fone = c.Texto("fone");
  end.email = c.Texto("email");
}

void TMDFeR::LerInfModal() {
  if (!Grupo(1, "infModal")) return;
  if (Grupo(2, "rodo")) LerRodo();
  if (Grupo(2, "aereo")) LerAereo();
  if (Grupo(2, "aquav")) LerAquav();
  if (Grupo(2, "ferrov")) LerFerrov();
}

void TMDFeR::LerRodo() {
  TLeitor& L = Leitor();
  const TCampos c{L};
  Trodo& r = MDFe().rodo;
  const std::string& grupo = L.Niveis[2];
  const size_t rntrc = grupo.find("<RNTRC>");
  r.RNTRC = rntrc < grupo.find("<prop>") ? c.Texto("RNTRC") : std::string();
  r.CIOT = c.Texto("CIOT");
  r.codAgPorto = c.Texto("codAgPorto");
  if (Desde300() && Grupo(3, "infANTT")) {
    TinfANTT& a = r.infANTT;
    a.RNTRC = c.Texto("RNTRC");
    for (int i = 1; Grupo(4, "infCIOT", i); ++i) {
      auto& item = a.infCIOT.Add();
      item.CIOT = c.Texto("CIOT");
      item.CNPJCPF = c.CNPJCPF();
    }
    if (Grupo(4, "valePed")) {
      for (int i = 1; Grupo(5, "disp", i); ++i) {
        auto& d = a.valePed.disp.Add();
        d.CNPJForn = c.Texto("CNPJForn");
        d.CNPJPg = c.Texto("CNPJPg");
        if (d.CNPJPg.empty()) d.CNPJPg = c.Texto("CPFPg");
        d.nCompra = c.Texto("nCompra");
        d.vValePed = c.Decimal("vValePed");
      }
    }
    for (int i = 1; Grupo(4, "infContratante", i); ++i) a.infContratante.Add().CNPJCPF = c.CNPJCPF();
  }
  LerVeicTracao();
  LerVeicReboque();
  if (!Desde300() && Grupo(3, "valePed")) {
    for (int i = 1; Grupo(4, "disp", i); ++i) {
      auto& d = r.valePed.disp.Add();
      d.CNPJForn = c.Texto("CNPJForn");
      d.CNPJPg = c.Texto("CNPJPg");
      d.nCompra = c.Texto("nCompra");
    }
  }
  // The road seals are kept: a manifest read and written again carries them.
  for (int i = 1; Grupo(3, "lacRodo", i); ++i) r.lacRodo.Add().nLacre = c.Texto("nLacre");
}

namespace {

void LerProp(const TCampos& c, Tprop& p) {
  p.CNPJCPF = c.CNPJCPF();
  p.RNTRC = c.Texto("RNTRC");
  p.xNome = c.Texto("xNome");
  p.IE = c.Texto("IE");
  p.UF = c.Texto("UF");
  p.tpProp = c.Codigo("tpProp", foundation::StrToTipoProp);
}

}  // namespace

// The vehicle's state is its own UF element, whatever the owner group before it holds.
void TMDFeR::LerVeicTracao() {
  TLeitor& L = Leitor();
  const TCampos c{L};
  if (!Grupo(3, "veicTracao") && !Grupo(3, "veicPrincipal")) return;
  TveicTracao& v = MDFe().rodo.veicTracao;
  L.Grupo = SemProprietario(L.Niveis[3]);
  v.cInt = c.Texto("cInt");
  v.placa = c.Texto("placa");
  v.RENAVAM = c.Texto("RENAVAM");
  v.tara = c.Inteiro("tara");
  v.capKG = c.Inteiro("capKG");
  v.capM3 = c.Inteiro("capM3");
  v.tpRod = c.Codigo("tpRod", foundation::StrToTipoRodado);
  v.tpCar = c.Codigo("tpCar", foundation::StrToTipoCarroceria);
  v.UF = c.Texto("UF");
  if (Grupo(4, "prop")) LerProp(c, v.prop);
  for (int i = 1; Grupo(4, "condutor", i); ++i) {
    auto& d = v.condutor.Add();
    d.xNome = c.Texto("xNome");
    d.CPF = c.Texto("CPF");
  }
}

void TMDFeR::LerVeicReboque() {
  TLeitor& L = Leitor();
  const TCampos c{L};
  for (int i = 1; Grupo(3, "veicReboque", i); ++i) {
    auto& v = MDFe().rodo.veicReboque.Add();
    L.Grupo = SemProprietario(L.Niveis[3]);
    v.cInt = c.Texto("cInt");
    v.placa = c.Texto("placa");
    v.RENAVAM = c.Texto("RENAVAM");
    v.tara = c.Inteiro("tara");
    v.capKG = c.Inteiro("capKG");
    v.capM3 = c.Inteiro("capM3");
    v.tpCar = c.Codigo("tpCar", foundation::StrToTipoCarroceria);
    v.UF = c.Texto("UF");
    if (Grupo(4, "prop")) LerProp(c, v.prop);
  }
}

void TMDFeR::LerAereo() {
  const TCampos c{Leitor()};
  Taereo& a = MDFe().aereo;
  a.nac = c.Inteiro("nac");
  a.matr = c.Inteiro("matr");
  a.nVoo = c.Texto("nVoo");
  a.cAerEmb = c.Texto("cAerEmb");
  a.cAerDes = c.Texto("cAerDes");
  a.dVoo = c.Data("dVoo");
}

void TMDFeR::LerAquav() {
  const TCampos c{Leitor()};
  Taquav& a = MDFe().aquav;
  a.CNPJAgeNav = c.Texto("CNPJAgeNav");
  a.irin = c.Texto("irin");
  a.tpEmb = c.Texto("tpEmb");
  a.cEmbar = c.Texto("cEmbar");
  a.xEmbar = c.Texto("xEmbar");
  a.nViagem = c.Texto("nViag");
  a.cPrtEmb = c.Texto("cPrtEmb");
  a.cPrtDest = c.Texto("cPrtDest");
  a.prtTrans = c.Texto("prtTrans");
  a.tpNav = c.Codigo("tpNav", foundation::StrToTipoNavegacao);
  for (int i = 1; Grupo(3, "infTermCarreg", i); ++i) {
    auto& t = a.infTermCarreg.Add();
    t.cTermCarreg = c.Texto("cTermCarreg");
    t.xTermCarreg = c.Texto("xTermCarreg");
  }
  for (int i = 1; Grupo(3, "infTermDescarreg", i); ++i) {
    auto& t = a.infTermDescarreg.Add();
    t.cTermDescarreg = c.Texto("cTermDescarreg");
    t.xTermDescarreg = c.Texto("xTermDescarreg");
  }
  for (int i = 1; Grupo(3, "infEmbComb", i); ++i) {
    auto& e = a.infEmbComb.Add();
    e.cEmbComb = c.Texto("cEmbComb");
    e.xBalsa = c.Texto("xBalsa");
  }
  for (int i = 1; Grupo(3, "infUnidCargaVazia", i); ++i) {
    auto& u = a.infUnidCargaVazia.Add();
    u.idUnidCargaVazia = c.Texto("idUnidCargaVazia");
    u.tpUnidCargaVazia = c.Codigo("tpUnidCargaVazia", foundation::StrToUnidCarga);
  }
  for (int i = 1; Grupo(3, "infUnidTranspVazia", i); ++i) {
    auto& u = a.infUnidTranspVazia.Add();
    u.idUnidTranspVazia = c.Texto("idUnidTranspVazia");
    u.tpUnidTranspVazia = c.Codigo("tpUnidTranspVazia", foundation::StrToUnidTransp);
  }
}

void TMDFeR::LerFerrov() {
  const TCampos c{Leitor()};
  Tferrov& f = MDFe().ferrov;
  if (Grupo(3, "trem")) {
    f.xPref = c.Texto("xPref");
    f.dhTrem = c.DataHora("dhTrem");
    f.xOri = c.Texto("xOri");
    f.xDest = c.Texto("xDest");
    f.qVag = c.Inteiro("qVag");
  }
  for (int i = 1; Grupo(3, "vag", i); ++i) {
    auto& v = f.vag.Add();
    v.pesoBC = c.Decimal("pesoBC");
    v.pesoR = c.Decimal("pesoR");
    v.tpVag = c.Texto("tpVag");
    v.serie = c.Texto("serie");
    v.nVag = c.Inteiro("nVag");
    v.nSeq = c.Inteiro("nSeq");
    v.TU = c.Decimal("TU");
  }
}

void TMDFeR::LerInfDoc() {
  const TCampos c{Leitor()};
  if (!Grupo(1, "infDoc")) return;
  for (int i = 1; Grupo(2, "infMunDescarga", i); ++i) {
    auto& mun = MDFe().infDoc.infMunDescarga.Add();
    mun.cMunDescarga = c.Inteiro("cMunDescarga");
    mun.xMunDescarga = c.Texto("xMunDescarga");
    for (int k = 1; Grupo(3, "infCTe", k); ++k) {
      auto& d = mun.infCTe.Add();
      d.chCTe = c.Texto("chCTe");
      d.SegCodBarra = c.Texto("SegCodBarra");
      if (Desde300()) d.indReentrega = c.Texto("indReentrega");
      LerUnidades(4, d.infUnidTransp);
      if (Desde300()) {
        LerPeri(4, d.peri);
        if (Grupo(4, "infEntregaParcial")) {
          d.infEntregaParcial.qtdTotal = c.Decimal("qtdTotal");
          d.infEntregaParcial.qtdParcial = c.Decimal("qtdParcial");
        }
      }
    }
    for (int k = 1; Grupo(3, "infCT", k); ++k) {
      auto& d = mun.infCT.Add();
      d.nCT = c.Texto("nCT");
      d.serie = c.Inteiro("serie");
      d.subser = c.Inteiro("subser");
      d.dEmi = c.Data("dEmi");
      d.vCarga = c.Decimal("vCarga");
      LerUnidades(4, d.infUnidTransp);
    }
    for (int k = 1; Grupo(3, "infNFe", k); ++k) {
      auto& d = mun.infNFe.Add();
      d.chNFe = c.Texto("chNFe");
      d.SegCodBarra = c.Texto("SegCodBarra");
      if (Desde300()) d.indReentrega = c.Texto("indReentrega");
      LerUnidades(4, d.infUnidTransp);
      if (Desde300()) LerPeri(4, d.peri);
    }
    for (int k = 1; Grupo(3, "infNF", k); ++k) {
      auto& d = mun.infNF.Add();
      d.CNPJ = c.Texto("CNPJ");
      d.UF = c.Texto("UF");
      d.nNF = c.Numero("nNF");
      d.serie = c.Inteiro("serie");
      d.dEmi = c.Data("dEmi");
      d.vNF = c.Decimal("vNF");
      d.PIN = c.Inteiro("PIN");
      LerUnidades(4, d.infUnidTransp);
    }
    for (int k = 1; Grupo(3, "infMDFeTransp", k); ++k) {
      auto& d = mun.infMDFeTransp.Add();
      d.chMDFe = c.Texto("chMDFe");
      if (Desde300()) d.indReentrega = c.Texto("indReentrega");
      LerUnidades(4, d.infUnidTransp);
      if (Desde300()) LerPeri(4, d.peri);
    }
  }
}

// The unit's own quantity is the last qtdRat after its last cargo unit.
void TMDFeR::LerUnidades(int Nivel, TinfUnidTranspCollection& lista) {
  TLeitor& L = Leitor();
  const TCampos c{L};
  for (int i = 1; Grupo(Nivel, "infUnidTransp", i); ++i) {
    auto& u = lista.Add();
    u.tpUnidTransp = c.Codigo("tpUnidTransp", foundation::StrToUnidTransp);
    u.idUnidTransp = c.Texto("idUnidTransp");
    const std::string grupo = L.Niveis[Nivel];
    const size_t fimCarga = grupo.rfind("</infUnidCarga>");
    const size_t abre = grupo.rfind("<qtdRat>");
    const size_t fecha = grupo.rfind("</qtdRat>");
    if (fecha != std::string::npos && abre != std::string::npos && abre < fecha &&
        (fimCarga == std::string::npos || fecha > fimCarga))
      u.qtdRat = TCampos::DecimalDe(rtl::Trim(grupo.substr(abre + 8, fecha - abre - 8)));
    for (int k = 1; Grupo(Nivel + 1, "lacUnidTransp", k); ++k)
      u.lacUnidTransp.Add().nLacre = c.Texto("nLacre");
    for (int k = 1; Grupo(Nivel + 1, "infUnidCarga", k); ++k) {
      auto& carga = u.infUnidCarga.Add();
      carga.tpUnidCarga = c.Codigo("tpUnidCarga", foundation::StrToUnidCarga);
      carga.idUnidCarga = c.Texto("idUnidCarga");
      carga.qtdRat = c.Decimal("qtdRat");
      for (int j = 1; Grupo(Nivel + 2, "lacUnidCarga", j); ++j)
        carga.lacUnidCarga.Add().nLacre = c.Texto("nLacre");
    }
  }
}

void TMDFeR::LerPeri(int Nivel, TPeriCollection& lista) {
  const TCampos c{Leitor()};
  for (int i = 1; Grupo(Nivel, "peri", i); ++i) {
    auto& p = lista.Add();
    p.nONU = c.Texto("nONU");
    p.xNomeAE = c.Texto("xNomeAE");
    p.xClaRisco = c.Texto("xClaRisco");
    p.grEmb = c.Texto("grEmb");
    p.qTotProd = c.Texto("qTotProd");
    p.qVolTipo = c.Texto("qVolTipo");
  }
}

void TMDFeR::LerSeg() {
  const TCampos c{Leitor()};
  for (int i = 1; Grupo(1, "seg", i); ++i) {
    auto& s = MDFe().seg.Add();
    s.nApol = c.Texto("nApol");
    for (int k = 1; Grupo(2, "nAver", k); ++k) s.aver.Add().nAver = c.Texto("nAver");
    if (Grupo(2, "infResp")) {
      s.respSeg = c.Codigo("respSeg", StrToRspSegMDFe);
      s.CNPJCPF = c.CNPJCPF();
    }
    if (Grupo(2, "infSeg")) {
      s.xSeg = c.Texto("xSeg");
      s.CNPJ = c.Texto("CNPJ");
    }
  }
}

void TMDFeR::LerTotais() {
  const TCampos c{Leitor()};
  TMDFe& m = MDFe();
  if (Grupo(1, "tot")) {
    m.tot.qCTe = c.Inteiro("qCTe");
    m.tot.qCT = c.Inteiro("qCT");
    m.tot.qNFe = c.Inteiro("qNFe");
    m.tot.qNF = c.Inteiro("qNF");
    m.tot.qMDFe = c.Inteiro("qMDFe");
    m.tot.vCarga = c.Decimal("vCarga");
    m.tot.cUnid = c.Codigo("cUnid", foundation::StrToUnidMed);
    m.tot.qCarga = c.Decimal("qCarga");
  }
  for (int i = 1; Grupo(1, "lacres", i); ++i) m.lacres.Add().nLacre = c.Texto("nLacre");
  for (int i = 1; Grupo(1, "autXML", i); ++i) m.autXML.Add().CNPJCPF = c.CNPJCPF();
  if (Grupo(1, "infAdic")) {
    m.infAdic.infAdFisco = c.Texto("infAdFisco");
    m.infAdic.infCpl = c.Texto("infCpl");
  }
  if (Grupo(1, "infRespTec")) {
    m.infRespTec.CNPJ = c.Texto("CNPJ");
    m.infRespTec.xContato = c.Texto("xContato");
    m.infRespTec.email = c.Texto("email");
    m.infRespTec.fone = c.Texto("fone");
    m.infRespTec.idCSRT = c.Inteiro("idCSRT");
    m.infRespTec.hashCSRT = c.Texto("hashCSRT");
  }
}

void TMDFeR::LerAssinatura() {
  TLeitor& L = Leitor();
  const TCampos c{L};
  L.Grupo = L.Arquivo;
  TSignature& s = MDFe().signature;
  // The model holds the reference without its "#MDFe" prefix: the key alone.
  std::string uri = L.LerAtributo("URI=", "Reference").AsString();
  if (uri.starts_with('#')) uri.erase(0, 1);
  if (uri.starts_with("MDFe")) uri.erase(0, 4);
  s.URI = std::move(uri);
  s.DigestValue = c.Texto("DigestValue");
  s.SignatureValue = c.Texto("SignatureValue");
  s.X509Certificate = c.Texto("X509Certificate");
}

void TMDFeR::LerProtMDFe() {
  if (!Grupo(1, "protMDFe")) return;
  const TCampos c{Leitor()};
  TProcMDFe& p = MDFe().procMDFe;
  p.tpAmb = c.Codigo("tpAmb", foundation::StrToTipoAmbiente);
  p.verAplic = c.Texto("verAplic");
  p.chMDFe = c.Texto("chMDFe");
  p.dhRecbto = c.DataHora("dhRecbto");
  p.nProt = c.Texto("nProt");
  p.digVal = c.Texto("digVal");
  p.cStat = c.Inteiro("cStat");
  p.xMotivo = c.Texto("xMotivo");
}

}  // namespace mdfe
