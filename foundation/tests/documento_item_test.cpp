/*
 * Checks validators for import, export, drawback and RECOPI numbers, plus the document number
 * formatter, against a clock fixed in mid-2024. The accepted years are relative to that clock, so
 * the samples come in pairs just inside and just outside the window. Samples that need a check
 * digit get it from Modulo11 at run time, and the failing twins are the same numbers with one
 * digit changed.
 */
#include "foundation/documento_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/calc_digito.h"
#include "rtl/datetime.h"

using namespace foundation;

namespace {

class DocumentoItem : public ::testing::Test {
protected:
  // Today is 2024-06-15 for every check.
  rtl::ScopedClock relogio_{std::make_shared<rtl::FixedClock>(rtl::EncodeDate(2024, 6, 15), -180)};

  // Keeps hand-computed digits out of the samples: a base of ten digits comes back with eleven, so
  // the lengths in the tests below are one more than the literals show.
  static std::string ComDV(const std::string& base, int inicial = 2, int final = 9) {
    return base + Modulo11(base, inicial, final);
  }
};

}  // namespace

TEST_F(DocumentoItem, ImportDeclaration) {
  EXPECT_TRUE(ValidarNumeroDI("230000000001"));
  EXPECT_TRUE(ValidarNumeroDI("240000000001"));
  EXPECT_TRUE(ValidarNumeroDI("250000000001"));
  // With the year at 24, prefixes 23 to 25 pass and 22 and 26 fail: one year either way.
  EXPECT_FALSE(ValidarNumeroDI("220000000001"));
  EXPECT_FALSE(ValidarNumeroDI("260000000001"));
  EXPECT_FALSE(ValidarNumeroDI("24/0000000-1"));  // no cleaning
  EXPECT_FALSE(ValidarNumeroDI("24000000000 "));
  EXPECT_FALSE(ValidarNumeroDI("24000000001"));
  EXPECT_FALSE(ValidarNumeroDI(""));

  // With check digit: 11 or 12 digits, first digit 2 or 4, year at digits 2-3.
  EXPECT_TRUE(ValidarNumeroDIComDV(ComDV("2240000001")));
  EXPECT_TRUE(ValidarNumeroDIComDV(ComDV("42500000012")));
  EXPECT_TRUE(ValidarNumeroDIComDV("2/24/0000000-1" + Modulo11("22400000001")));
  std::string errado = ComDV("2240000001");
  // Moves the last digit to a different one, wrapping 9 to 0 so that it stays a digit and only the
  // check can fail.
  errado.back() = errado.back() == '9' ? '0' : static_cast<char>(errado.back() + 1);
  EXPECT_FALSE(ValidarNumeroDIComDV(errado));
  EXPECT_FALSE(ValidarNumeroDIComDV(ComDV("3240000001")));
  EXPECT_FALSE(ValidarNumeroDIComDV(ComDV("2220000001")));
  EXPECT_FALSE(ValidarNumeroDIComDV(ComDV("224000001")));
}

TEST_F(DocumentoItem, ExportRegistration) {
  EXPECT_TRUE(ValidarNumeroRE("240000000001"));
  EXPECT_TRUE(ValidarNumeroRE("239999999999"));
  // An all-zero sequence after the year is refused, while 000000000001 less one year digit pair,
  // as in the first sample, is enough to pass.
  EXPECT_FALSE(ValidarNumeroRE("240000000000"));
  EXPECT_FALSE(ValidarNumeroRE("260000000001"));
  EXPECT_FALSE(ValidarNumeroRE("24000000001"));
  EXPECT_FALSE(ValidarNumeroRE("24000000000a"));
}

TEST_F(DocumentoItem, Drawback) {
  EXPECT_TRUE(ValidarDrawback(ComDV("24123456")));
  EXPECT_TRUE(ValidarDrawback(ComDV("22123456")));  // two years away
  EXPECT_TRUE(ValidarDrawback(ComDV("26123456")));
  EXPECT_FALSE(ValidarDrawback(ComDV("21123456")));  // three away
  EXPECT_FALSE(ValidarDrawback(ComDV("27123456")));
  // Eleven digits: the first two are dropped.
  EXPECT_TRUE(ValidarDrawback("20" + ComDV("24123456")));
  EXPECT_TRUE(ValidarDrawback("99.24.1234.56-" + Modulo11("24123456")));
  std::string errado = ComDV("24123456");
  errado.back() = errado.back() == '9' ? '0' : static_cast<char>(errado.back() + 1);
  EXPECT_FALSE(ValidarDrawback(errado));
  EXPECT_FALSE(ValidarDrawback("2412345"));
}

TEST_F(DocumentoItem, Recopi) {
  const std::string base = "201201010000000001";
  // The second digit is computed over the base plus the first digit, so the order matters: 18
  // digits give d19, then 19 digits give the twentieth.
  const std::string d19 = base + Modulo11(base, 1, 18);
  const std::string valido = d19 + Modulo11(d19, 1, 19);
  EXPECT_TRUE(ValidarRECOPI(valido));
  std::string segundoErrado = valido;
  segundoErrado[19] = segundoErrado[19] == '9' ? '0' : static_cast<char>(segundoErrado[19] + 1);
  EXPECT_FALSE(ValidarRECOPI(segundoErrado));
  std::string primeiroErrado = valido;
  primeiroErrado[18] = primeiroErrado[18] == '9' ? '0' : static_cast<char>(primeiroErrado[18] + 1);
  EXPECT_FALSE(ValidarRECOPI(primeiroErrado));
  EXPECT_FALSE(ValidarRECOPI(valido.substr(0, 19)));
  EXPECT_TRUE(ValidarNVE("anything"));
}

TEST_F(DocumentoItem, YearWindowFollowsTheClock) {
  rtl::ScopedClock depois(std::make_shared<rtl::FixedClock>(rtl::EncodeDate(2031, 1, 2), 0));
  EXPECT_FALSE(ValidarNumeroDI("240000000001"));
  // Around 2031 the window is 30 to 32, so the 24 accepted elsewhere now fails.
  EXPECT_TRUE(ValidarNumeroDI("300000000001"));
  EXPECT_TRUE(ValidarNumeroDI("320000000001"));
}

TEST_F(DocumentoItem, DocumentNumberFormat) {
  EXPECT_EQ(FormatarNumeroDocumento("1234"), "000.001.234");
  EXPECT_EQ(FormatarNumeroDocumento(" 123456789 "), "123.456.789");
  // Ten digits keep the first nine; the last one is dropped.
  EXPECT_EQ(FormatarNumeroDocumento("1234567890"), "123.456.789");
  EXPECT_EQ(FormatarNumeroDocumento(""), "000.000.000");
}
