/*
 * Exercises building, checking, splitting and displaying the 44-digit access key. Most tests build
 * a key with GerarChaveAcesso and pass it to ValidarChaveAcesso or an extractor, so builder and
 * validator are checked against each other. A fixed real key, the keys in the sample files and the
 * separate Modulo11 routine anchor them to values the builder did not produce.
 */
#include "foundation/chave_acesso.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "foundation/calc_digito.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"

using namespace foundation;
using rtl::EncodeDate;

namespace {

// A real key of the samples: RS, 2018-09, CNPJ 06.929.383/0001-63, model 55,
// series 1, number 26, issue type 1, numeric code 00001030, check digit 1.
constexpr const char* kChaveReal = "43180906929383000163550010000000261000010301";

}  // namespace

TEST(ChaveAcesso, BuildsTheKeyOfARealDocument) {
  // The parts are 43, 1809, 06929383000163, 55, 001, 000000026, 1, 00001030 and the digit 1. They
  // start at offsets 0, 2, 6, 20, 22, 25, 34, 35 and 43, which the substr calls in later tests
  // rely on.
  EXPECT_EQ(GerarChaveAcesso(43, EncodeDate(2018, 9, 20), "06.929.383/0001-63", 1, 26, 1, 1030, 55),
            kChaveReal);
  EXPECT_TRUE(ValidarChaveAcesso(kChaveReal));
}

TEST(ChaveAcesso, NumericCode) {
  const rtl::TDateTime dia = EncodeDate(2024, 3, 5);
  std::set<std::string> codigos;
  // Both 0 and -1 ask for a drawn code, so each is tried five times.
  for (int codigo : {0, -1, 0, -1, 0, -1, 0, -1, 0, -1}) {
    const std::string k = GerarChaveAcesso(35, dia, "11222333000181", 1, 123, 1, codigo);
    ASSERT_EQ(k.size(), 44u);
    EXPECT_TRUE(ValidarChaveAcesso(k)) << k;
    const std::string c = k.substr(35, 8);
    EXPECT_NE(c, "00000000");
    EXPECT_LE(std::stoi(c), 99999998);
    codigos.insert(c);
  }
  // More than five distinct codes out of ten shows fresh draws while leaving room for a chance
  // repeat.
  EXPECT_GT(codigos.size(), 5u);  // drawn anew on each call
  // -2 is the one argument here that produces an all-zero code; -3 below is refused with an
  // exception.
  EXPECT_EQ(GerarChaveAcesso(35, dia, "11222333000181", 1, 123, 1, -2).substr(35, 8), "00000000");
  const std::string fixa = GerarChaveAcesso(35, dia, "11222333000181", 1, 123, 1, 12345678);
  // The literal is the first 43 digits, and Modulo11 supplies the last.
  EXPECT_EQ(fixa, "3524031122233300018155001000000123112345678" + Modulo11(fixa.substr(0, 43)));
  EXPECT_EQ(ExtrairCodigoChave(fixa), 12345678);
  try {
    GerarChaveAcesso(35, dia, "11222333000181", 1, 123, 1, -3);
    // Without this line the test would pass silently if nothing were thrown.
    ADD_FAILURE() << "no exception";
  } catch (const EVstDFeException& e) {
    EXPECT_EQ(e.Message(), "Código Numérico inválido, Chave não Gerada");
  }
}

TEST(ChaveAcesso, FieldWidthsAndCpfIssuer) {
  const rtl::TDateTime dia = EncodeDate(2019, 12, 31);
  // A CPF issuer: the CPF left-filled to 14, series 920-969.
  const std::string k = GerarChaveAcesso(31, dia, "123.456.789-09", 920, 1, 1, 1, 55);
  // State 31, then 1912, then the 11 CPF digits behind three zeros.
  EXPECT_EQ(k.substr(0, 20), "31191200012345678909");
  EXPECT_EQ(k.substr(22, 3), "920");
  EXPECT_TRUE(ValidarChaveAcesso(k));
  // The same digits under an ordinary series are judged as a CNPJ: invalid.
  EXPECT_FALSE(ValidarChaveAcesso(GerarChaveAcesso(31, dia, "123.456.789-09", 1, 1, 1, 1, 55)));
  // Wider numbers keep their first digits.
  const std::string w = GerarChaveAcesso(35, dia, "112223330001810", 1234, 1234567890, 12, 123456789, 55);
  // Each number is one digit or more too wide: the 15-digit issuer is cut to 14, series 1234 to
  // 123, the number to nine digits, issue type 12 to 1 and the code to eight digits.
  EXPECT_EQ(w.substr(6, 14), "11222333000181");
  EXPECT_EQ(w.substr(22, 3), "123");
  EXPECT_EQ(w.substr(25, 9), "123456789");
  EXPECT_EQ(w.substr(34, 1), "1");
  EXPECT_EQ(w.substr(35, 8), "12345678");
}

