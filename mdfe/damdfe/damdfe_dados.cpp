/*
 * Turns one manifest, or one lot of events, into the rows that the report templates read. The
 * constructor creates the data sets from the definitions in Campos(); the caller then sets MDFe or
 * EventoMDFe and calls the matching fill method. PreencherDadosMDFe empties its sets and runs the
 * private fill methods, which read MDFe without checking it and so must be reached through it.
 * Events have their own set and their own method, so the two fills do not disturb each other.
 * Printer settings such as the logo and the site come from the owner, which must outlive this
 * object.
 */
#include "mdfe/damdfe/damdfe_dados.h"

#include "dfe/evento_impresso.h"
#include "foundation/calc_digito.h"
#include "foundation/chave_acesso.h"
#include "foundation/codes/codes.h"
#include "mdfe/conversao_mdfe.h"
#include "mdfe/damdfe/damdfe_class.h"
#include "mdfe/env_evento_mdfe.h"
#include "mdfe/mdfe_class.h"
#include "mdfe/mdfe_w.h"
#include "report/data_sets_relatorio.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

using rtl::ftCurrency;
using rtl::ftDateTime;
using rtl::ftInteger;
using rtl::ftMemo;
using rtl::ftString;

using F = report::TCampoRelatorio;

// The single definition of names, types and sizes; the constructor and NomesDataSets both read it.
// Many rows are written with AppendRecord, which takes values by position, so moving or inserting
// a field here means changing the matching call as well.
const std::vector<report::TDefinicaoDataSet>& Campos() {
  static const std::vector<report::TDefinicaoDataSet> k = {
      {"Identificacao",
       {{"Id", ftString, 44}, {"Chave", ftString, 60}, {"Protocolo", ftString, 120}, {"tpAmb", ftInteger, 0},
        {"tpEmit", ftInteger, 0}, {"Modelo", ftString, 5}, {"serie", ftString, 3}, {"nMDF", ftString, 15},
        {"modal", ftInteger, 0}, {"dhEmi", ftDateTime, 0}, {"tpEmis", ftInteger, 0}, {"UFIni", ftString, 2},
        {"UFFim", ftString, 2}, {"OBS", ftMemo, 0}, {"qCTe", ftInteger, 0}, {"qCT", ftInteger, 0},
        {"qNFe", ftInteger, 0}, {"qNF", ftInteger, 0}, {"qMDFe", ftInteger, 0}, {"qCarga", ftCurrency, 0},
        {"dhIniViagem", ftDateTime, 0}, {"Lacres", ftMemo, 0}, {"vCarga", ftCurrency, 0},
        {"qrCodMDFe", ftString, 1000}}},
      {"Emitente",
       {{"CNPJ", ftString, 18}, {"IE", ftString, 14}, {"xNome", ftString, 60}, {"xFant", ftString, 60},
        {"xLgr", ftString, 60}, {"Nro", ftString, 60}, {"xCpl", ftString, 60}, {"xBairro", ftString, 60},
        {"CMun", ftString, 7}, {"xMun", ftString, 60}, {"UF", ftString, 2}, {"CEP", ftString, 9},
        {"Fone", ftString, 15}, {"email", ftString, 60}, {"site", ftString, 60}}},
      {"ModalAereo",
       {{"nac", ftInteger, 0}, {"matr", ftInteger, 0}, {"nVoo", ftString, 9}, {"cAerEmb", ftString, 4},
        {"cAerDes", ftString, 4}, {"dVoo", ftDateTime, 0}}},
      {"ModalAqua",
       {{"CNPJAgeNav", ftString, 18}, {"tpEmb", ftString, 2}, {"cEmbar", ftString, 10}, {"xEmbar", ftString, 60},
        {"nViag", ftString, 10}, {"cPrtEmb", ftString, 5}, {"cPrtDest", ftString, 5}}},
      {"Documentos",
       {{"Tipo", ftString, 5}, {"Chave", ftString, 70}, {"idUnidTransp", ftString, 70},
        {"idUnidCarga", ftString, 70}}},
      {"MunCarrega", {{"xMunCarrega", ftString, 60}}},
      {"ModalRodo",
       {{"RNTRC", ftString, 8}, {"CIOT", ftString, 12}, {"CNPJForn", ftMemo, 0}, {"CNPJPg", ftMemo, 0},
        {"nCompra", ftMemo, 0}, {"vValePed", ftMemo, 0}, {"placa", ftMemo, 0}, {"RNTRCProp", ftMemo, 0},
        {"RENAVAM", ftMemo, 0}, {"xNome", ftMemo, 0}, {"CPF", ftMemo, 0}, {"infCIOT_CIOT", ftString, 12},
        {"infCIOT_CNPJCPF", ftString, 20}, {"codAgPorto", ftString, 16}}},
      {"Parametros",
       {{"Versao", ftString, 5}, {"Imagem", ftString, 256}, {"Sistema", ftString, 150}, {"Usuario", ftString, 60}}},
      {"Percurso", {{"UFPer", ftString, 2}}},
      {"ModalFerrov",
       {{"xPref", ftString, 10}, {"dhTrem", ftDateTime, 0}, {"xOri", ftString, 3}, {"xDest", ftString, 3},
        {"qVag", ftInteger, 0}}},
      {"ModalFerrovVagoes",
       {{"serie", ftString, 3}, {"nVag", ftInteger, 0}, {"nSeq", ftInteger, 0}, {"TU", ftCurrency, 0}}},
      {"TermCarrega", {{"cTermCarreg", ftString, 8}, {"xTermCarreg", ftString, 60}}},
      {"TermDescarrega", {{"cTermDescarreg", ftString, 8}, {"xTermDescarreg", ftString, 60}}},
      {"EmbarcaComboio", {{"cEmbComb", ftString, 10}}},
      {"Eventos",
       [] {
         // The event set starts with the fields that the report module defines for events and adds
         // those that only the MDF-e needs.
         std::vector<F> c = report::CamposEventos();
         c.insert(c.end(), {{"xNome", ftString, 60}, {"CPF", ftString, 14}, {"nProtEvento", ftString, 15},
                            {"dtEnc", ftDateTime, 0}, {"cUf", ftInteger, 0}, {"cMun", ftInteger, 0}});
         return c;
       }()},
      {"InfUnidCargaVazia", {{"idUnidCargaVazia", ftString, 20}, {"tpUnidCargaVazia", ftString, 20}}},
      {"Seg",
       {{"infResp_respSeg", ftInteger, 0}, {"infResp_respSegStr", ftString, 20}, {"infResp_CNPJCPF", ftString, 20},
        {"infSeg_xSeg", ftString, 30}, {"infSeg_CNPJ", ftString, 20}, {"nApol", ftString, 20}, {"nAver", ftMemo, 0}}},
      {"Contratantes", {{"CNPJCPF", ftString, 20}}},
      {"Peri",
       {{"Chave", ftString, 44}, {"nONU", ftString, 4}, {"xNomeAE", ftString, 150}, {"xClaRisco", ftString, 40},
        {"grEmb", ftString, 6}, {"qTotProd", ftString, 20}, {"qVolTipo", ftString, 60}}},
  };
  return k;
}

