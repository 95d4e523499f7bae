/*
 * Converts the coded values of fiscal documents to enumerators and back. Each kind of value has
 * one constant table of text and enumerator pairs, which serves both directions: the ToStr
 * functions pass the enumerator to ParaCodigo, the StrTo functions pass the text and the caller's
 * flag to ParaValor. A new code is therefore added to the table and not to the functions.
 * Descriptions are kept apart: payment forms have a second table, card brands a switch.
 */
#include "foundation/codes/document_codes.h"

#include "foundation/codes/fis_conversao.h"

namespace foundation {

namespace {

// The summaries of the web-service clients print this code, so production appears there as "1" and
// not as a word.
constexpr auto kTipoAmbiente = TabelaPares<TfisTipoAmbiente>({
    {"1", taProducao},
    {"2", taHomologacao},
});

// Each code is a single digit, which matches the one position the access key reserves for the
// emission type.
constexpr auto kTipoEmissao = TabelaPares<TfisTipoEmissao>({
    {"1", teNormal},
    {"2", teContingencia},
    {"3", teSCAN},
    {"4", teDPEC},
    {"5", teFSDA},
    {"6", teSVCAN},
    {"7", teSVCRS},
    {"8", teSVCSP},
    {"9", teOffLine},
});

// "0" is a value of its own here, so it must not be treated as a missing code.
constexpr auto kTipoImpressao = TabelaPares<TfisTipoImpressao>({
    {"0", tiSemGeracao},
    {"1", tiRetrato},
    {"2", tiPaisagem},
    {"3", tiSimplificado},
    {"4", tiNFCe},
    {"5", tiMsgEletronica},
});

constexpr auto kProcessoEmissao = TabelaPares<TfisProcessoEmissao>({
    {"0", peAplicativoContribuinte},
    {"1", peAvulsaFisco},
    {"2", peAvulsaContribuinte},
    {"3", peContribuinteAplicativoFisco},
});

// The empty text has its own row: ipNenhum is written as nothing, and a field left empty is a
// known value, not an unknown code.
constexpr auto kIndicadorPagamento = TabelaPares<TfisIndicadorPagamento>({
    {"0", ipVista},
    {"1", ipPrazo},
    {"2", ipOutras},
    {"", ipNenhum},
});

constexpr auto kDestinoOperacao = TabelaPares<TfisDestinoOperacao>({
    {"1", doInterna},
    {"2", doInterestadual},
    {"3", doExterior},
});

constexpr auto kConsumidorFinal = TabelaPares<TfisConsumidorFinal>({
    {"0", cfNao},
    {"1", cfConsumidorFinal},
});

// The codes jump from "5" to "9", so they cannot be worked out from a row's position; the same
// holds for kindIEDest and kIndicadorProcesso.
constexpr auto kPresencaComprador = TabelaPares<TfisPresencaComprador>({
    {"0", pcNao},
    {"1", pcPresencial},
    {"2", pcInternet},
    {"3", pcTeleatendimento},
    {"4", pcEntregaDomicilio},
    {"5", pcPresencialForaEstabelecimento},
    {"9", pcOutros},
});

constexpr auto kindIEDest = TabelaPares<TfisindIEDest>({
    {"1", inContribuinte},
    {"2", inIsento},
    {"9", inNaoContribuinte},
});

// These codes mix a digit and a letter, one reason the tables hold text instead of numbers.
constexpr auto kECFModRef = TabelaPares<TfisECFModRef>({
    {"", ECFModRefVazio},
    {"2B", ECFModRef2B},
    {"2C", ECFModRef2C},
    {"2D", ECFModRef2D},
});

// The prefix ip is shared with the payment indicator: ipOutros here is "9", while ipOutras there
// is "2".
constexpr auto kIndicadorProcesso = TabelaPares<TfisIndicadorProcesso>({
    {"0", ipSEFAZ},
    {"1", ipJusticaFederal},
    {"2", ipJusticaEstadual},
    {"3", ipSecexRFB},
    {"9", ipOutros},
});

// The codes have no leading zero and grow to two characters from "10" on, unlike the payment
// forms, which are written "01".
constexpr auto kTipoViaTransp = TabelaPares<TfisTipoViaTransp>({
    {"1", tvMaritima},
    {"2", tvFluvial},
    {"3", tvLacustre},
    {"4", tvAerea},
    {"5", tvPostal},
    {"6", tvFerroviaria},
    {"7", tvRodoviaria},
    {"8", tvConduto},
    {"9", tvMeiosProprios},
    {"10", tvEntradaSaidaFicta},
    {"11", tvCourier},
    {"12", tvHandcarry},
});

// The prefix ti also serves the print types and the payment integration; the enumerators have to
// stay distinct across the three.
constexpr auto kTipoIntermedio = TabelaPares<TfisTipoIntermedio>({
    {"1", tiContaPropria},
    {"2", tiContaOrdem},
    {"3", tiEncomenda},
});

// Empty text stands for tiNaoInformado, so leaving the field out differs from "2", which states
// that the payment is not integrated.
constexpr auto ktpIntegra = TabelaPares<TtpIntegra>({
    {"", tiNaoInformado},
    {"1", tiPagIntegrado},
    {"2", tiPagNaoIntegrado},
});

// The rows run against the ordinals, so the fallback is itNaoSomaTotalNFe.
constexpr auto kIndicadorTotal = TabelaPares<TfisIndicadorTotal>({
    {"0", itNaoSomaTotalNFe},
    {"1", itSomaTotalNFe},
});

// Codes have two digits with the zero written, and leave gaps after "05" and "15". A form added
// here also needs a row in kFormaPagamentoDescricao.
constexpr auto kFormaPagamento = TabelaPares<TfisFormaPagamento>({
    {"01", fpDinheiro},
    {"02", fpCheque},
    {"03", fpCartaoCredito},
    {"04", fpCartaoDebito},
    {"05", fpCreditoLoja},
    {"10", fpValeAlimentacao},
    {"11", fpValeRefeicao},
    {"12", fpValePresente},
    {"13", fpValeCombustivel},
    {"14", fpDuplicataMercantil},
    {"15", fpBoletoBancario},
    {"90", fpSemPagamento},
    {"99", fpOutro},
});

// The description takes the place of the code, so the same look-up by enumerator returns a
// readable name. The rows must cover the same enumerators as kFormaPagamento.
constexpr auto kFormaPagamentoDescricao = TabelaPares<TfisFormaPagamento>({
    {"Dinheiro", fpDinheiro},
    {"Cheque", fpCheque},
    {"Cartão de Crédito", fpCartaoCredito},
    {"Cartão de Débito", fpCartaoDebito},
    {"Crédito Loja", fpCreditoLoja},
    {"Vale Alimentação", fpValeAlimentacao},
    {"Vale Refeição", fpValeRefeicao},
    {"Vale Presente", fpValePresente},
    {"Vale Combustível", fpValeCombustivel},
    {"Duplicata Mercantil", fpDuplicataMercantil},
    {"Boleto Bancário", fpBoletoBancario},
    {"Sem Pagamento", fpSemPagamento},
    {"Outro", fpOutro},
});

// A brand added here also needs a case in BandeiraCartaoToDescricao, which does not read this
// table.
constexpr auto kBandeiraCartao = TabelaPares<TfisBandeiraCartao>({
    {"01", bcVisa},
    {"02", bcMasterCard},
    {"03", bcAmericanExpress},
    {"04", bcSorocred},
    {"05", bcDinersClub},
    {"06", bcElo},
    {"07", bcHipercard},
    {"08", bcAura},
    {"09", bcCabal},
    {"99", bcOutros},
});

}  // namespace

std::string TipoAmbienteToStr(TfisTipoAmbiente v) { return kTipoAmbiente.ParaCodigo(v); }
// ok is handed on by reference; this function neither sets nor tests it, so the caller has to look
// at it before relying on the result. The other StrTo functions work the same way.
TfisTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view s) { return kTipoAmbiente.ParaValor(ok, s); }

