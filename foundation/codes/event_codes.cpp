/*
 * Converts fiscal event types and several small code sets between message text and enumerations,
 * using tables built at compile time. The event table is written once as rows of type, code and
 * literal, then split into columns so that an ordinal can index the codes directly. The smaller
 * sets are pair tables whose first row is also the answer for unknown text. Each public function
 * only hands its argument to one of these tables. Text conversions report a miss through ok alone,
 * so callers must test it before trusting the value.
 */
#include "foundation/codes/event_codes.h"

#include "foundation/codes/fis_conversao.h"
#include "foundation/codes/ordinais.h"

namespace foundation {

namespace {

// The literal is stored rather than derived from the enumerator, whose spelling can differ:
// teautorizadoRedespIntermed is paired with "AutorizadoRedespIntermed".
struct TEvento {
  TfisTpEvento Tipo;
  std::string_view Codigo;
  std::string_view Literal;
};

// One row per type, in ordinal order.
constexpr TEvento kEventos[] = {
    {teNaoMapeado, "-99999", "NaoMapeado"},
    {teCCe, "110110", "CCe"},
    {teCancelamento, "110111", "Cancelamento"},
    {teManifDestConfirmacao, "210200", "ManifDestConfirmacao"},
    {teManifDestCiencia, "210210", "ManifDestCiencia"},
    {teManifDestDesconhecimento, "210220", "ManifDestDesconhecimento"},
    {teManifDestOperNaoRealizada, "210240", "ManifDestOperNaoRealizada"},
    {teEncerramento, "110112", "Encerramento"},
    {teEPEC, "110113", "EPEC"},
    {teInclusaoCondutor, "110114", "InclusaoCondutor"},
    {teMultiModal, "110160", "MultiModal"},
    {teRegistroPassagem, "310620", "RegistroPassagem"},
    {teRegistroPassagemBRId, "510620", "RegistroPassagemBRId"},
    {teEPECNFe, "110140", "EPECNFe"},
    {teRegistroCTe, "610600", "RegistroCTe"},
    {teRegistroPassagemNFeCancelado, "610501", "RegistroPassagemNFeCancelado"},
    {teRegistroPassagemNFeRFID, "610550", "RegistroPassagemNFeRFID"},
    {teCTeCancelado, "610601", "CTeCancelado"},
    {teMDFeCancelado, "610611", "MDFeCancelado"},
    {teVistoriaSuframa, "990900", "VistoriaSuframa"},
    {tePedProrrog1, "111500", "PedProrrog1"},
    {tePedProrrog2, "111501", "PedProrrog2"},
    {teCanPedProrrog1, "111502", "CanPedProrrog1"},
    {teCanPedProrrog2, "111503", "CanPedProrrog2"},
    {teEventoFiscoPP1, "411500", "EventoFiscoPP1"},
    {teEventoFiscoPP2, "411501", "EventoFiscoPP2"},
    {teEventoFiscoCPP1, "411502", "EventoFiscoCPP1"},
    {teEventoFiscoCPP2, "411503", "EventoFiscoCPP2"},
    {teRegistroPassagemNFe, "610500", "RegistroPassagemNFe"},
    {teConfInternalizacao, "990910", "ConfInternalizacao"},
    {teCTeAutorizado, "000000", "CTeAutorizado"},
    {teMDFeAutorizado, "610610", "MDFeAutorizado"},
    {tePrestDesacordo, "610110", "PrestDesacordo"},
    {teGTV, "110170", "GTV"},
    {teMDFeAutorizado2, "310610", "MDFeAutorizado2"},
    {teNaoEmbarque, "110115", "NaoEmbarque"},
    {teMDFeCancelado2, "310611", "MDFeCancelado2"},
    {teMDFeAutorizadoComCTe, "610614", "MDFeAutorizadoComCTe"},
    {teRegPasNfeProMDFe, "610510", "RegPasNfeProMDFe"},
    {teRegPasNfeProMDFeCte, "610514", "RegPasNfeProMDFeCte"},
    {teRegPasAutMDFeComCte, "610554", "RegPasAutMDFeComCte"},
    {teCancelamentoMDFeAutComCTe, "610615", "CancelamentoMDFeAutComCTe"},
    {teAverbacaoExportacao, "790700", "AverbacaoExportacao"},
    {teAutCteComplementar, "240130", "AutCteComplementar"},
    {teCancCteComplementar, "240131", "CancCteComplementar"},
    {teCTeSubstituicao, "240140", "CTeSubstituicao"},
    {teCTeAnulacao, "240150", "CTeAnulacao"},
    {teLiberacaoEPEC, "240160", "LiberacaoEPEC"},
    {teLiberacaoPrazoCanc, "240170", "LiberacaoPrazoCanc"},
    {teAutorizadoRedespacho, "440130", "AutorizadoRedespacho"},
    {teautorizadoRedespIntermed, "440140", "AutorizadoRedespIntermed"},
    {teAutorizadoSubcontratacao, "440150", "AutorizadoSubcontratacao"},
    {teautorizadoServMultimodal, "440160", "AutorizadoServMultimodal"},
};
constexpr std::size_t kQtdEventos = std::size(kEventos);
// The bound names the last enumerator, so a type appended to the enumeration needs its row in the
// table and its name here.
static_assert(kQtdEventos == teautorizadoServMultimodal + 1);

// The code lookup trusts position and never reads Tipo, so two swapped rows would silently
// exchange their codes. For example, teCCe has ordinal 1 and must stay in row 1 to yield "110110".
constexpr bool EventosEmOrdem() {
  for (std::size_t i = 0; i < kQtdEventos; ++i) {
    if (static_cast<std::size_t>(kEventos[i].Tipo) != i) return false;
  }
  return true;
}
static_assert(EventosEmOrdem(), "the event-code table is indexed by the ordinal");

// Copies one member of every row into its own array, the member being chosen by the template
// argument. The views point at string literals, so they stay valid for the whole run.
template <std::string_view TEvento::*Coluna>
constexpr std::array<std::string_view, kQtdEventos> ColunaEventos() {
  std::array<std::string_view, kQtdEventos> r{};
  for (std::size_t i = 0; i < kQtdEventos; ++i) r[i] = kEventos[i].*Coluna;
  return r;
}

// Indexed table: the code at the position of each ordinal.
constexpr auto kCodigosEventos = ColunaEventos<&TEvento::Codigo>();
// Pair table of the literals (value = position).
constexpr auto kLiteraisEventos = ColunaEventos<&TEvento::Literal>();
// EnumToCodigo expects a list of values beside the codes; here that list is simply 0, 1, 2 and so
// on.
constexpr auto kOrdinaisEventos = Ordinais<kQtdEventos>();

// The codes have gaps, so ordinals and codes diverge: "5" converts to tpaCodigo5, whose ordinal is
// 3. A text such as "4" gives tpaCodigo1 with ok false.
constexpr auto kTipoAutor = TabelaPares<TfisTipoAutor>({
    {"1", tpaCodigo1},
    {"2", tpaCodigo2},
    {"3", tpaCodigo3},
    {"5", tpaCodigo5},
    {"6", tpaCodigo6},
    {"9", tpaCodigo9},
});

// An unknown text yields smfCodigo0, the same value as a genuine "0"; only ok tells them apart.
constexpr auto kSituacaoManifestacao = TabelaPares<TfisSituacaoManifestacao>({
    {"0", smfCodigo0},
    {"1", smfCodigo1},
    {"2", smfCodigo2},
    {"3", smfCodigo3},
    {"4", smfCodigo4},
});

// Codes start at 1 and ordinals at 0, so casting the number read from a message would be off by
// one.
constexpr auto kSituacaoNFe = TabelaPares<TfisSituacaoNFe>({
    {"1", sitCodigo1},
    {"2", sitCodigo2},
    {"3", sitCodigo3},
    {"4", sitCodigo4},
});

// The leading zero is part of the code: "1" does not match "01" and falls back to modCodigo01 with
// ok false.
constexpr auto kModalCTe = TabelaPares<TfisModalCTe>({
    {"01", modCodigo01},
    {"02", modCodigo02},
    {"03", modCodigo03},
    {"04", modCodigo04},
    {"05", modCodigo05},
    {"06", modCodigo06},
});

constexpr auto kIndicadorEmissor = TabelaPares<TfisIndicadorEmissor>({
    {"0", ieTodos},
    {"1", ieRaizCNPJDiferente},
});

// On unknown text the fallback says there are no more documents, so a loop that ignores ok would
// stop early.
constexpr auto kIndicadorContinuacao = TabelaPares<TfisIndicadorContinuacao>({
    {"0", icNaoPossuiMaisDocumentos},
    {"1", icPossuiMaisDocumentos},
});

// Row order matters here too: ioConsultaCSC stands first and is therefore what unknown text
// converts to.
constexpr auto kIndOperacao = TabelaPares<TfisIndOperacao>({
    {"1", ioConsultaCSC},
    {"2", ioNovoCSC},
    {"3", ioRevogaCSC},
});

}  // namespace

std::string TpEventoToStr(TfisTpEvento v) { return EnumToCodigoTabela(v, kCodigosEventos); }
// The position found is the ordinal itself, hence the plain cast. "-99999" also gives
// teNaoMapeado, but with ok true, unlike an unknown code.
TfisTpEvento StrToTpEvento(bool& ok, std::string_view s) {
  return static_cast<TfisTpEvento>(CodigoToEnumTabela(ok, s, kCodigosEventos));
}
// Searches the ordinals for the value instead of indexing; as each ordinal occurs once, the result
// is the literal of that type's row.
std::string TpEventoToLiteral(TfisTpEvento v) {
  return EnumToCodigo(v, kLiteraisEventos, kOrdinaisEventos);
}

// All six ordinals are below the row count, so ParaCodigo answers from its precomputed row index
// without a search.
std::string TipoAutorToStr(TfisTipoAutor v) { return kTipoAutor.ParaCodigo(v); }
TfisTipoAutor StrToTipoAutor(bool& ok, std::string_view s) { return kTipoAutor.ParaValor(ok, s); }

TfisSituacaoManifestacao StrToSituacaoManifestacao(bool& ok, std::string_view s) {
  return kSituacaoManifestacao.ParaValor(ok, s);
}

std::string SituacaoNFeToStr(TfisSituacaoNFe v) { return kSituacaoNFe.ParaCodigo(v); }
TfisSituacaoNFe StrToSituacaoNFe(bool& ok, std::string_view s) { return kSituacaoNFe.ParaValor(ok, s); }

TfisModalCTe StrToModal(bool& ok, std::string_view s) { return kModalCTe.ParaValor(ok, s); }

std::string IndicadorEmissorToStr(TfisIndicadorEmissor v) { return kIndicadorEmissor.ParaCodigo(v); }
TfisIndicadorEmissor StrToIndicadorEmissor(bool& ok, std::string_view s) {
  return kIndicadorEmissor.ParaValor(ok, s);
}

std::string IndicadorContinuacaoToStr(TfisIndicadorContinuacao v) {
  return kIndicadorContinuacao.ParaCodigo(v);
}
TfisIndicadorContinuacao StrToIndicadorContinuacao(bool& ok, std::string_view s) {
  return kIndicadorContinuacao.ParaValor(ok, s);
}

std::string IndOperacaoToStr(TfisIndOperacao v) { return kIndOperacao.ParaCodigo(v); }
TfisIndOperacao StrToIndOperacao(bool& ok, std::string_view s) { return kIndOperacao.ParaValor(ok, s); }

}  // namespace foundation