constexpr const char* kCRLF = "\r\n";

// Gives the numeric code, not the position in the enum: teTransportadora is 0 in the enum but has
// the code "1", so the field receives 1. A text that is not a number gives 0.
int Numero(const std::string& codigo) { return rtl::StrToIntDef(codigo, 0); }

// Only a length of exactly 11 digits is taken as a CPF; any other length, empty included, goes to
// the CNPJ format.
std::string CNPJouCPF(const std::string& d) {
  return d.size() == 11 ? foundation::FormatarCPF(d) : foundation::FormatarCNPJ(d);
}


}  // namespace

TDAMDFeDados::TDAMDFeDados(TVstMDFeDAMDFeClass& Owner) : FOwner(Owner), FDataSets(Campos()) {}

TDAMDFeDados::~TDAMDFeDados() = default;

const std::vector<std::string>& TDAMDFeDados::NomesDataSets() {
  static const std::vector<std::string> nomes = [] {
    std::vector<std::string> n;
    for (const auto& c : Campos()) n.push_back(c.nome);
    return n;
  }();
  return nomes;
}

rtl::TClientDataSet* TDAMDFeDados::DataSet(const std::string& Nome) { return FDataSets.DataSet(Nome); }

// Dereferences the result directly, so Nome must be one of the names in Campos(); DataSet is the
// one to use for a name that may not exist.
rtl::TClientDataSet& TDAMDFeDados::DS(const char* Nome) { return *DataSet(Nome); }

