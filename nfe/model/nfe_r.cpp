/*
 * Fills a TNFe tree from the XML text held by the reader. LerXML runs LerDocumento, which opens
 * the text in a cursor, checks the identifier and version, and then calls one method per group of
 * the layout. The cursor is shared by all of them: Grupo makes a group current, and the field
 * reads that follow take their values from it, so a read placed after another Grupo call would
 * look in the wrong group. A group that is absent mostly leaves its part of the tree as it was.
 */
#include "nfe/model/nfe_r.h"

#include "foundation/codes/codes.h"
#include "foundation/leitura_documento.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/model/nfe_r_campos.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

using namespace leitura;

namespace {

constexpr int kBrasil = 1058;

// Tests the ASCII digits directly, so the result doesn't depend on the locale or on accented
// bytes.
bool TemDigito(std::string_view s) {
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// From the street to the state, as the addresses and the places hold it.
template <class Endereco>
void LerLogradouro(foundation::TLeitorIndexado& L, Endereco& e) {
  e.xLgr = Texto(L, "xLgr");
  e.nro = Texto(L, "nro");
  e.xCpl = Texto(L, "xCpl");
  e.xBairro = Texto(L, "xBairro");
  e.cMun = Inteiro(L, "cMun");
  e.xMun = Texto(L, "xMun");
  e.UF = Texto(L, "UF");
}

// The address of the issuer or the recipient; a missing country is Brazil.
void LerEndereco(foundation::TLeitorIndexado& L, TEndereco& e) {
  LerLogradouro(L, e);
  e.CEP = Inteiro(L, "CEP");
  e.cPais = Inteiro(L, "cPais");
  // The read above has overwritten the country set by the TNFe constructor, so the default has to
  // be put back here; the name below is handled separately, as either may be missing alone.
  if (e.cPais == 0) e.cPais = kBrasil;
  e.xPais = Texto(L, "xPais");
  if (e.xPais.empty()) e.xPais = "BRASIL";
  e.fone = Texto(L, "fone");
}

void LerLocal(foundation::TLeitorIndexado& L, TLocal& l) {
  l.CNPJCPF = L.LerCampoCNPJCPF();
  LerLogradouro(L, l);
}

}  // namespace

// Keeps a pointer to the caller's tree and writes into it directly, so the tree must outlive this
// reader.
TNFeR::TNFeR(TNFe& NFe)
    : nfe_(&NFe),
      leitor_(std::make_unique<foundation::TLeitor>()),
      cursor_(std::make_unique<foundation::TLeitorIndexado>()) {}

TNFeR::~TNFeR() = default;

bool TNFeR::Grupo(int Nivel, std::string_view Tag, int Item) {
  // A tag found in neither index returns before the cursor is touched, so the previous group
  // remains current. Callers must therefore test the result before they read fields, or they would
  // take values from that earlier group.
  if (!cursor_->IndiceDocumento().Contem(Tag) && !cursor_->IndiceTexto().Contem(Tag))
    return false;
  return cursor_->ExtrairGrupo(Nivel, Tag, "", Item);
}

bool TNFeR::LerXML() {
  return foundation::LerSomenteElementos(Leitor(), [this] { return LerDocumento(); });
}

bool TNFeR::LerDocumento() {
  foundation::TLeitorIndexado& L = *cursor_;
  const std::string& documento = Leitor().Arquivo;
  TNFe& nfe = NFe();
  L.Abrir(documento);
  // Drops what an earlier reading with the same object left behind.
  trechoItens_.clear();

  // Takes the quote character from the first attribute form found in the text; without a
  // double-quoted versao the single quote is assumed.
  Aspas = documento.find("versao=\"") != std::string::npos ? '"' : '\'';

  nfe.infNFe.ID = L.LerAtributo("Id=", "infNFe").AsString();
  // An identifier without a single digit counts as missing, so an empty one and one made of
  // letters alone both stop the reading.
  if (!TemDigito(nfe.infNFe.ID)) throw rtl::Exception("Não encontrei o atributo: Id");

  double versao = 0;
  const std::string textoVersao = L.LerAtributo("versao=", "infNFe").AsString();
  // The decimal separator is fixed as a point, so "4.00" reads as 4 whatever the regional
  // settings. Infinity and NaN are refused because later version comparisons would make no sense
  // with them.
  if (textoVersao.empty() || !rtl::TryStrToFloat(textoVersao, versao, '.') ||
      !std::isfinite(versao))
    throw rtl::Exception("Não encontrei o atributo: versao");
  nfe.infNFe.SetVersao(versao);
  // Read back through the accessor and not copied from the local, so that this reader uses the
  // version exactly as the tree reports it.
  Versao = nfe.infNFe.Versao();

  // The groups come after the version because LerIde and LerDest choose their fields with
  // DesdeVersao3().
  LerIde();
  LerEmit();
  LerAvulsa();
  LerDest();
  LerRetirada();
  LerEntrega();
  LerAutXML();
  LerDet();
  LerTotal();
  LerTransp();
  LerCobr();
  LerPag();
  LerInfAdic();
  LerExporta();
  LerCompra();
  LerCana();
  LerAssinatura();
  LerInfNFeSupl();
  LerProtNFe();
  // Failure is reported by exception, so this method has no path that returns false.
  return true;
}

void TNFeR::LerIde() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "ide")) return;
  TIde& ide = NFe().Ide;
  ide.cUF = Inteiro(L, "cUF");
  ide.cNF = Inteiro(L, "cNF");
  // Keeps the numeric code 0 when the key is built again.
  if (ide.cNF == 0) ide.cNF = -2;
  ide.natOp = Texto(L, "natOp");
  ide.indPag = Codigo(L, "indPag", foundation::StrToIndicadorPagamento);
  ide.modelo = Inteiro(L, "mod");
  ide.serie = Inteiro(L, "serie");
  ide.nNF = Inteiro(L, "nNF");
  // From version 3 on, date and time share one field; earlier layouts give plain dates and a
  // separate departure time, kept in hSaiEnt.
  if (DesdeVersao3()) {
    ide.dEmi = DataHora(L, "dhEmi");
    ide.dSaiEnt = DataHora(L, "dhSaiEnt");
  } else {
    ide.dEmi = Data(L, "dEmi");
    ide.dSaiEnt = Data(L, "dSaiEnt");
    ide.hSaiEnt = Hora(L, "hSaiEnt");
  }
  ide.tpNF = Codigo(L, "tpNF", StrToTipoNFe);
  if (DesdeVersao3()) ide.idDest = Codigo(L, "idDest", foundation::StrToDestinoOperacao);
  ide.cMunFG = Inteiro(L, "cMunFG");
  ide.tpImp = Codigo(L, "tpImp", foundation::StrToTipoImpressao);
  ide.tpEmis = Codigo(L, "tpEmis", foundation::StrToTipoEmissao);
  ide.cDV = Inteiro(L, "cDV");
  ide.tpAmb = Codigo(L, "tpAmb", foundation::StrToTipoAmbiente);
  ide.finNFe = Codigo(L, "finNFe", StrToFinalidadeNFe);
  if (DesdeVersao3()) {
    ide.indFinal = Codigo(L, "indFinal", foundation::StrToConsumidorFinal);
    ide.indPres = Codigo(L, "indPres", foundation::StrToPresencaComprador);
  }
  ide.procEmi = Codigo(L, "procEmi", foundation::StrToProcessoEmissao);
  ide.verProc = Texto(L, "verProc");
  ide.dhCont = DataHora(L, "dhCont");
  ide.xJust = Texto(L, "xJust");
  // Must stay last: it moves the cursor into the NFref groups, and an ide field read after it
  // would be searched for there.
  LerNFref();
}