TEST(ChaveAcesso, CheckDigitAgreesWithModulo11) {
  std::mt19937 rng(44);
  for (int n = 0; n < 300; ++n) {
    std::string s;
    for (int i = 0; i < 43; ++i) s += static_cast<char>('0' + rng() % 10);
    // Starting from -1 exposes a call that leaves the output unset.
    int digito = -1;
    EXPECT_TRUE(CalcularDigitoChave(digito, s));
    EXPECT_EQ(std::to_string(digito), Modulo11(s, 2, 9)) << s;
  }
  int d = -1;
  // The result is true only for exactly 43 digits. A short text sets the digit to 0, while a full
  // key still gets its digit computed although the result is false.
  EXPECT_FALSE(CalcularDigitoChave(d, "123"));
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(CalcularDigitoChave(d, kChaveReal));  // 44 digits: computed on the first 43
  EXPECT_EQ(d, 1);
  // Letters and the space are skipped before counting, which leaves 43 digits.
  EXPECT_TRUE(CalcularDigitoChave(d, std::string("NFe ") + std::string(kChaveReal).substr(0, 43)));
  EXPECT_EQ(d, 1);
}

TEST(ChaveAcesso, RealKeysOfTheSamplesValidate) {
  // The lot answer of the samples carries a key whose check digit was edited
  // (the first 43 digits give 9, the key ends in 0): it must be refused.
  const std::string editada = "43211105730928000145650010000002401717268120";
  int digito = -1;
  EXPECT_FALSE(CalcularDigitoChave(digito, editada));
  EXPECT_EQ(digito, 9);
  EXPECT_FALSE(ValidarChaveAcesso(editada));

  // Captures the 44 digits wherever a sample names an NF-e key: in chNFe, in an Id or in a
  // signature's reference.
  const std::regex padrao(R"((?:<chNFe>|Id="NFe|URI="#NFe)(\d{44}))");
  int total = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(VST_DATA_DIR) + "/samples")) {
    if (e.path().extension() != ".xml") continue;
    const std::string xml = rtl::ReadFileBytes(e.path().string());
    for (std::sregex_iterator it(xml.begin(), xml.end(), padrao), fim; it != fim; ++it) {
      if ((*it)[1].str() == editada) continue;
      ++total;
      EXPECT_TRUE(ValidarChaveAcesso((*it)[1].str())) << (*it)[1].str() << " in " << e.path();
    }
  }
  // Keeps the loop from passing without having checked anything, for example on an empty folder.
  EXPECT_GE(total, 8);
}