std::string TDAMDFeDados::NormalizarTextoMDFe(const std::string& Texto) { return rtl::UpperAsciiName(Texto); }

void TDAMDFeDados::PreencherDadosMDFe() {
  // Emptying comes before the test of MDFe, so a call without a manifest leaves no rows of the
  // previous one. Eventos is skipped because PreencherEventosMDFe owns its rows.
  for (auto& [n, ds] : FDataSets.Todos())
    if (n != "Eventos") ds->EmptyDataSet();
  if (!MDFe) return;
  TMDFe& m = *MDFe;
  PreencherParametros();
  PreencherIdentificacao();
  for (const auto& c : m.Ide.infMunCarrega) DS("MunCarrega").AppendRecord({rtl::Variant(c.xMunCarrega)});
  for (const auto& p : m.Ide.infPercurso) DS("Percurso").AppendRecord({rtl::Variant(p.UFPer)});
  PreencherEmitente();
  PreencherDocumentos();
  // Only the set of the manifest's own modal gets a row here. The others stay empty from the
  // clearing above, even if the manifest carries data in their groups.
  switch (m.Ide.modal) {
    case moRodoviario: PreencherModalRodo(); break;
    case moAereo:
      DS("ModalAereo").AppendRecord({rtl::Variant(m.aereo.nac), rtl::Variant(m.aereo.matr), rtl::Variant(m.aereo.nVoo),
                                     rtl::Variant(m.aereo.cAerEmb), rtl::Variant(m.aereo.cAerDes),
                                     rtl::Variant::FromDateTime(m.aereo.dVoo)});
      break;
    case moAquaviario: {
      const Taquav& a = m.aquav;
      // An agency left out prints as nothing, not as a CNPJ of zeros.
      const std::string agencia = a.CNPJAgeNav.empty() ? std::string() : foundation::FormatarCNPJ(a.CNPJAgeNav);
      DS("ModalAqua").AppendRecord({rtl::Variant(agencia), rtl::Variant(a.tpEmb), rtl::Variant(a.cEmbar),
                                    rtl::Variant(a.xEmbar), rtl::Variant(a.nViagem), rtl::Variant(a.cPrtEmb),
                                    rtl::Variant(a.cPrtDest)});
      break;
    }
    case moFerroviario: {
      const Tferrov& f = m.ferrov;
      DS("ModalFerrov").AppendRecord({rtl::Variant(f.xPref), rtl::Variant::FromDateTime(f.dhTrem), rtl::Variant(f.xOri),
                                      rtl::Variant(f.xDest), rtl::Variant(f.qVag)});
      // The train has one row in ModalFerrov and each wagon its own row in a separate set, so a
      // train without wagons still prints.
      for (const auto& v : f.vag)
        DS("ModalFerrovVagoes").AppendRecord({rtl::Variant(v.serie), rtl::Variant(v.nVag), rtl::Variant(v.nSeq),
                                              rtl::Variant(v.TU)});
      break;
    }
  }
  // Runs for every modal, outside the switch; with the waterway lists empty it adds no rows.
  PreencherAquaviario();
  // The insurance, contractor and dangerous goods sets are filled only for version 3.00 exactly;
  // for other versions they stay empty.
  if (m.infMDFe.versao == 3.0) PreencherLayout300();
}

void TDAMDFeDados::PreencherParametros() {
  auto& ds = DS("Parametros");
  // The values follow the order Versao, Imagem, Sistema, Usuario. A version of 3.0 is written
  // "3.00", and an empty Sistema is replaced by the report module's default name.
  ds.AppendRecord({rtl::Variant(rtl::FormatFloat("#0.00", MDFe->infMDFe.versao, '.')), rtl::Variant(FOwner.Logo),
                   rtl::Variant(FOwner.Sistema.empty() ? std::string(report::kSistemaPadrao) : FOwner.Sistema),
                   rtl::Variant(FOwner.Usuario)});
}