void TNFeR::LerNFref() {
  foundation::TLeitorIndexado& L = *cursor_;
  TNFrefCollection& refs = NFe().Ide.NFref;
  refs.Clear();
  // The list sits inside ide, cut again as its parent level.
  Grupo(1, "ide");
  // Items are numbered from 1 and the first number without a group ends the list: with two
  // references, 1 and 2 are read and 3 stops the loop.
  for (int i = 1; Grupo(2, "NFref", i); ++i) {
    TNFrefCollectionItem& ref = refs.Add();
    ref.refNFe = Bruto(L, "refNFe");
    // The cursor stays on NFref and isn't narrowed to refNF. Names such as cUF and serie also
    // occur in refNFP, so this test on the content decides which of the two structs receives them.
    if (!rtl::Trim(Bruto(L, "refNF")).empty()) {
      ref.RefNF.cUF = Inteiro(L, "cUF");
      ref.RefNF.AAMM = Bruto(L, "AAMM");
      ref.RefNF.CNPJ = Bruto(L, "CNPJ");
      ref.RefNF.modelo = Inteiro(L, "mod");
      ref.RefNF.serie = Inteiro(L, "serie");
      ref.RefNF.nNF = Inteiro(L, "nNF");
    }
    if (!rtl::Trim(Bruto(L, "refNFP")).empty()) {
      ref.RefNFP.cUF = Inteiro(L, "cUF");
      ref.RefNFP.AAMM = Bruto(L, "AAMM");
      ref.RefNFP.CNPJCPF = L.LerCampoCNPJCPF();
      ref.RefNFP.IE = Bruto(L, "IE");
      // This model is text in the tree, unlike the numeric one of RefNF; passing through a number
      // drops leading zeros, so "04" becomes "4".
      ref.RefNFP.modelo = rtl::IntToStr(Inteiro(L, "mod"));
      ref.RefNFP.serie = Inteiro(L, "serie");
      ref.RefNFP.nNF = Inteiro(L, "nNF");
    }
    ref.refCTe = Bruto(L, "refCTe");
    ref.RefECF.modelo = Codigo(L, "mod", foundation::StrToECFModRef);
    ref.RefECF.nECF = Texto(L, "nECF");
    ref.RefECF.nCOO = Texto(L, "nCOO");
  }
}

