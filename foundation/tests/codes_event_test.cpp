/*
 * Pins the event type codes and literals, then the small code sets used in messages. For event
 * types one test fixes the exact code order, another walks the whole enumeration to check
 * properties that every value must have, and the rest probe odd texts and chosen literals. Reads
 * are checked for both value and success flag, since a failed read also returns a valid
 * enumeration value.
 */
#include "foundation/codes/event_codes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "foundation/tests/codes_test_util.h"

namespace {

using namespace foundation;
using namespace foundation::codes_test;

TEST(TpEvento, CodesInOrdinalOrder) {
  EXPECT_EQ(Codigos(TpEventoToStr, teautorizadoServMultimodal),
            "-99999|110110|110111|210200|210210|210220|210240|110112|110113|110114|110160|310620|"
            "510620|110140|610600|610501|610550|610601|610611|990900|111500|111501|111502|111503|"
            "411500|411501|411502|411503|610500|990910|000000|610610|610110|110170|310610|110115|"
            "310611|610614|610510|610514|610554|610615|790700|240130|240131|240140|240150|240160|"
            "240170|440130|440140|440150|440160");
}

// Walks the enumeration by ordinal, so its values must stay contiguous between the two bounds. A
// value added after teautorizadoServMultimodal is not visited until the upper bound is moved.
TEST(TpEvento, EveryCodeSixCharactersDistinctAndReadBack) {
  std::set<std::string> codigos, literais;
  for (int v = teNaoMapeado; v <= teautorizadoServMultimodal; ++v) {
    const auto tipo = static_cast<TfisTpEvento>(v);
    const std::string codigo = TpEventoToStr(tipo);
    const std::string literal = TpEventoToLiteral(tipo);
    // The unmapped marker "-99999" fits too, as its minus sign counts as one of the six
    // characters.
    EXPECT_EQ(codigo.size(), 6u) << v;
    // insert reports false in second when the code is already in the set, which exposes a code
    // shared by two event types.
    EXPECT_TRUE(codigos.insert(codigo).second) << codigo;
    ASSERT_FALSE(literal.empty()) << v;
    // The cast is needed because isupper is undefined for negative char values. The check matters
    // for enumerators spelled in lower case after "te", such as teautorizadoServMultimodal.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(literal[0]))) << literal;
    EXPECT_TRUE(literais.insert(literal).second) << literal;
    EsperaLeitura(StrToTpEvento, codigo, tipo, true);
  }
  // Counts distinct codes, so a value inserted or removed inside the bounds shows up here; the
  // number must change together with the enumeration.
  EXPECT_EQ(codigos.size(), 53u);
}

TEST(TpEvento, EdgeCodes) {
  EsperaLeitura(StrToTpEvento, "110110", teCCe, true);
  EsperaLeitura(StrToTpEvento, "110111", teCancelamento, true);
  EsperaLeitura(StrToTpEvento, "-99999", teNaoMapeado, true);
  EsperaLeitura(StrToTpEvento, "000000", teCTeAutorizado, true);
  // Same value as the successful read of "-99999" above, but with the flag false: the value alone
  // cannot tell an explicit marker from an unknown code.
  EsperaLeitura(StrToTpEvento, "999999", teNaoMapeado, false);
  EsperaLeitura(StrToTpEvento, "", teNaoMapeado, false);
  // Short text is not padded with zeros, otherwise "0" would become "000000" and read as
  // teCTeAutorizado.
  EsperaLeitura(StrToTpEvento, "0", teNaoMapeado, false);
  EsperaLeitura(StrToTpEvento, " 110110", teNaoMapeado, false);
  EXPECT_EQ(TpEventoToStr(teNaoMapeado), "-99999");
  EXPECT_EQ(TpEventoToStr(teCTeAutorizado), "000000");
}

TEST(TpEvento, Literals) {
  struct Caso {
    TfisTpEvento tipo;
    const char* literal;
  } const casos[] = {
      {teNaoMapeado, "NaoMapeado"},
      {teCCe, "CCe"},
      {teCancelamento, "Cancelamento"},
      {teManifDestConfirmacao, "ManifDestConfirmacao"},
      {teEncerramento, "Encerramento"},
      {teInclusaoCondutor, "InclusaoCondutor"},
      {teEPECNFe, "EPECNFe"},
      {teRegPasNfeProMDFeCte, "RegPasNfeProMDFeCte"},
      {teAutorizadoRedespacho, "AutorizadoRedespacho"},
      {teautorizadoRedespIntermed, "AutorizadoRedespIntermed"},
      {teautorizadoServMultimodal, "AutorizadoServMultimodal"},
  };
  for (const auto& c : casos) EXPECT_EQ(TpEventoToLiteral(c.tipo), c.literal);
}

TEST(CodigosMensagens, SmallCodeSets) {
  // The codes have gaps, so tpaCodigo5 is the fourth value and "4" below is unlisted and falls
  // back to tpaCodigo1.
  EXPECT_EQ(Codigos(TipoAutorToStr, tpaCodigo9), "1|2|3|5|6|9");
  EXPECT_EQ(Codigos(SituacaoNFeToStr, sitCodigo4), "1|2|3|4");
  EXPECT_EQ(Codigos(IndicadorEmissorToStr, ieRaizCNPJDiferente), "0|1");
  EXPECT_EQ(Codigos(IndicadorContinuacaoToStr, icPossuiMaisDocumentos), "0|1");
  EXPECT_EQ(Codigos(IndOperacaoToStr, ioRevogaCSC), "1|2|3");

  EsperaLeitura(StrToTipoAutor, "9", tpaCodigo9, true);
  EsperaLeitura(StrToTipoAutor, "5", tpaCodigo5, true);
  EsperaLeitura(StrToTipoAutor, "4", tpaCodigo1, false);
  EsperaLeitura(StrToSituacaoManifestacao, "4", smfCodigo4, true);
  // A value for code 0 exists, yet the empty text is not a code of this table, so it comes back
  // with the flag false.
  EsperaLeitura(StrToSituacaoManifestacao, "", smfCodigo0, false);
  EsperaLeitura(StrToSituacaoManifestacao, "5", smfCodigo0, false);
  EsperaLeitura(StrToSituacaoNFe, "3", sitCodigo3, true);
  EsperaLeitura(StrToSituacaoNFe, "0", sitCodigo1, false);
  EsperaLeitura(StrToModal, "06", modCodigo06, true);
  // The leading zero is part of the code: "1" fails even though the fallback happens to be
  // modCodigo01.
  EsperaLeitura(StrToModal, "1", modCodigo01, false);
  EsperaLeitura(StrToModal, "07", modCodigo01, false);
  EsperaLeitura(StrToIndicadorEmissor, "1", ieRaizCNPJDiferente, true);
  EsperaLeitura(StrToIndicadorEmissor, "2", ieTodos, false);
  EsperaLeitura(StrToIndicadorContinuacao, "1", icPossuiMaisDocumentos, true);
  EsperaLeitura(StrToIndicadorContinuacao, "", icNaoPossuiMaisDocumentos, false);
  EsperaLeitura(StrToIndOperacao, "3", ioRevogaCSC, true);
  EsperaLeitura(StrToIndOperacao, "0", ioConsultaCSC, false);
}

}  // namespace