// Writes the one header row field by field, by name, so the order of the calls is free between
// Append and Post. Numbers are shaped for print: series 1 becomes "001" and manifest 1234 becomes
// "000.001.234". The cargo weight is brought to one unit: a total given in uTON is multiplied by
// 1000, so 12.5 is stored as 12500, while other totals pass unchanged.
void TDAMDFeDados::PreencherIdentificacao() {
  const TMDFe& m = *MDFe;
  auto& ds = DS("Identificacao");
  ds.Append();
  auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
  // The Id attribute has letters in front of the access key; keeping the digits leaves the bare
  // key, which also feeds the formatted key and the QR text below.
  const std::string id = rtl::KeepDigits(m.infMDFe.Id);
  set("Id", id);
  set("Chave", foundation::FormatarChaveAcesso(id));
  set("tpAmb", Numero(foundation::TipoAmbienteToStr(m.Ide.tpAmb)));
  set("tpEmit", Numero(TpEmitenteMDFeToStr(m.Ide.tpEmit)));
  set("Modelo", m.Ide.modelo);
  set("serie", rtl::FillLeftToWidth(rtl::IntToStr(m.Ide.serie), 3, '0'));
  set("nMDF", rtl::FormatFloat("000,000,000", m.Ide.nMDF, ',', '.'));
  set("modal", Numero(ModalMDFeToStr(m.Ide.modal)));
  set("dhEmi", rtl::Variant::FromDateTime(m.Ide.dhEmi));
  set("tpEmis", Numero(foundation::TipoEmissaoToStr(m.Ide.tpEmis)));
  set("UFIni", m.Ide.UFIni);
  set("UFFim", m.Ide.UFFim);
  set("dhIniViagem", rtl::Variant::FromDateTime(m.Ide.dhIniViagem));
  // The manifest's own QR text; one written before it carried the text gets the portal's address.
  set("qrCodMDFe", !m.infMDFeSupl.qrCodMDFe.empty() ? m.infMDFeSupl.qrCodMDFe : TextoQRCodeMDFe(id, m.Ide.tpAmb));

  const std::string& nProt = m.procMDFe.nProt;
  std::string protocolo;
  // The order of the tests sets the priority. The contingency notice appears only when the
  // emission type is not normal and no protocol is known from either source. Next, a text set on
  // the printer wins over the manifest's own protocol. With neither, the line says the manifest
  // has no authorization; otherwise the protocol number is printed, followed by the receipt time
  // unless that is zero.
  if (m.Ide.tpEmis != foundation::teNormal && FOwner.ProtocoloMDFe.empty() && nProt.empty())
    protocolo = "Impressão em contingência. Obrigatória a autorização em 168 horas após esta impressão (" +
                rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", m.Ide.dhEmi) + ")";
  else if (!FOwner.ProtocoloMDFe.empty())
    protocolo = FOwner.ProtocoloMDFe;
  else if (nProt.empty())
    protocolo = "MDFe sem Autorização de Uso da SEFAZ";
  else
    protocolo = nProt + "   " + (m.procMDFe.dhRecbto != 0 ? rtl::DateTimeToStr(m.procMDFe.dhRecbto) : "");
  set("Protocolo", protocolo);

  set("qCTe", m.tot.qCTe);
  set("qCT", m.tot.qCT);
  set("qNFe", m.tot.qNFe);
  set("qNF", m.tot.qNF);
  set("qMDFe", m.tot.qMDFe);
  set("qCarga", m.tot.cUnid == foundation::uTON ? rtl::Currency(m.tot.qCarga.ToDouble() * 1000) : m.tot.qCarga);
  set("vCarga", m.tot.vCarga);

  std::string obs;
  // A text of blanks only leaves OBS empty instead of printing blank lines. Otherwise each line is
  // trimmed and ends with a line break, the last one too.
  if (!rtl::Trim(m.infAdic.infCpl).empty())
    for (const std::string& linha : rtl::SplitToArray(m.infAdic.infCpl)) obs += rtl::Trim(linha) + kCRLF;
  set("OBS", obs);
  std::string lacres;
  // The separator goes before each seal but the first, so seals A and B give "A; B" with nothing
  // trailing.
  for (const auto& l : m.lacres) lacres += (lacres.empty() ? "" : "; ") + l.nLacre;
  set("Lacres", lacres);
  ds.Post();
}