void TNFeR::LerEmit() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "emit")) return;
  TEmit& emit = NFe().Emit;
  emit.CNPJCPF = L.LerCampoCNPJCPF();
  emit.xNome = Texto(L, "xNome");
  emit.xFant = Texto(L, "xFant");
  emit.IE = Texto(L, "IE");
  emit.IEST = Texto(L, "IEST");
  emit.IM = Texto(L, "IM");
  emit.CNAE = Texto(L, "CNAE");
  emit.CRT = Codigo(L, "CRT", foundation::StrToCRT);
  // Makes emit the parent again before the address is cut out at level 2. The issuer's own fields
  // are read first because the cursor then remains on the address.
  Grupo(1, "emit");
  if (Grupo(2, "enderEmit")) LerEndereco(L, emit.EnderEmit);
}

void TNFeR::LerAvulsa() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "avulsa")) return;
  TAvulsa& a = NFe().Avulsa;
  a.CNPJ = Texto(L, "CNPJ");
  a.xOrgao = Texto(L, "xOrgao");
  a.matr = Texto(L, "matr");
  a.xAgente = Texto(L, "xAgente");
  a.fone = Texto(L, "fone");
  a.UF = Texto(L, "UF");
  a.nDAR = Texto(L, "nDAR");
  a.dEmi = Data(L, "dEmi");
  a.vDAR = Moeda(L, "vDAR");
  a.repEmi = Texto(L, "repEmi");
  a.dPag = Data(L, "dPag");
}

void TNFeR::LerDest() {
  foundation::TLeitorIndexado& L = *cursor_;
  TDest& dest = NFe().Dest;
  if (!Grupo(1, "dest")) {
    // Without a recipient there is no code to read, so the non-contributor value is set explicitly
    // and not left to the default.
    dest.indIEDest = foundation::inNaoContribuinte;
    return;
  }
  dest.CNPJCPF = L.LerCampoCNPJCPF();
  if (DesdeVersao3()) dest.idEstrangeiro = Texto(L, "idEstrangeiro");
  dest.xNome = Texto(L, "xNome");
  if (DesdeVersao3()) dest.indIEDest = Codigo(L, "indIEDest", foundation::StrToindIEDest);
  dest.IE = Texto(L, "IE");
  dest.ISUF = Texto(L, "ISUF");
  if (DesdeVersao3()) dest.IM = Texto(L, "IM");
  dest.Email = Texto(L, "email");
  Grupo(1, "dest");
  if (Grupo(2, "enderDest")) LerEndereco(L, dest.EnderDest);
}

void TNFeR::LerRetirada() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (Grupo(1, "retirada")) LerLocal(L, NFe().Retirada);
}

void TNFeR::LerEntrega() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (Grupo(1, "entrega")) LerLocal(L, NFe().Entrega);
}

void TNFeR::LerAutXML() {
  foundation::TLeitorIndexado& L = *cursor_;
  TautXMLCollection& aut = NFe().autXML;
  aut.Clear();
  // These groups repeat at level 1, so no parent has to be cut again between items.
  for (int i = 1; Grupo(1, "autXML", i); ++i)
    aut.Add().CNPJCPF = L.LerCampoCNPJCPF();
}

// The signature reads itself from the same cursor, and so moves it like any other group.
void TNFeR::LerAssinatura() { NFe().signature.LerXML(*cursor_); }

void TNFeR::LerInfNFeSupl() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "infNFeSupl")) return;
  TinfNFeSupl& supl = NFe().infNFeSupl;
  supl.qrCode = Texto(L, "qrCode");
  supl.urlChave = Texto(L, "urlChave");
}

// The protocol belongs to an invoice already answered by the tax authority; without it procNFe is
// left alone. Its tpAmb is stored apart from the one in ide, and the two aren't compared.
void TNFeR::LerProtNFe() {
  foundation::TLeitorIndexado& L = *cursor_;
  if (!Grupo(1, "protNFe")) return;
  TProcNFe& p = NFe().procNFe;
  p.tpAmb = Codigo(L, "tpAmb", foundation::StrToTipoAmbiente);
  p.verAplic = Texto(L, "verAplic");
  p.chNFe = Texto(L, "chNFe");
  p.dhRecbto = DataHora(L, "dhRecbto");
  p.nProt = Texto(L, "nProt");
  p.digVal = Texto(L, "digVal");
  p.cStat = Inteiro(L, "cStat");
  p.xMotivo = Texto(L, "xMotivo");
}

}  // namespace nfe
