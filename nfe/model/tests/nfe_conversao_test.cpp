/*
 * Checks the conversions between the invoice enumerations and their codes, printed descriptions,
 * schema names and version numbers. Parsers return a value and report through a bool whether the
 * text was known; the helper Le checks both at once. StrToSchemaNFe has no flag and signals a
 * failure with -1. Conversions to text take unknown input too, and the expected fallback differs
 * from one function to the next.
 */
#include "nfe/model/nfe_conversao.h"

#include <gtest/gtest.h>

#include <string_view>

namespace nfe {
namespace {

// The text converts to `esperado` and sets the flag to `valido`. The flag
// starts at the other value, so a conversion that leaves it alone fails.
template <class T>
::testing::AssertionResult Le(T (*conversao)(bool&, std::string_view), std::string_view texto,
                              T esperado, bool valido) {
  // T is deduced from the function passed in as well as from the expected value, so an expectation
  // of the wrong enumeration does not compile.
  bool ok = !valido;
  const T lido = conversao(ok, texto);
  if (lido == esperado && ok == valido) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << texto << "\" gives " << static_cast<int>(lido)
                                       << " with the flag " << ok;
}

// Codes do not follow the order of the enumerators: toOutros is written as 0 although
// toVendaConcessionaria comes first. Casting an enumerator to a number is thus no substitute for
// these functions.
TEST(NFeConversao, CodesBothWays) {
  bool ok = false;
  EXPECT_EQ(TipoNFeToStr(tnSaida), "1");
  EXPECT_TRUE(Le(StrToTipoNFe, "0", tnEntrada, true));
  EXPECT_EQ(FinalidadeNFeToStr(fnDevolucao), "4");
  EXPECT_EQ(ModeloDFToStr(moNFCe), "65");
  EXPECT_TRUE(Le(StrToModeloDF, "65", moNFCe, true));
  EXPECT_EQ(TipoOperacaoToStr(toOutros), "0");
  EXPECT_EQ(StrToTipoOperacao(ok, "0"), toOutros);
  EXPECT_EQ(CondicaoVeiculoToStr(cvSemiAcabado), "3");
  EXPECT_EQ(TipoArmaToStr(taUsoRestrito), "1");
  EXPECT_EQ(IndicadorNFeToStr(inSemManifestacaoSemCiencia), "2");
  EXPECT_EQ(VersaoDFToStr(ve310), "3.10");
  // A value outside the enumeration gives an empty text instead of an error.
  EXPECT_EQ(VersaoDFToStr(static_cast<TfisVersaoDF>(9)), "");
  EXPECT_EQ(VersaoQrCodeToStr(veqr200), "2");

  // Unknown codes give the first value of the table with the flag false.
  EXPECT_TRUE(Le(StrToTipoNFe, "2", tnEntrada, false));
  EXPECT_TRUE(Le(StrToFinalidadeNFe, "5", fnNormal, false));
  EXPECT_TRUE(Le(StrToModeloDF, "58", moNFe, false));
  EXPECT_TRUE(Le(StrToIndicadorNFe, "3", inTodas, false));
  EXPECT_TRUE(Le(StrToTipoOperacao, "4", toVendaConcessionaria, false));
  EXPECT_TRUE(Le(StrToCondicaoVeiculo, " 1", cvAcabado, false));
  EXPECT_TRUE(Le(StrToTipoArma, "2", taUsoPermitido, false));
}

// Here an empty text is valid and means ieNenhum, and lower case is accepted. An unknown letter
// falls back to ieRelevante, not to ieNenhum, so ignoring the flag would turn X into S.
TEST(NFeConversao, IndEscala) {
  EXPECT_TRUE(Le(StrToIndEscala, "", ieNenhum, true));
  EXPECT_TRUE(Le(StrToIndEscala, "s", ieRelevante, true));
  EXPECT_TRUE(Le(StrToIndEscala, "N", ieNaoRelevante, true));
  EXPECT_TRUE(Le(StrToIndEscala, "X", ieRelevante, false));
  EXPECT_EQ(IndEscalaToStr(ieNenhum), "");
  EXPECT_EQ(IndEscalaToStr(ieRelevante), "S");
}

// Code 9 is valid although 5 is not, so the codes have a gap. The description also depends on the
// layout version: code 0 reads EMITENTE for 2.00 but REMETENTE for 4.00.
TEST(NFeConversao, ModalidadeFrete) {
  EXPECT_TRUE(Le(StrToModalidadeFrete, "9", mfSemFrete, true));
  EXPECT_TRUE(Le(StrToModalidadeFrete, "5", mfContaEmitente, false));
  EXPECT_EQ(ModalidadeFreteToStr(mfProprioDestinatario), "4");
  EXPECT_EQ(ModalidadeFreteToDescricao(mfContaDestinatario, ve310), "1 - DEST/REM");
  EXPECT_EQ(ModalidadeFreteToDescricao(mfContaDestinatario, ve400), "1 - DESTINATARIO");
  EXPECT_EQ(ModalidadeFreteToDescricao(mfContaEmitente, ve200), "0 - EMITENTE");
  EXPECT_EQ(ModalidadeFreteToDescricao(mfContaEmitente, ve400), "0 - REMETENTE");
  EXPECT_EQ(ModalidadeFreteToDescricao(mfSemFrete, ve300), "9 - SEM FRETE");
}

TEST(NFeConversao, ServicesAndSchemas) {
  // Service names are matched without regard to case. Three layouts share the name RecepcaoEvento,
  // and reading it back gives lyRecepcaoEventoAN, so the other two do not survive a round trip.
  EXPECT_TRUE(Le(ServicoToLayoutNFe, "recepcaoevento", lyRecepcaoEventoAN, true));
  EXPECT_TRUE(Le(ServicoToLayoutNFe, "NFeAutorizacao", lyNfeAutorizacao, true));
  EXPECT_TRUE(Le(ServicoToLayoutNFe, "Inexistente", lyNfeRecepcao, false));
  for (auto ly : {lyRecepcaoEventoReservado, lyRecepcaoEvento, lyRecepcaoEventoAN})
    EXPECT_EQ(LayoutNFeToServico(ly), "RecepcaoEvento");
  EXPECT_EQ(LayoutNFeToServico(lyNFeDistribuicaoDFe), "NFeDistribuicaoDFe");
  // Several layouts can lead to one schema, as sending does through either service, and a number
  // outside the enumeration leads to schErro.
  EXPECT_EQ(LayoutNFeToSchema(lyNfeAutorizacao), schNfe);
  EXPECT_EQ(LayoutNFeToSchema(lyNfeRecepcao), schNfe);
  EXPECT_EQ(LayoutNFeToSchema(lyNfeRetAutorizacao), schretEnviNFe);
  EXPECT_EQ(LayoutNFeToSchema(lyNfeRetRecepcao), schconsReciNFe);
  EXPECT_EQ(LayoutNFeToSchema(lyEventoEPEC), scheventoEPEC);
  EXPECT_EQ(LayoutNFeToSchema(static_cast<TLayoutNFe>(17)), schErro);

  EXPECT_EQ(SchemaNFeToStr(schcancNFe), "cancNFe");
  EXPECT_EQ(SchemaNFeToStr(schErro), "Erro");
  EXPECT_EQ(SchemaNFeToStr(scheventoEPEC), "eventoEPEC");
  EXPECT_EQ(SchemaNFeToStr(schEnvEventoCancNFe), "EnvEventoCancNFe");
}

// The results fit a lookup that drops everything from the underscore, adds the prefix sch when it
// is absent, and then ignores case. So nfe_v4.00.xsd becomes schnfe and finds schNfe, while
// SCHresNFe gets a second prefix and is not found. The result is an int because -1 is no schema;
// schErro is a real entry with its own text. The closing loop needs the enumerators to be
// consecutive.
TEST(NFeConversao, StrToSchemaNFe) {
  struct Caso {
    const char* texto;
    int esperado;
  };
  const Caso casos[] = {
      {"resEvento_v1.01.xsd", schresEvento},
      {"schresNFe", schresNFe},  // no second prefix
      {"SCHresNFe", -1},         // the prefix test respects letter case
      {"RESNFE", schresNFe},
      {"nfe_v4.00.xsd", schNfe},
      {"procNFe_v4.00.xsd", schprocNFe},
      {"consStatServ_v4.00", schconsStatServ},
      {"Erro", schErro},
      {"distDFeInt", schdistDFeInt},
      {"", -1},
      {"_v4.00.xsd", -1},
      {"inexistente_v1.00.xsd", -1},
  };
  for (const auto& c : casos) EXPECT_EQ(StrToSchemaNFe(c.texto), c.esperado) << c.texto;
  // Every schema text reads back as its schema.
  for (int s = schErro; s <= scheventoEPEC; ++s)
    EXPECT_EQ(StrToSchemaNFe(SchemaNFeToStr(static_cast<TSchemaNFe>(s))), s);
}

// A number selects the highest version that does not exceed it: 3.05 gives ve300, 3.99 gives ve310
// and 10 gives ve400. Anything below 3, negative numbers included, gives ve200, and the flag is
// true in all these cases.
TEST(NFeConversao, Versions) {
  struct Caso {
    double numero;
    TfisVersaoDF versao;
  };
  const Caso casos[] = {{0, ve200},    {-7, ve200},   {2.0, ve200},  {2.99, ve200},
                        {3.0, ve300},  {3.05, ve300}, {3.1, ve310},  {3.10, ve310},
                        {3.99, ve310}, {4.0, ve400},  {4.01, ve400}, {10, ve400}};
  for (const auto& c : casos) {
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, c.numero), c.versao) << c.numero;
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(VersaoDFToDbl(ve200), 2.0);
  EXPECT_EQ(VersaoDFToDbl(ve300), 3.0);
  EXPECT_EQ(VersaoDFToDbl(ve310), 3.1);
  EXPECT_EQ(VersaoDFToDbl(ve400), 4.0);
  // An unknown version becomes 0.0, which DblToVersaoDF would read as ve200 with the flag true, so
  // the failure does not survive the trip back.
  EXPECT_EQ(VersaoDFToDbl(static_cast<TfisVersaoDF>(7)), 0.0);
  // Every version survives the round trip through its number.
  for (auto v : {ve200, ve300, ve310, ve400}) {
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(v)), v);
  }
  EXPECT_EQ(VersaoQrCodeToDbl(veqr000), 0.0);
  EXPECT_EQ(VersaoQrCodeToDbl(veqr100), 1.0);
  EXPECT_EQ(VersaoQrCodeToDbl(veqr200), 2.0);
  EXPECT_EQ(ModeloDFToPrefixo(moNFCe), "NFCe");
  EXPECT_EQ(ModeloDFToPrefixo(moNFe), "NFe");
}