// Writes the issuer's single row, with the values in the field order of Campos(). The postal code
// is held as a number and loses its leading zeros, so it is padded back to 8 digits before
// formatting: 1234567 becomes "01234567". The site comes from the printer's settings, while the
// e-mail comes from the address in the manifest.
void TDAMDFeDados::PreencherEmitente() {
  const Temit& e = MDFe->emit;
  const TenderEmit& a = e.enderEmit;
  DS("Emitente").AppendRecord(
      {rtl::Variant(CNPJouCPF(e.CNPJCPF)), rtl::Variant(e.IE), rtl::Variant(e.xNome), rtl::Variant(e.xFant),
       rtl::Variant(a.xLgr), rtl::Variant(a.nro), rtl::Variant(a.xCpl), rtl::Variant(a.xBairro),
       rtl::Variant(rtl::IntToStr(a.cMun)), rtl::Variant(NormalizarTextoMDFe(a.xMun)), rtl::Variant(a.UF),
       rtl::Variant(foundation::FormatarCEP(rtl::FillLeftToWidth(rtl::IntToStr(a.CEP), 8, '0'))),
       rtl::Variant(foundation::FormatarFone(a.fone)), rtl::Variant(a.email), rtl::Variant(FOwner.Site)});
}

void TDAMDFeDados::PreencherDocumentos() {
  auto& ds = DS("Documentos");
  const std::string emitente = foundation::FormatarCNPJCPF(MDFe->emit.CNPJCPF);
  // Writes one document as one or more rows. The first transport unit, and the first cargo unit
  // inside each transport unit, go into the row just posted, which is still the current one and is
  // reopened with Edit; later ones append a row. A document with two transport units, the first
  // holding two cargo units, gives three rows: document, unit 1 and cargo 1; cargo 2 alone; unit 2
  // alone. The key is not repeated in the added rows, so the order of the rows carries the
  // grouping.
  const auto documento = [&](const char* tipo, const std::string& chave, const TinfUnidTranspCollection& unidades) {
    ds.Append();
    ds.FieldByName("Tipo").SetAsString(tipo);
    ds.FieldByName("Chave").SetAsString(chave);
    ds.Post();
    bool primeiraUnidade = true;
    for (const auto& u : unidades) {
      if (!primeiraUnidade) ds.Append();
      else ds.Edit();
      ds.FieldByName("idUnidTransp").SetAsString(u.idUnidTransp);
      ds.Post();
      primeiraUnidade = false;
      bool primeiraCarga = true;
      for (const auto& c : u.infUnidCarga) {
        if (!primeiraCarga) ds.Append();
        else ds.Edit();
        ds.FieldByName("idUnidCarga").SetAsString(c.idUnidCarga);
        ds.Post();
        primeiraCarga = false;
      }
    }
  };
  // Rows follow the unloading municipalities and, within each, the kinds in the order below. CT
  // and NF documents have no access key here, so they are identified by the manifest issuer's
  // number, the series and the document number: series 1, number 25 ends in "1-25".
  for (const auto& d : MDFe->infDoc.infMunDescarga) {
    for (const auto& x : d.infCTe) documento("CTe", foundation::FormatarChaveAcesso(x.chCTe), x.infUnidTransp);
    for (const auto& x : d.infCT)
      documento("CT", emitente + "        " + rtl::IntToStr(x.serie) + "-" + x.nCT, x.infUnidTransp);
    for (const auto& x : d.infNFe) documento("NFe", foundation::FormatarChaveAcesso(x.chNFe), x.infUnidTransp);
    for (const auto& x : d.infNF)
      documento("NF", emitente + "        " + rtl::IntToStr(x.serie) + "-" + rtl::IntToStr(x.nNF), x.infUnidTransp);
    for (const auto& x : d.infMDFeTransp)
      documento("MDF-e", foundation::FormatarChaveAcesso(x.chMDFe), x.infUnidTransp);
  }
}

