/*
 * Pins the tables that turn tax enums into codes and back. Most enums go through three passes: the
 * written codes joined in ordinal order, the trip from value to code and back, and the value and
 * flag given for chosen texts. The first two passes walk the ordinals from 0 to the value named as
 * last, so one appended to an enum is not covered until that argument changes. CST ICMS and CSOSN
 * write and read different texts for some values, so they are checked row by row instead.
 */
#include "foundation/codes/tax_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/tests/codes_test_util.h"

namespace {

using namespace foundation;
using namespace foundation::codes_test;

// The joined text pins position as well as code: two enum values that change places break it even
// when both still read back.
TEST(CodigosTributarios, WrittenCodesInOrdinalOrder) {
  EXPECT_EQ(Codigos(OrigemMercadoriaToStr, oeNacionalConteudoImportacaoSuperior70), "0|1|2|3|4|5|6|7|8");
  EXPECT_EQ(Codigos(DeterminacaoBaseIcmsToStr, dbiValorOperacao), "0|1|2|3");
  EXPECT_EQ(Codigos(DeterminacaoBaseIcmsSTToStr, dbisPauta), "0|1|2|3|4|5");
  // Up to "12" the code is the ordinal plus one; then ordinal 12 writes "16" and ordinal 13 writes
  // "90", so it cannot be computed.
  EXPECT_EQ(Codigos(MotivoDesoneracaoICMSToStr, mdiSolicitadoFisco), "1|2|3|4|5|6|7|8|9|10|11|12|16|90");
  // The ordinals do not follow the codes: "99" is ordinal 3 and "01" is ordinal 4, so sorting the
  // enum would change what is written.
  EXPECT_EQ(Codigos(CstIpiToStr, ipi55), "00|49|50|99|01|02|03|04|05|51|52|53|54|55");
  // Both enums are held against one list, so a code changed in only one of them fails.
  const std::string pisCofins =
      "01|02|03|04|05|06|07|08|09|49|50|51|52|53|54|55|56|60|61|62|63|64|65|66|67|70|71|72|73|74|75|98|99";
  EXPECT_EQ(Codigos(CstPisToStr, pis99), pisCofins);
  EXPECT_EQ(Codigos(CstCofinsToStr, cof99), pisCofins);
  EXPECT_EQ(Codigos(CRTToStr, crtRegimeNormal), "1|2|3");
  // The leading bar is the empty code of ordinal 0.
  EXPECT_EQ(Codigos(ISSQNcSitTribToStr, ISSQNcSitTribISENTA), "|N|R|S|I");
  EXPECT_EQ(Codigos(RegTribISSQNToStr, RTISSNenhum), "1|2|3|4|5|6|0");
  EXPECT_EQ(Codigos(indISSToStr, iiExigSuspProcessoAdm), "1|2|3|4|5|6|7");
  EXPECT_EQ(Codigos(indIncentivoToStr, iiNao), "1|2");
}

// A round trip needs a different code for each value. CST ICMS cannot be here, as cst10 and
// cstPart10 both write "10", nor can CSOSN, whose first value writes "0" but is read from "".
TEST(CodigosTributarios, EveryValueReadsBackFromItsCode) {
  EsperaIda(OrigemMercadoriaToStr, StrToOrigemMercadoria, oeNacionalConteudoImportacaoSuperior70);
  EsperaIda(DeterminacaoBaseIcmsToStr, StrToDeterminacaoBaseIcms, dbiValorOperacao);
  EsperaIda(DeterminacaoBaseIcmsSTToStr, StrToDeterminacaoBaseIcmsST, dbisPauta);
  EsperaIda(MotivoDesoneracaoICMSToStr, StrToMotivoDesoneracaoICMS, mdiSolicitadoFisco);
  EsperaIda(CstIpiToStr, StrToCstIpi, ipi55);
  EsperaIda(CstPisToStr, StrToCstPis, pis99);
  EsperaIda(CstCofinsToStr, StrToCstCofins, cof99);
  EsperaIda(CRTToStr, StrToCRT, crtRegimeNormal);
  EsperaIda(ISSQNcSitTribToStr, StrToISSQNcSitTrib, ISSQNcSitTribISENTA);
  EsperaIda(RegTribISSQNToStr, StrToRegTribISSQN, RTISSNenhum);
  EsperaIda(indISSToStr, StrToindISS, iiExigSuspProcessoAdm);
  EsperaIda(indIncentivoToStr, StrToindIncentivo, iiNao);
}

// An unlisted text still gives an ordinary enum value, so only the flag tells it from a good code:
// "13" reads as mdiTaxi with false.
TEST(CodigosTributarios, FallbacksOfUnlistedCodes) {
  EsperaLeitura(StrToOrigemMercadoria, "9", oeNacional, false);
  EsperaLeitura(StrToDeterminacaoBaseIcms, "4", dbiMargemValorAgregado, false);
  EsperaLeitura(StrToDeterminacaoBaseIcmsST, "6", dbisPrecoTabelado, false);
  EsperaLeitura(StrToMotivoDesoneracaoICMS, "13", mdiTaxi, false);
  EsperaLeitura(StrToMotivoDesoneracaoICMS, "01", mdiTaxi, false);  // no zero-filling
  // One digit is not padded to two: "0" and "1" are refused here.
  EsperaLeitura(StrToCstIpi, "0", ipi00, false);
  EsperaLeitura(StrToCstPis, "1", pis01, false);
  EsperaLeitura(StrToCstPis, "", pis01, false);
  EsperaLeitura(StrToCstCofins, "57", cof01, false);
  // Lower case is accepted by this table, with the flag true.
  EsperaLeitura(StrToISSQNcSitTrib, "n", ISSQNcSitTribNORMAL, true);
  EsperaLeitura(StrToISSQNcSitTrib, "X", ISSQNcSitTribVazio, false);
  EsperaLeitura(StrToindISS, "0", iiExigivel, false);
  EsperaLeitura(StrToindIncentivo, "3", iiSim, false);
  // The first row of cRegTrib is the last ordinal, written "0".
  EsperaLeitura(StrToRegTribISSQN, "7", RTISSNenhum, false);
  EsperaLeitura(StrToRegTribISSQN, "", RTISSNenhum, false);
  EXPECT_EQ(RegTribISSQNToStr(RTISSNenhum), "0");
  EXPECT_EQ(MotivoDesoneracaoICMSToStr(mdiOlimpiadaRio2016), "16");
  EXPECT_EQ(MotivoDesoneracaoICMSToStr(mdiSolicitadoFisco), "90");
}

TEST(CRT, FourRowsForThreeValues) {
  EXPECT_EQ(CRTToStr(crtRegimeNormal), "3");
  // Empty text is a listed row of its own, so the flag is true; "4" gives the same value with
  // false. Writing yields "3", never "".
  EsperaLeitura(StrToCRT, "", crtRegimeNormal, true);
  EsperaLeitura(StrToCRT, "3", crtRegimeNormal, true);
  EsperaLeitura(StrToCRT, "1", crtSimplesNacional, true);
  EsperaLeitura(StrToCRT, "4", crtRegimeNormal, false);
  EsperaLeitura(StrToCRT, " ", crtRegimeNormal, false);
}

TEST(CSTIcms, WrittenAndReadThroughDifferentTables) {
  struct Caso {
    TfisCSTIcms valor;
    // Not unique: "90" is written for cst90, cstPart90 and cstICMSOutraUF, and reads back only as
    // cst90.
    const char* escrito;
    const char* lido;  // nullptr: no code reads as this value
    // Shared by several values, such as "06" for cst40, cst41 and cst50; empty for those without a
    // position.
    const char* posicao;
  } const casos[] = {
      {cst00, "00", "00", "02"},         {cst10, "10", "10", "03"},
      {cst20, "20", "20", "04"},         {cst30, "30", "30", "05"},
      {cst40, "40", "40", "06"},         {cst41, "41", "41", "06"},
      {cst45, "", nullptr, ""},          {cst50, "50", "50", "06"},
      {cst51, "51", "51", "07"},         {cst60, "60", "60", "08"},
      {cst70, "70", "70", "09"},         {cst80, "80", "80", "10"},
      {cst81, "81", "81", "11"},         {cst90, "90", "90", "12"},
      {cstPart10, "10", "10part", "10a"}, {cstPart90, "90", "90part", "10a"},
      {cstRep41, "41", "41rep", "10b"},  {cstVazio, "", nullptr, ""},
      {cstICMSOutraUF, "90", "91", ""},  {cstICMSSN, "SN", "SN", ""},
      {cstRep60, "60", "60rep", "10b"},
  };
  // 21 rows against ordinal 20 plus one. A value inserted before cstRep60 without a row stops the
  // test here.
  ASSERT_EQ(std::size(casos), static_cast<std::size_t>(cstRep60) + 1);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escrito);
    EXPECT_EQ(CSTIcmsToStr(c.valor), c.escrito);
    EXPECT_EQ(CSTIcmsToPosicaoTag(c.valor), c.posicao);
    // The null test must come first, since a string_view cannot be built from a null pointer.
    if (c.lido != nullptr) EsperaLeitura(StrToCSTIcms, c.lido, c.valor, true);
  }
  // A written code that differs from the read one reads as the plain value.
  EsperaLeitura(StrToCSTIcms, CSTIcmsToStr(cstPart10), cst10, true);
  EsperaLeitura(StrToCSTIcms, CSTIcmsToStr(cstRep60), cst60, true);
  EsperaLeitura(StrToCSTIcms, CSTIcmsToStr(cstICMSOutraUF), cst90, true);
  // Letter case is ignored; nothing else is.
  EsperaLeitura(StrToCSTIcms, "sn", cstICMSSN, true);
  EsperaLeitura(StrToCSTIcms, "10PART", cstPart10, true);
  EsperaLeitura(StrToCSTIcms, "41Rep", cstRep41, true);
  // cstVazio writes "", yet "" reads as cst00 with false, so the empty value does not survive
  // writing and reading.
  EsperaLeitura(StrToCSTIcms, "", cst00, false);
  EsperaLeitura(StrToCSTIcms, "45", cst00, false);
  EsperaLeitura(StrToCSTIcms, " 10", cst00, false);
  EsperaLeitura(StrToCSTIcms, "0", cst00, false);
  EsperaLeitura(StrToCSTIcms, "10 part", cst00, false);
}

