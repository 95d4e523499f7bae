#pragma once
// Codes of the invoice header and of the operation, import and payment data,
// the printed descriptions of payment forms and card brands, and the setting
// enumerations of writers and printed documents that have no code.
#include <string>
#include <string_view>

namespace foundation {

// tpAmb
enum TfisTipoAmbiente { taProducao, taHomologacao };

// tpEmis; also the configured emission form.
enum TfisTipoEmissao {
  teNormal,
  teContingencia,
  teSCAN,
  teDPEC,
  teFSDA,
  teSVCAN,
  teSVCRS,
  teSVCSP,
  teOffLine,
};

// tpImp; also the printed-document type of the NF-e and MDF-e printing.
enum TfisTipoImpressao {
  tiSemGeracao,
  tiRetrato,
  tiPaisagem,
  tiSimplificado,
  tiNFCe,
  tiMsgEletronica,
};

// procEmi
enum TfisProcessoEmissao {
  peAplicativoContribuinte,
  peAvulsaFisco,
  peAvulsaContribuinte,
  peContribuinteAplicativoFisco,
};

// indPag
enum TfisIndicadorPagamento { ipVista, ipPrazo, ipOutras, ipNenhum };

// idDest
enum TfisDestinoOperacao { doInterna, doInterestadual, doExterior };

// indFinal
enum TfisConsumidorFinal { cfNao, cfConsumidorFinal };

// indPres
enum TfisPresencaComprador {
  pcNao,
  pcPresencial,
  pcInternet,
  pcTeleatendimento,
  pcEntregaDomicilio,
  pcPresencialForaEstabelecimento,
  pcOutros,
};

// indIEDest
enum TfisindIEDest { inContribuinte, inIsento, inNaoContribuinte };

// mod of a referenced fiscal-printer coupon.
enum TfisECFModRef { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };

// indProc
enum TfisIndicadorProcesso {
  ipSEFAZ,
  ipJusticaFederal,
  ipJusticaEstadual,
  ipSecexRFB,
  ipOutros,
};

// tpViaTransp of an import declaration.
enum TfisTipoViaTransp {
  tvMaritima,
  tvFluvial,
  tvLacustre,
  tvAerea,
  tvPostal,
  tvFerroviaria,
  tvRodoviaria,
  tvConduto,
  tvMeiosProprios,
  tvEntradaSaidaFicta,
  tvCourier,
  tvHandcarry,
};

// tpIntermedio of an import declaration.
enum TfisTipoIntermedio { tiContaPropria, tiContaOrdem, tiEncomenda };

// tpIntegra of a card payment.
enum TtpIntegra { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };

// indTot of an item: the codes run against the ordinals (itSomaTotalNFe is "1").
enum TfisIndicadorTotal { itSomaTotalNFe, itNaoSomaTotalNFe };

// tPag
enum TfisFormaPagamento {
  fpDinheiro,
  fpCheque,
  fpCartaoCredito,
  fpCartaoDebito,
  fpCreditoLoja,
  fpValeAlimentacao,
  fpValeRefeicao,
  fpValePresente,
  fpValeCombustivel,
  fpDuplicataMercantil,
  fpBoletoBancario,
  fpSemPagamento,
  fpOutro,
};

// tBand
enum TfisBandeiraCartao {
  bcVisa,
  bcMasterCard,
  bcAmericanExpress,
  bcSorocred,
  bcDinersClub,
  bcElo,
  bcHipercard,
  bcAura,
  bcCabal,
  bcOutros,
};

// ---- settings without a code ----
// Decimals of the printed document given as a count or as a mask.
enum TDetFormato { tdetInteger, tdetMascara };
// When a document writer writes its signature block.
enum TfisTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
// Base of the printed approximate-taxes percentage.
enum TfisPercentualTributos { ptValorProdutos, ptValorNF, ptPersonalizado };
// Position of the receipt stub of the printed invoice.
enum TPosRecibo { prCabecalho, prRodape, prEsquerda };
// Paper of the printed manifest.
enum TfisTamanhoPapel { tpA4, tpA4_2vias, tpA5 };
// Which unit, quantity and value the printed invoice shows.
enum TImprimirUnidQtdeValor { iuComercial, iuTributavel, iuComercialETributavel };

std::string TipoAmbienteToStr(TfisTipoAmbiente v);
TfisTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view s);

std::string TipoEmissaoToStr(TfisTipoEmissao v);
TfisTipoEmissao StrToTipoEmissao(bool& ok, std::string_view s);

std::string TipoImpressaoToStr(TfisTipoImpressao v);
TfisTipoImpressao StrToTipoImpressao(bool& ok, std::string_view s);

std::string ProcessoEmissaoToStr(TfisProcessoEmissao v);
TfisProcessoEmissao StrToProcessoEmissao(bool& ok, std::string_view s);

// ipNenhum is the empty code.
std::string IndicadorPagamentoToStr(TfisIndicadorPagamento v);
TfisIndicadorPagamento StrToIndicadorPagamento(bool& ok, std::string_view s);

std::string DestinoOperacaoToStr(TfisDestinoOperacao v);
TfisDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s);

std::string ConsumidorFinalToStr(TfisConsumidorFinal v);
TfisConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s);

std::string PresencaCompradorToStr(TfisPresencaComprador v);
TfisPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s);

std::string indIEDestToStr(TfisindIEDest v);
TfisindIEDest StrToindIEDest(bool& ok, std::string_view s);

// ECFModRefVazio is the empty code.
std::string ECFModRefToStr(TfisECFModRef v);
TfisECFModRef StrToECFModRef(bool& ok, std::string_view s);

std::string IndicadorProcessoToStr(TfisIndicadorProcesso v);
TfisIndicadorProcesso StrToIndicadorProcesso(bool& ok, std::string_view s);

std::string TipoViaTranspToStr(TfisTipoViaTransp v);
TfisTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s);

std::string TipoIntermedioToStr(TfisTipoIntermedio v);
TfisTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s);

// tiNaoInformado is the empty code.
std::string tpIntegraToStr(TtpIntegra v);
TtpIntegra StrTotpIntegra(bool& ok, std::string_view s);

// Fallback itNaoSomaTotalNFe (the first row, "0").
std::string IndicadorTotalToStr(TfisIndicadorTotal v);
TfisIndicadorTotal StrToIndicadorTotal(bool& ok, std::string_view s);

std::string FormaPagamentoToStr(TfisFormaPagamento v);
TfisFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s);
// Printed wording ("Cartão de Crédito").
std::string FormaPagamentoToDescricao(TfisFormaPagamento v);

std::string BandeiraCartaoToStr(TfisBandeiraCartao v);
TfisBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s);
// Printed wording ("AmericanExpress", "Diners Club").
std::string BandeiraCartaoToDescricao(TfisBandeiraCartao v);

}  // namespace foundation