// Fills a single row for the whole road group. Lists of vehicles, drivers and toll vouchers are
// stacked as lines inside text fields, and line n of one column belongs with line n of its
// neighbours, so related fields must gain their lines together.
void TDAMDFeDados::PreencherModalRodo() {
  const TMDFe& m = *MDFe;
  const Trodo& r = m.rodo;
  auto& ds = DS("ModalRodo");
  ds.Append();
  auto texto = [&](const char* f) { return ds.FieldByName(f).AsString(); };
  auto set = [&](const char* f, const std::string& v) { ds.FieldByName(f).SetAsString(v); };
  // Adds to the text already in the field, which is why the fields built this way must start out
  // in a fresh row.
  auto somar = [&](const char* f, const std::string& v) { set(f, texto(f) + v); };
  set("RNTRC", m.infMDFe.versao >= 3.0 ? r.infANTT.RNTRC : r.RNTRC);
  set("CIOT", r.CIOT);
  set("codAgPorto", r.codAgPorto);
  // Without a plate the towing vehicle is taken as not given, and its drivers are left out with
  // it. RNTRC must already be set at this point, because RNTRCProp falls back to it when the owner
  // has none of his own.
  if (!r.veicTracao.placa.empty()) {
    set("placa", foundation::FormatarPlaca(r.veicTracao.placa));
    set("RENAVAM", r.veicTracao.RENAVAM);
    set("RNTRCProp", rtl::Trim(r.veicTracao.prop.RNTRC).empty() ? texto("RNTRC") : r.veicTracao.prop.RNTRC);
    for (const auto& c : r.veicTracao.condutor) {
      somar("CPF", foundation::FormatarCPF(c.CPF) + kCRLF);
      somar("xNome", c.xNome + kCRLF);
    }
  }
  // The line break comes before each trailer's value, so the first line stays reserved for the
  // towing vehicle, blank when there is none.
  for (const auto& v : r.veicReboque) {
    somar("placa", kCRLF + foundation::FormatarPlaca(v.placa));
    somar("RENAVAM", kCRLF + v.RENAVAM);
    somar("RNTRCProp", kCRLF + (v.prop.RNTRC.empty() ? r.RNTRC : v.prop.RNTRC));
  }
  // Each voucher adds one line to the supplier, payer and purchase columns. The value column is
  // written only on request, with a comma for decimals: 1234.5 becomes "1.234,50".
  const auto vales = [&](const TdispCollection& disp, bool comValor) {
    for (const auto& d : disp) {
      somar("CNPJForn", foundation::FormatarCNPJ(d.CNPJForn) + kCRLF);
      somar("CNPJPg", foundation::FormatarCNPJCPF(d.CNPJPg) + kCRLF);
      somar("nCompra", d.nCompra + kCRLF);
      if (comValor) somar("vValePed", rtl::FormatFloat("#,#0.00", d.vValePed.ToDouble(), ',', '.') + kCRLF);
    }
  };
  // The list directly under the road group has priority, and its vouchers print without a value.
  // Only when it is empty is the list under infANTT used, with values; the two are never mixed.
  if (r.valePed.disp.Count() > 0) vales(r.valePed.disp, false);
  else vales(r.infANTT.valePed.disp, true);
  std::string ciot, ciotDoc;
  for (const auto& c : r.infANTT.infCIOT) {
    ciot += c.CIOT + kCRLF;
    ciotDoc += foundation::FormatarCNPJCPF(c.CNPJCPF) + kCRLF;
  }
  set("infCIOT_CIOT", ciot);
  set("infCIOT_CNPJCPF", ciotDoc);
  ds.Post();
}

// Adds one row for each item of the loading terminals, unloading terminals, convoy vessels and
// empty cargo units, each list in its own set.
void TDAMDFeDados::PreencherAquaviario() {
  const Taquav& a = MDFe->aquav;
  for (const auto& t : a.infTermCarreg)
    DS("TermCarrega").AppendRecord({rtl::Variant(t.cTermCarreg), rtl::Variant(t.xTermCarreg)});
  for (const auto& t : a.infTermDescarreg)
    DS("TermDescarrega").AppendRecord({rtl::Variant(t.cTermDescarreg), rtl::Variant(t.xTermDescarreg)});
  for (const auto& e : a.infEmbComb) DS("EmbarcaComboio").AppendRecord({rtl::Variant(e.cEmbComb)});
  for (const auto& u : a.infUnidCargaVazia) {
    // A kind other than these two prints with an empty type text, and the unit keeps its row.
    const char* tipo = u.tpUnidCargaVazia == foundation::ucContainer ? "1 - Container"
                       : u.tpUnidCargaVazia == foundation::ucULD ? "2 - Carreta"
                                                                  : "";
    DS("InfUnidCargaVazia").AppendRecord({rtl::Variant(u.idUnidCargaVazia), rtl::Variant(std::string(tipo))});
  }
}