std::string TipoEmissaoToStr(TfisTipoEmissao v) { return kTipoEmissao.ParaCodigo(v); }
TfisTipoEmissao StrToTipoEmissao(bool& ok, std::string_view s) { return kTipoEmissao.ParaValor(ok, s); }

std::string TipoImpressaoToStr(TfisTipoImpressao v) { return kTipoImpressao.ParaCodigo(v); }
TfisTipoImpressao StrToTipoImpressao(bool& ok, std::string_view s) {
  return kTipoImpressao.ParaValor(ok, s);
}

std::string ProcessoEmissaoToStr(TfisProcessoEmissao v) { return kProcessoEmissao.ParaCodigo(v); }
TfisProcessoEmissao StrToProcessoEmissao(bool& ok, std::string_view s) {
  return kProcessoEmissao.ParaValor(ok, s);
}

// An empty result is a regular answer here, for ipNenhum; callers cannot take it as a sign of
// failure.
std::string IndicadorPagamentoToStr(TfisIndicadorPagamento v) { return kIndicadorPagamento.ParaCodigo(v); }
TfisIndicadorPagamento StrToIndicadorPagamento(bool& ok, std::string_view s) {
  return kIndicadorPagamento.ParaValor(ok, s);
}

std::string DestinoOperacaoToStr(TfisDestinoOperacao v) { return kDestinoOperacao.ParaCodigo(v); }
TfisDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s) {
  return kDestinoOperacao.ParaValor(ok, s);
}

