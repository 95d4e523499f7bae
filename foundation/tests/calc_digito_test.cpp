/*
 * Pins down the check-digit calculator and the formatting helpers declared beside it. The first
 * tests drive TVstCalcDigito through its weights, starting weight and formula, looking at the sum
 * and remainder as well as the digit; a random comparison then checks Modulo11 against a sum
 * written out here. The remaining tests feed GTINs, masks, phones and identifiers in short, long
 * and empty forms to fix how each is padded or cut.
 */
#include "foundation/calc_digito.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace foundation;

namespace {

// Uses a fresh calculator for each call, so no setting carries over. The default partida of 0 lies
// outside the ranges used here and is therefore ignored.
int Calcula(const std::string& texto, int inicial, int final, TFormulaDigito formula,
            int partida = 0) {
  TVstCalcDigito c;
  c.Texto = texto;
  c.PesoInicial = inicial;
  c.PesoFinal = final;
  c.PesoPartida = partida;
  c.Formula = formula;
  c.Calcular();
  return c.Digito;
}

}  // namespace

TEST(CalcDigito, DefaultsAndRestore) {
  TVstCalcDigito c;
  EXPECT_EQ(c.PesoInicial, 2);
  EXPECT_EQ(c.PesoFinal, 9);
  EXPECT_EQ(c.PesoPartida, 0);
  EXPECT_EQ(c.Formula, fdModulo11);
  EXPECT_EQ(c.Digito, 0);
  EXPECT_EQ(c.Soma, 0);
  // Every setting is moved off its default first, so the checks after RestaurarPadrao prove a real
  // reset; Texto is expected to survive it.
  c.Texto = "123";
  c.PesoInicial = 1;
  c.PesoFinal = 18;
  c.PesoPartida = 5;
  c.Formula = fdModulo10;
  c.Calcular();
  c.RestaurarPadrao();
  EXPECT_EQ(c.PesoInicial, 2);
  EXPECT_EQ(c.PesoFinal, 9);
  EXPECT_EQ(c.PesoPartida, 0);
  EXPECT_EQ(c.Formula, fdModulo11);
  EXPECT_EQ(c.Texto, "123");
}

TEST(CalcDigito, CpfDigitsWithWeightsTwoToEleven) {
  // From the right, 9x2 + 8x3 + ... + 1x10 = 210, and 210 mod 11 = 1 gives 0. With the 0 appended
  // the sum is 255, the remainder 2 and the digit 11 - 2 = 9.
  EXPECT_EQ(Calcula("123456789", 2, 11, fdModulo11), 0);
  EXPECT_EQ(Calcula("1234567890", 2, 11, fdModulo11), 9);
}

TEST(CalcDigito, WeightsCycleFromTheRight) {
  // Twelve ones: weights 2..9 then 2..5 towards the left.
  TVstCalcDigito c;
  c.Texto = "111111111111";
  c.Calcular();
  EXPECT_EQ(c.Soma, (2 + 3 + 4 + 5 + 6 + 7 + 8 + 9) + (2 + 3 + 4 + 5));
  // Descending 9..2: the rightmost digit weighs 9, then 8 ...; after 2 back to 9.
  c.Texto = "1100000001";
  c.PesoInicial = 9;
  c.PesoFinal = 2;
  c.Calcular();
  EXPECT_EQ(c.Soma, 9 + 9 + 8);  // from the right: 9, 8, ..., 2, then 9, 8
  // A starting weight inside the range is used for the rightmost digit.
  c.RestaurarPadrao();
  c.Texto = "11";
  c.PesoPartida = 9;
  c.Calcular();
  // The second digit gets 2 because the weight wraps after 9.
  EXPECT_EQ(c.Soma, 9 + 2);
  // Outside the range it is ignored.
  c.PesoPartida = 10;
  c.Calcular();
  EXPECT_EQ(c.Soma, 2 + 3);
}

TEST(CalcDigito, FormulasAndRemainders) {
  TVstCalcDigito c;
  // Sum 12: remainder 1 under modulus 11 gives 0 for both variants.
  c.Texto = "6";  // 6 x 2 = 12
  c.Calcular();
  EXPECT_EQ(c.Resto, 1);
  EXPECT_EQ(c.Digito, 0);
  // For the PIS variant 11 - 1 = 10, which is not a single digit and so becomes 0.
  c.Formula = fdModulo11Pis;
  c.Calcular();
  EXPECT_EQ(c.Digito, 0);
  // Sum 11: remainder 0 gives 0 too (11 - 0 = 11 >= 10 for the PIS variant).
  c.Texto = "0";
  c.Calcular();
  EXPECT_EQ(c.Digito, 0);
  // Modulus 10: products above 9 add their digits; remainder 0 gives 0.
  c.Formula = fdModulo10;
  c.Texto = "6";  // 12 -> 3
  c.Calcular();
  EXPECT_EQ(c.Soma, 3);
  // 10 - 3 = 7.
  EXPECT_EQ(c.Digito, 7);
  c.Texto = "55";  // 5x2=10 -> 1, 5x3 = 15 -> 6; sum 7
  c.Calcular();
  EXPECT_EQ(c.Soma, 7);
  c.Texto = "";
  c.Calcular();
  EXPECT_EQ(c.Resto, 0);
  EXPECT_EQ(c.Digito, 0);
  // Non-digits count as zero.
  c.Formula = fdModulo11;
  c.Texto = "1a";
  c.Calcular();
  // The letter adds nothing but still takes the place with weight 2, so the 1 weighs 3.
  EXPECT_EQ(c.Soma, 3);
}