TEST(CSOSNIcms, ZeroWrittenEmptyRead) {
  struct Caso {
    TfisCSOSNIcms valor;
    const char* escrito;
    // 103, 300 and 400 share group 102, and 203 shares 202; the position follows the group, "10d"
    // and "10f".
    const char* grupo;
    const char* posicao;
  } const casos[] = {
      {csosnVazio, "0", "", ""},     {csosn101, "101", "101", "10c"}, {csosn102, "102", "102", "10d"},
      {csosn103, "103", "102", "10d"}, {csosn201, "201", "201", "10e"}, {csosn202, "202", "202", "10f"},
      {csosn203, "203", "202", "10f"}, {csosn300, "300", "102", "10d"}, {csosn400, "400", "102", "10d"},
      {csosn500, "500", "500", "10g"}, {csosn900, "900", "900", "10h"},
  };
  ASSERT_EQ(std::size(casos), static_cast<std::size_t>(csosn900) + 1);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escrito);
    EXPECT_EQ(CSOSNIcmsToStr(c.valor), c.escrito);
    EXPECT_EQ(CSOSNIcmsToGrupo(c.valor), c.grupo);
    EXPECT_EQ(CSOSNIcmsToPosicaoTag(c.valor), c.posicao);
    // csosnVazio is left out because its written "0" is not a listed text: it comes back as
    // csosnVazio only by fallback, with the flag false.
    if (c.valor != csosnVazio) EsperaLeitura(StrToCSOSNIcms, c.escrito, c.valor, true);
  }
  EsperaLeitura(StrToCSOSNIcms, "", csosnVazio, true);
  EsperaLeitura(StrToCSOSNIcms, "0", csosnVazio, false);
  EsperaLeitura(StrToCSOSNIcms, "104", csosnVazio, false);
  EsperaLeitura(StrToCSOSNIcms, " ", csosnVazio, false);
}

}  // namespace