void TDAMDFeDados::PreencherLayout300() {
  const TMDFe& m = *MDFe;
  // One row for each insurance entry. The responsible party is stored twice, as a number and as
  // text: rsEmitente gives 1 and "EMITENTE". The endorsement numbers share one field, with line
  // breaks between them and none at the end.
  for (const auto& s : m.seg) {
    std::string aver;
    for (const auto& a : s.aver) aver += (aver.empty() ? "" : kCRLF) + a.nAver;
    DS("Seg").AppendRecord({rtl::Variant(Numero(RspSegMDFeToStr(s.respSeg))),
                            rtl::Variant(RspSegMDFeToDescricao(s.respSeg)),
                            rtl::Variant(foundation::FormatarCNPJCPF(s.CNPJCPF)), rtl::Variant(s.xSeg),
                            rtl::Variant(foundation::FormatarCNPJ(s.CNPJ)), rtl::Variant(s.nApol), rtl::Variant(aver)});
  }
  for (const auto& c : m.rodo.infANTT.infContratante)
    DS("Contratantes").AppendRecord({rtl::Variant(CNPJouCPF(c.CNPJCPF))});
  auto& peri = DS("Peri");
  // Repeats the document's key in each row, as plain unformatted text, so a document with three
  // dangerous products gives three rows with the same key, and one with none gives no row.
  const auto perigosos = [&](const std::string& chave, const TPeriCollection& lista) {
    for (const auto& p : lista)
      peri.AppendRecord({rtl::Variant(chave), rtl::Variant(p.nONU), rtl::Variant(p.xNomeAE), rtl::Variant(p.xClaRisco),
                         rtl::Variant(p.grEmb), rtl::Variant(p.qTotProd), rtl::Variant(p.qVolTipo)});
  };
  for (const auto& d : m.infDoc.infMunDescarga) {
    for (const auto& x : d.infCTe) perigosos(x.chCTe, x.peri);
    for (const auto& x : d.infNFe) perigosos(x.chNFe, x.peri);
  }
}

void TDAMDFeDados::PreencherEventosMDFe() {
  auto& ds = DS("Eventos");
  // Emptied before the test of the lot, so that a call without one leaves no events from an
  // earlier print.
  ds.EmptyDataSet();
  if (!EventoMDFe) return;
  for (const auto& item : EventoMDFe->Evento) {
    const TInfEvento& e = item.InfEvento;
    const TRetInfEvento& r = item.RetInfEvento;
    ds.Append();
    // An event built here for sending carries its version only in the lot.
    dfe::PreencherEventoImpresso(ds, e, r, e.chMDFe, DescricaoTipoEvento(e.tpEvento),
                                 e.versaoEvento.empty() ? EventoMDFe->Versao : e.versaoEvento);
    // One event from outside production is enough to mark the whole print; a later production
    // event does not clear the mark.
    if (e.tpAmb != foundation::taProducao) Homologacao = true;
    auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
    set("dhRegEvento", rtl::Variant::FromDateTime(r.dhRegEvento));
    // The event details go into the fields that Campos() adds for the MDF-e. xJust is not among
    // those, so it has to come from report::CamposEventos().
    const TDetEvento& d = e.detEvento;
    set("xJust", d.xJust);
    set("xNome", d.xNome);
    // An event without a CPF leaves the field unset instead of passing an empty number to the
    // formatter.
    if (!d.CPF.empty()) set("CPF", foundation::FormatarCPF(d.CPF));
    set("nProtEvento", d.nProt);
    set("dtEnc", rtl::Variant::FromDateTime(d.dtEnc));
    set("cUf", d.cUF);
    set("cMun", d.cMun);
    ds.Post();
  }
}

}  // namespace mdfe