TEST(CalcDigito, Modulo11AgreesWithAnIndependentSumOnRandomInputs) {
  // The fixed seed makes a failing input come back on each run.
  std::mt19937 rng(1234);
  for (int n = 0; n < 500; ++n) {
    const int len = 1 + static_cast<int>(rng() % 50);
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>('0' + rng() % 10);
    int soma = 0, peso = 2;
    for (int i = len - 1; i >= 0; --i) {
      soma += (s[i] - '0') * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    // Remainders 0 and 1 would give 11 and 10, so both map to 0.
    const int r = soma % 11;
    EXPECT_EQ(Modulo11(s), std::to_string(r < 2 ? 0 : 11 - r)) << s;
    EXPECT_EQ(Modulo11(s, 2, 9), Modulo11(s));
  }
}

TEST(CalcDigito, Gtin) {
  // Weights alternate 3, 1 from the right: the sum is 85, and 5 more reach the next multiple of
  // ten.
  EXPECT_EQ(CalcularDigitoGTIN("01234567890"), "5");
  EXPECT_EQ(CalcularDigitoGTIN("000000000000"), "0");
  EXPECT_EQ(CalcularDigitoGTIN("789100031550"), "7");   // 7891000315507
  EXPECT_EQ(CalcularDigitoGTIN("9600000000"), "3");     // 9 x 1 + 6 x 3 = 27
  EXPECT_EQ(CalcularDigitoGTIN(""), "0");
  // More than 13 characters: the first 13 are used.
  EXPECT_EQ(CalcularDigitoGTIN("78910003155079"), CalcularDigitoGTIN("7891000315507"));
}

TEST(CalcDigito, Mask) {
  // Masks fill from the right after trimming: unused places become 0, and surplus characters on
  // the left are dropped, so five places keep 56789.
  EXPECT_EQ(AplicarMascara("  1234 ", "****-****"), "0000-1234");
  EXPECT_EQ(AplicarMascara("123456789", "***-**"), "567-89");
  EXPECT_EQ(AplicarMascara("", "(**)"), "(00)");
  // The text has three characters but five bytes in UTF-8; places are counted in characters.
  EXPECT_EQ(AplicarMascara("ção", "**-*"), "çã-o");
}

// The cases fix which parts are recognised: a leading 55 becomes +55, the zero before an area code
// is dropped, and the ddd argument serves numbers without their own. Empty or all-zero input gives
// an empty result even with a ddd, while "1234" is padded to eight digits.
TEST(CalcDigito, Phones) {
  struct Caso {
    const char* fone;
    const char* ddd;
    const char* esperado;
  } casos[] = {
      {"0800 123 4567", "", "0800-123-4567"},
      {"(11) 98765-4321", "", "(11)98765-4321"},
      {"3333-4444", "11", "(11)3333-4444"},
      {"3333-4444", "", "3333-4444"},
      {"98765-4321", "21", "(21)98765-4321"},
      {"55 011 98765 4321", "", "+55(11)98765-4321"},
      {"55 11 3333 4444", "", "+55(11)3333-4444"},
      {"0000", "11", ""},
      {"", "11", ""},
      {"1234", "", "0000-1234"},
      {"(011) 3333-4444", "", "(11)3333-4444"},
  };
  for (const auto& c : casos) EXPECT_EQ(FormatarFone(c.fone, c.ddd), c.esperado) << c.fone;
}

TEST(CalcDigito, Identifiers) {
  EXPECT_EQ(FormatarCPF("12345678909"), "123.456.789-09");
  EXPECT_EQ(FormatarCPF("123.456.789-09"), "123.456.789-09");
  EXPECT_EQ(FormatarCPF(""), "000.000.000-00");
  // Surplus digits are cut from the right, whereas missing ones are filled with zeros on the left.
  EXPECT_EQ(FormatarCPF("1234567890912"), "123.456.789-09");
  EXPECT_EQ(FormatarCNPJ("11222333000181"), "11.222.333/0001-81");
  EXPECT_EQ(FormatarCNPJ("1222333000181"), "01.222.333/0001-81");
  EXPECT_EQ(FormatarCNPJCPF(""), "");
  EXPECT_EQ(FormatarCNPJCPF("abc"), "");
  EXPECT_EQ(FormatarCNPJCPF("11222333000181"), "11.222.333/0001-81");
  // The digit count picks the format: 14 digits make a CNPJ, while these 13 are treated as a CPF
  // and cut to 11.
  EXPECT_EQ(FormatarCNPJCPF("1234567890912"), "123.456.789-09");
  EXPECT_EQ(FormatarCNPJCPF("123"), "000.000.001-23");

  // Up to five digits are taken as the first part and get the suffix 000; seven are padded on the
  // left to eight.
  EXPECT_EQ(FormatarCEP("123"), "00123-000");
  EXPECT_EQ(FormatarCEP("12345"), "12345-000");
  EXPECT_EQ(FormatarCEP("1234567"), "01234-567");
  EXPECT_EQ(FormatarCEP("123456789"), "12345-678");
  EXPECT_EQ(FormatarCEP("01310-100"), "01310-100");
  EXPECT_EQ(FormatarCEP(""), "00000-000");
  EXPECT_EQ(FormatarCEPNumero(1310100), "01310-100");
  EXPECT_EQ(FormatarCEPNumero(-1310100), "01310-100");

  // The hyphen appears only in front of four final digits, and letter case is kept.
  EXPECT_EQ(FormatarPlaca("ABC1234"), "ABC-1234");
  EXPECT_EQ(FormatarPlaca(" abc1234 "), "abc-1234");
  EXPECT_EQ(FormatarPlaca("MXA1B23"), "MXA1B23");  // Mercosul
  EXPECT_EQ(FormatarPlaca("ABC-1234"), "ABC-1234");
  EXPECT_EQ(FormatarPlaca("AB"), "AB");
}