// Known codes are joined to their text by a hyphen; unknown ones are put straight before the
// fallback text, without a separator. Accents are part of the comparison, so this file and the
// conversions need the same encoding.
TEST(NFeConversao, PrintedDescriptions) {
  EXPECT_EQ(CorDENATRANToDescricao("01"), "01-AMARELO");
  EXPECT_EQ(CorDENATRANToDescricao("16"), "16-FANTASIA");
  EXPECT_EQ(CorDENATRANToDescricao("99"), "99NÃO DEFINIDA");
  EXPECT_EQ(CorDENATRANToDescricao(""), "NÃO DEFINIDA");
  EXPECT_EQ(CorDENATRANToDescricao("AZ"), "AZNÃO DEFINIDA");
  EXPECT_EQ(VINToDescricao("R"), "R-REMARCADO");
  EXPECT_EQ(VINToDescricao("N"), "N-NORMAL");
  // VIN codes respect letter case, and an unknown one is left out of the result instead of being
  // put in front.
  EXPECT_EQ(VINToDescricao("r"), "NÃO DEFINIDA");
  EXPECT_EQ(RestricaoVeiculoToDescricao(0), "0-NÃO HÁ");
  EXPECT_EQ(RestricaoVeiculoToDescricao(9), "9-OUTRAS");
  EXPECT_EQ(RestricaoVeiculoToDescricao(5), "5NÃO DEFINIDO");
  // Padding to two digits belongs to the known entries: 5 prints as 05, but the unknown 8 stays a
  // single digit.
  EXPECT_EQ(EspecieVeiculoToDescricao(5), "05-TRAÇÃO");
  EXPECT_EQ(EspecieVeiculoToDescricao(8), "8NÃO DEFINIDA");
  EXPECT_EQ(TipoVeiculoToDescricao(1), "01-BICICLETA");
  EXPECT_EQ(TipoVeiculoToDescricao(26), "26-MOTOR-CASA");
  EXPECT_EQ(TipoVeiculoToDescricao(0), "0NÃO DEFINIDO");
  EXPECT_EQ(TipoVeiculoToDescricao(27), "27NÃO DEFINIDO");
  EXPECT_EQ(TipoCombustivelToDescricao("02"), "02-GASOLINA");
  EXPECT_EQ(TipoCombustivelToDescricao("18"), "18-GASOLINA/ELÉTRICO");
  EXPECT_EQ(TipoCombustivelToDescricao("19"), "19NÃO DEFINIDO");
  EXPECT_EQ(CondicaoVeiculoToDescricao(cvSemiAcabado), "3-SEMI-ACABADO");
  EXPECT_EQ(TipoOperacaoToDescricao(toFaturamentoDireto), "2-FAT. DIRETO CONS. FINAL");
  EXPECT_EQ(TipoOperacaoToDescricao(toOutros), "0-OUTROS");
  EXPECT_EQ(TipoArmaToDescricao(taUsoRestrito), "1-USO RESTRITO");
}

}  // namespace
}  // namespace nfe
