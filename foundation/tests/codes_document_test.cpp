/*
 * Pins the conversions between document enumerations and their text codes in both directions.
 * Writing is checked by joining a whole table's codes into one string, reading by feeding codes
 * back and by probing texts just outside each table. A reader gives two results, a value and a
 * success flag, and both are checked because a failed read still yields an ordinary-looking value.
 * Printed descriptions are compared with arrays indexed by enumeration value. The tests share no
 * state, so their order does not matter.
 */
#include "foundation/codes/document_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/tests/codes_test_util.h"

namespace {

using namespace foundation;
using namespace foundation::codes_test;

// Each expected string joins one table's codes with "|" in the order of the enumeration's values,
// ending at the value passed as second argument. Moving, inserting or dropping a value before that
// last one changes the string.
TEST(CodigosDocumento, WrittenCodesInOrdinalOrder) {
  EXPECT_EQ(Codigos(TipoAmbienteToStr, taHomologacao), "1|2");
  EXPECT_EQ(Codigos(TipoEmissaoToStr, teOffLine), "1|2|3|4|5|6|7|8|9");
  EXPECT_EQ(Codigos(TipoImpressaoToStr, tiMsgEletronica), "0|1|2|3|4|5");
  EXPECT_EQ(Codigos(ProcessoEmissaoToStr, peContribuinteAplicativoFisco), "0|1|2|3");
  // The trailing bar matters: ipNenhum comes after "2" and writes an empty code.
  EXPECT_EQ(Codigos(IndicadorPagamentoToStr, ipNenhum), "0|1|2|");
  EXPECT_EQ(Codigos(DestinoOperacaoToStr, doExterior), "1|2|3");
  EXPECT_EQ(Codigos(ConsumidorFinalToStr, cfConsumidorFinal), "0|1");
  // Position and code part ways here: pcOutros is the seventh value, at ordinal 6, but writes "9".
  EXPECT_EQ(Codigos(PresencaCompradorToStr, pcOutros), "0|1|2|3|4|5|9");
  EXPECT_EQ(Codigos(indIEDestToStr, inNaoContribuinte), "1|2|9");
  // The empty code stands first in this table, so the string opens with a bar.
  EXPECT_EQ(Codigos(ECFModRefToStr, ECFModRef2D), "|2B|2C|2D");
  EXPECT_EQ(Codigos(IndicadorProcessoToStr, ipOutros), "0|1|2|3|9");
  EXPECT_EQ(Codigos(TipoViaTranspToStr, tvHandcarry), "1|2|3|4|5|6|7|8|9|10|11|12");
  EXPECT_EQ(Codigos(TipoIntermedioToStr, tiEncomenda), "1|2|3");
  EXPECT_EQ(Codigos(tpIntegraToStr, tiPagNaoIntegrado), "|1|2");
  EXPECT_EQ(Codigos(IndicadorTotalToStr, itNaoSomaTotalNFe), "1|0");
  EXPECT_EQ(Codigos(FormaPagamentoToStr, fpOutro), "01|02|03|04|05|10|11|12|13|14|15|90|99");
  EXPECT_EQ(Codigos(BandeiraCartaoToStr, bcOutros), "01|02|03|04|05|06|07|08|09|99");
}

// The round trip holds only while no two values of a table share a code, since a text can read
// back as just one value.
TEST(CodigosDocumento, EveryValueReadsBackFromItsCode) {
  EsperaIda(TipoAmbienteToStr, StrToTipoAmbiente, taHomologacao);
  EsperaIda(TipoEmissaoToStr, StrToTipoEmissao, teOffLine);
  EsperaIda(TipoImpressaoToStr, StrToTipoImpressao, tiMsgEletronica);
  EsperaIda(ProcessoEmissaoToStr, StrToProcessoEmissao, peContribuinteAplicativoFisco);
  EsperaIda(IndicadorPagamentoToStr, StrToIndicadorPagamento, ipNenhum);
  EsperaIda(DestinoOperacaoToStr, StrToDestinoOperacao, doExterior);
  EsperaIda(ConsumidorFinalToStr, StrToConsumidorFinal, cfConsumidorFinal);
  EsperaIda(PresencaCompradorToStr, StrToPresencaComprador, pcOutros);
  EsperaIda(indIEDestToStr, StrToindIEDest, inNaoContribuinte);
  EsperaIda(ECFModRefToStr, StrToECFModRef, ECFModRef2D);
  EsperaIda(IndicadorProcessoToStr, StrToIndicadorProcesso, ipOutros);
  EsperaIda(TipoViaTranspToStr, StrToTipoViaTransp, tvHandcarry);
  EsperaIda(TipoIntermedioToStr, StrToTipoIntermedio, tiEncomenda);
  EsperaIda(tpIntegraToStr, StrTotpIntegra, tiPagNaoIntegrado);
  EsperaIda(IndicadorTotalToStr, StrToIndicadorTotal, itNaoSomaTotalNFe);
  EsperaIda(FormaPagamentoToStr, StrToFormaPagamento, fpOutro);
  EsperaIda(BandeiraCartaoToStr, StrToBandeiraCartao, bcOutros);
}

TEST(CodigosDocumento, EmptyAndUnlistedCodes) {
  // The empty text is a code of three tables only.
  EsperaLeitura(StrToIndicadorPagamento, "", ipNenhum, true);
  EsperaLeitura(StrToECFModRef, "", ECFModRefVazio, true);
  EsperaLeitura(StrTotpIntegra, "", tiNaoInformado, true);
  EsperaLeitura(StrToTipoAmbiente, "", taProducao, false);
  EsperaLeitura(StrToTipoAmbiente, "3", taProducao, false);
  EsperaLeitura(StrToTipoEmissao, "0", teNormal, false);
  // The fallback is ipVista and not ipNenhum, so a caller that ignores the flag would take an
  // unlisted code for a real indicator.
  EsperaLeitura(StrToIndicadorPagamento, "3", ipVista, false);
  // indTot runs against the ordinals: the fallback is itNaoSomaTotalNFe.
  EXPECT_EQ(IndicadorTotalToStr(itSomaTotalNFe), "1");
  EsperaLeitura(StrToIndicadorTotal, "2", itNaoSomaTotalNFe, false);
  EsperaLeitura(StrToIndicadorTotal, "", itNaoSomaTotalNFe, false);
  // "9" in three tables; "6" in none of indPres.
  EsperaLeitura(StrToPresencaComprador, "9", pcOutros, true);
  EsperaLeitura(StrToindIEDest, "9", inNaoContribuinte, true);
  EsperaLeitura(StrToIndicadorProcesso, "9", ipOutros, true);
  EsperaLeitura(StrToPresencaComprador, "6", pcNao, false);
  EsperaLeitura(StrToindIEDest, "3", inContribuinte, false);
  // Letter case is ignored on reading, although the table writes "2B".
  EsperaLeitura(StrToECFModRef, "2b", ECFModRef2B, true);
  // This gives the same value as the empty text does above; only the flag tells a bad code from an
  // absent one.
  EsperaLeitura(StrToECFModRef, "2A", ECFModRefVazio, false);
  EsperaLeitura(StrToTipoViaTransp, "13", tvMaritima, false);
  // Codes are compared as text and not as numbers, so "01" does not stand for "1".
  EsperaLeitura(StrToTipoViaTransp, "01", tvMaritima, false);
  // Payment codes have two digits.
  EsperaLeitura(StrToFormaPagamento, "1", fpDinheiro, false);
  // The code is looked up and not computed from the position: "90" belongs to the twelfth value,
  // at ordinal 11.
  EsperaLeitura(StrToFormaPagamento, "90", fpSemPagamento, true);
  EsperaLeitura(StrToBandeiraCartao, "9", bcVisa, false);
  EsperaLeitura(StrToDestinoOperacao, "0", doInterna, false);
  EsperaLeitura(StrToConsumidorFinal, "2", cfNao, false);
  EsperaLeitura(StrToTipoIntermedio, "4", tiContaPropria, false);
  EsperaLeitura(StrToTipoImpressao, "6", tiSemGeracao, false);
  EsperaLeitura(StrToProcessoEmissao, "4", peAplicativoContribuinte, false);
}

TEST(CodigosDocumento, PrintedDescriptions) {
  const char* const formas[] = {"Dinheiro",         "Cheque",          "Cartão de Crédito",
                                "Cartão de Débito", "Crédito Loja",    "Vale Alimentação",
                                "Vale Refeição",    "Vale Presente",   "Vale Combustível",
                                "Duplicata Mercantil", "Boleto Bancário", "Sem Pagamento",
                                "Outro"};
  // The size check must come first and must be fatal, because the loop indexes the array by
  // enumeration value and a shorter array would be read past its end. With fpOutro at 12, 13
  // descriptions are needed.
  ASSERT_EQ(std::size(formas), static_cast<std::size_t>(fpOutro) + 1);
  for (int v = fpDinheiro; v <= fpOutro; ++v) {
    EXPECT_EQ(FormaPagamentoToDescricao(static_cast<TfisFormaPagamento>(v)), formas[v]);
  }
  const char* const bandeiras[] = {"Visa", "MasterCard", "AmericanExpress", "Sorocred", "Diners Club",
                                   "Elo",  "Hipercard",  "Aura",            "Cabal",    "Outros"};
  ASSERT_EQ(std::size(bandeiras), static_cast<std::size_t>(bcOutros) + 1);
  for (int v = bcVisa; v <= bcOutros; ++v) {
    EXPECT_EQ(BandeiraCartaoToDescricao(static_cast<TfisBandeiraCartao>(v)), bandeiras[v]);
  }
}

}  // namespace