TEST(ChaveAcesso, Validation) {
  std::string k = kChaveReal;
  EXPECT_TRUE(ValidarChaveAcesso("NFe" + k));
  EXPECT_TRUE(ValidarChaveAcesso(FormatarChaveAcesso(k)));
  std::string errado = k;
  // Only the check digit changes, from 1 to 2.
  errado[43] = '2';
  EXPECT_FALSE(ValidarChaveAcesso(errado));
  const rtl::TDateTime dia = EncodeDate(2018, 9, 1);
  // 0 and 10 are no state codes, while 91 is accepted although it stands for no single state.
  EXPECT_FALSE(ValidarChaveAcesso(GerarChaveAcesso(0, dia, "06929383000163", 1, 26, 1, 1030)));
  EXPECT_FALSE(ValidarChaveAcesso(GerarChaveAcesso(10, dia, "06929383000163", 1, 26, 1, 1030)));
  EXPECT_TRUE(ValidarChaveAcesso(GerarChaveAcesso(91, dia, "06929383000163", 1, 26, 1, 1030)));
  // The check digit is computed correctly for these 43 digits, so the month 13 is the only reason
  // for refusal.
  std::string mes13 = "4318130692938300016355001000000026100001030";
  EXPECT_FALSE(ValidarChaveAcesso(mes13 + Modulo11(mes13)));
  // The issuer ends in 64 instead of 63, so its own check digits fail even though the key's digit
  // is right.
  EXPECT_FALSE(ValidarChaveAcesso(GerarChaveAcesso(43, dia, "06929383000164", 1, 26, 1, 1030)));
  EXPECT_FALSE(ValidarChaveAcesso(k.substr(0, 43)));
  EXPECT_FALSE(ValidarChaveAcesso(k + "0"));
  EXPECT_FALSE(ValidarChaveAcesso(""));
  // Year and month, two digits each: any year passes, the month must be 01 to 12, and exactly four
  // digits are needed.
  EXPECT_TRUE(ValidarAnoMes("1801"));
  EXPECT_TRUE(ValidarAnoMes("9912"));
  EXPECT_FALSE(ValidarAnoMes("1800"));
  EXPECT_FALSE(ValidarAnoMes("1813"));
  EXPECT_FALSE(ValidarAnoMes("181"));
  EXPECT_FALSE(ValidarAnoMes("18a1"));
}

TEST(ChaveAcesso, Extractors) {
  const rtl::TDateTime dia = EncodeDate(2024, 1, 10);
  EXPECT_EQ(ExtrairUFChave(kChaveReal), 43);
  EXPECT_EQ(ExtrairModeloChave(kChaveReal), "55");
  EXPECT_EQ(ExtrairTipoEmissaoChave(kChaveReal), 1);
  EXPECT_EQ(ExtrairCodigoChave(kChaveReal), 1030);
  EXPECT_EQ(ExtrairDigitoChave(kChaveReal), 1);
  EXPECT_EQ(ExtrairDigitoChave("abc"), 0);

  const std::string nfce = GerarChaveAcesso(35, dia, "11222333000181", 1, 5, 9, 77, 65);
  EXPECT_EQ(ExtrairTipoEmissaoChave(nfce), 9);
  const std::string mdfe = GerarChaveAcesso(35, dia, "11222333000181", 1, 5, 1, 77, 58);
  EXPECT_EQ(ExtrairModeloChave(mdfe), "58");
  // For a model 58 key the issue type reads as 0, although the key was built with 1.
  EXPECT_EQ(ExtrairTipoEmissaoChave(mdfe), 0);
  const std::string sat = GerarChaveAcesso(35, dia, "11222333000181", 1, 5, 1, 12345678, 59);
  // In a model 59 key the code is six digits long, so only the last six of 12345678 are returned.
  EXPECT_EQ(ExtrairCodigoChave(sat), 345678);

  // Invalid keys: no model, no issue type, code at 36-43.
  std::string invalida = kChaveReal;
  // Breaking the check digit invalidates the key: model and issue type then fall back to empty and
  // 0, but the code is still read.
  invalida[43] = '9';
  EXPECT_EQ(ExtrairModeloChave(invalida), "");
  EXPECT_EQ(ExtrairTipoEmissaoChave(invalida), 0);
  EXPECT_EQ(ExtrairCodigoChave(invalida), 1030);
  EXPECT_EQ(ExtrairUFChave("xx"), 0);
}

TEST(ChaveAcesso, DisplayFormat) {
  EXPECT_EQ(FormatarChaveAcesso(kChaveReal),
            "4318 0906 9293 8300 0163 5500 1000 0000 2610 0001 0301");
  // The prefix is dropped and the 45th digit forms a group of its own, so the length is not
  // checked here.
  EXPECT_EQ(FormatarChaveAcesso(std::string("NFe") + kChaveReal + "7"),
            "4318 0906 9293 8300 0163 5500 1000 0000 2610 0001 0301 7");
  EXPECT_EQ(FormatarChaveAcesso("123456"), "1234 56");
  EXPECT_EQ(FormatarChaveAcesso(""), "");
}