std::string ConsumidorFinalToStr(TfisConsumidorFinal v) { return kConsumidorFinal.ParaCodigo(v); }
TfisConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s) {
  return kConsumidorFinal.ParaValor(ok, s);
}

std::string PresencaCompradorToStr(TfisPresencaComprador v) { return kPresencaComprador.ParaCodigo(v); }
TfisPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s) {
  return kPresencaComprador.ParaValor(ok, s);
}

std::string indIEDestToStr(TfisindIEDest v) { return kindIEDest.ParaCodigo(v); }
TfisindIEDest StrToindIEDest(bool& ok, std::string_view s) { return kindIEDest.ParaValor(ok, s); }

// ECFModRefVazio gives empty text, the others their two-character code.
std::string ECFModRefToStr(TfisECFModRef v) { return kECFModRef.ParaCodigo(v); }
TfisECFModRef StrToECFModRef(bool& ok, std::string_view s) { return kECFModRef.ParaValor(ok, s); }

std::string IndicadorProcessoToStr(TfisIndicadorProcesso v) { return kIndicadorProcesso.ParaCodigo(v); }
TfisIndicadorProcesso StrToIndicadorProcesso(bool& ok, std::string_view s) {
  return kIndicadorProcesso.ParaValor(ok, s);
}

std::string TipoViaTranspToStr(TfisTipoViaTransp v) { return kTipoViaTransp.ParaCodigo(v); }
TfisTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s) {
  return kTipoViaTransp.ParaValor(ok, s);
}

std::string TipoIntermedioToStr(TfisTipoIntermedio v) { return kTipoIntermedio.ParaCodigo(v); }
TfisTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s) {
  return kTipoIntermedio.ParaValor(ok, s);
}

std::string tpIntegraToStr(TtpIntegra v) { return ktpIntegra.ParaCodigo(v); }
TtpIntegra StrTotpIntegra(bool& ok, std::string_view s) { return ktpIntegra.ParaValor(ok, s); }

// The code follows the meaning, not the ordinal: itSomaTotalNFe gives "1", though the rows run
// against the enumerators' order.
std::string IndicadorTotalToStr(TfisIndicadorTotal v) { return kIndicadorTotal.ParaCodigo(v); }
TfisIndicadorTotal StrToIndicadorTotal(bool& ok, std::string_view s) {
  return kIndicadorTotal.ParaValor(ok, s);
}

std::string FormaPagamentoToStr(TfisFormaPagamento v) { return kFormaPagamento.ParaCodigo(v); }
TfisFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s) {
  return kFormaPagamento.ParaValor(ok, s);
}
// For display only: fpCartaoCredito gives "Cartão de Crédito" here and "03" from
// FormaPagamentoToStr. No function here leads back from a description to the enumerator.
std::string FormaPagamentoToDescricao(TfisFormaPagamento v) {
  return kFormaPagamentoDescricao.ParaCodigo(v);
}

std::string BandeiraCartaoToStr(TfisBandeiraCartao v) { return kBandeiraCartao.ParaCodigo(v); }
TfisBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s) {
  return kBandeiraCartao.ParaValor(ok, s);
}

// The switch has no default, so a compiler that checks enumerations can point out a brand without
// a case.
std::string BandeiraCartaoToDescricao(TfisBandeiraCartao v) {
  switch (v) {
    case bcVisa: return "Visa";
    case bcMasterCard: return "MasterCard";
    case bcAmericanExpress: return "AmericanExpress";
    case bcSorocred: return "Sorocred";
    case bcDinersClub: return "Diners Club";
    case bcElo: return "Elo";
    case bcHipercard: return "Hipercard";
    case bcAura: return "Aura";
    case bcCabal: return "Cabal";
    case bcOutros: return "Outros";
  }
  // Reached only by a value outside the listed brands, for example one cast from a number; it gets
  // empty text and no error.
  return {};
}

}  // namespace foundation
