/*
 * Checks the conversion of numbers to and from text and the exact Currency type. Formatting and
 * parsing take their separators as arguments, and the parameterised tests repeat under two C
 * locales to show that the process's locale has no influence. The quick way for simple masks is
 * compared with the general interpreter over fixed and generated values. Most expectations concern
 * ties, because a decimal such as 2.675 has no exact binary form and the result depends on which
 * form is rounded.
 */
#include <clocale>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "rtl/exception.h"
#include "rtl/format.h"
#include "rtl/numbers.h"

using namespace rtl;

namespace {
// Runs every check under the C locale and under the Brazilian one: nothing here may read it.
class LocaleTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    // setlocale returns null for a locale the machine lacks. The test is then skipped, since it
    // would otherwise run under the wrong one and prove nothing.
    if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " not installed";
  }
  // The locale belongs to the whole process, so it goes back to C before another test runs.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};
}  // namespace

TEST_P(LocaleTest, FormatFloatRoundsOnTheDecimalForm) {
  struct Case { const char* mask; double v; const char* want; };
  // The double 2.675 lies slightly below the tie, so rounding its binary value would give 2.67;
  // rounding the decimal text, half away from zero, gives 2.68. A negative that rounds to zero,
  // such as -0.004, loses its sign.
  const Case cases[] = {
      {"0.00", 0.125, "0.13"},   {"0.00", 2.675, "2.68"},   {"0.00", 1.005, "1.01"},
      {"0.00", -0.004, "0.00"},  {"0.00", -0.005, "-0.01"}, {"0.00", 0.0, "0.00"},
      {"0.0000", 1.23456, "1.2346"}, {"0.##", 1.5, "1.5"},  {"0.##", 2.0, "2"},
      {"#,##0.00", 1234567.891, "1,234,567.89"}, {"00000000", 42, "00000042"},
      {"0", 2.5, "3"},           {"0", -2.5, "-3"},         {"0.00", 1e-20, "0.00"},
      {"#0.00", 99.995, "100.00"}, {"0.0000000000", 0.1, "0.1000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.v), c.want) << c.mask << " " << c.v;
  // The decimal separator is passed first, then the thousands separator.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, ',', '.'), "1.234,50");
  // The sections serve positive, negative and zero values. The negative one brings its own marks,
  // so no minus is added.
  EXPECT_EQ(FormatFloat("0.00;(0.00);zero", -1.5), "(1.50)");
  // 0.001 rounds to zero under the first section and therefore takes the third.
  EXPECT_EQ(FormatFloat("0.00;(0.00);zero", 0.001), "zero");
  EXPECT_EQ(FloatToFixed(2.675, 2), "2.68");
  EXPECT_EQ(FloatToFixed(-0.004, 2), "0.00");
}

// Masks of digit placeholders only take a short way; it must give the general
// interpreter's text to the byte: ties, carries, negatives that round to zero,
// optional decimals, padding zeros, thousands, both separators.
TEST(FormatFloatPlainMasks, GiveTheGeneralInterpretersText) {
  const char* masks[] = {",0.00", "###,###,##0.00", ",0", ",0.0", ",0.000", ",0.0000", ",0.0000000000",
                         "#,##0.00", "0.00", "0", "#", "#0.##", "0.0#", "#,##0.###", "000", "00.00",
                         "#,##0", "0.##########", "#.00", "0,000.00", "00000000", "0.00,"};
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -2.5, 0.125, 2.675, 1.005, 9.995, 99.995, 999.995,
                                -0.004, -0.005, -0.0049, 0.0049999999999999999, 1e-5, 1e-20, 0.1, 0.3,
                                999999999999999.9, 999999999999999.5, 99999999999999.95, 0.99999999999999994,
                                1234567.891, 123456789012.345, 1e15, 1e17, 9.99999999999999e17, 1e18, 1e300,
                                -1234.5, 4.35, 1.045, 0.045, 1.0000000000000002, 12.34567890123456789};
  // The start value is fixed, so each run produces the same numbers and a failure can be repeated.
  // It must not be zero, because these shifts would then yield nothing but zeros.
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 1000; ++i) {
    // Amounts as invoices hold them (four decimals, ties among them) and values across magnitudes.
    const int64_t raw = static_cast<int64_t>(next() % 2000000000000ULL) - 1000000000000LL;
    // Up to a hundred million in either direction, in steps of a ten-thousandth.
    values.push_back(static_cast<double>(raw) / 10000.0);
    // Half a thousandth on top of whole thousandths gives ties at the third decimal, such as 1.234
    // + 0.0005 = 1.2345.
    values.push_back(static_cast<double>(static_cast<int64_t>(next() % 20000) - 10000) / 1000.0 + 0.0005);
    // The shift by 11 leaves 53 bits, as many as a double holds exactly, and the exponent from -80
    // to 19 spreads them over tiny and very large values.
    values.push_back(std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 100) - 80));
  }
  // Each value runs under each mask with both pairs of separators. The first difference stops the
  // test and prints the value in hexadecimal, which shows its exact bits.
  for (const char* mask : masks)
    for (double v : values)
      for (auto [d, t] : {std::pair{',', '.'}, std::pair{'.', ','}})
        ASSERT_EQ(FormatFloat(mask, v, d, t), detail::FormatFloatGeneral(mask, v, d, t))
            << mask << " " << std::hexfloat << v;
  EXPECT_EQ(FormatFloat("###,###,##0.00", 1234567.891, ',', '.'), "1.234.567,89");
  EXPECT_EQ(FormatFloat(",0.000", -0.0004, ',', '.'), "0,000");
  // Rounding 999.999 to two decimals carries into a fourth whole digit, and the optional decimals,
  // now zeros, disappear.
  EXPECT_EQ(FormatFloat("#0.##", 999.999, ',', '.'), "1000");
}

TEST_P(LocaleTest, ParsesAndPrintsWithoutTheLocale) {
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat("1,5", ','), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat(" -2.25e2 "), -225.0);
  // The separator is a point unless another is passed, so a comma is refused and not read as a
  // thousands mark.
  EXPECT_THROW(StrToFloat("1,5"), EConvertError);
  EXPECT_THROW(StrToFloat("1.2.3"), EConvertError);
  EXPECT_THROW(StrToFloat(""), EConvertError);
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStr(100), "100");
  EXPECT_EQ(FloatToStr(1e20), "1E20");
  EXPECT_EQ(FloatToStr(-0.25, ','), "-0,25");
  // A width pads on the left, and a minus pads on the right: "x" in five places, then 4 in three.
  EXPECT_EQ(Format("%s=%d %.2f %5s|%-3d|%%", {"a", 7, 2.675, "x", 4}), "a=7 2.68     x|4  |%");
  EXPECT_EQ(Format("Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s", {12002, 0, "https://x"}),
            "Erro Interno: 12002\r\nErro HTTP: 0\r\nURL: https://x");
  // An argument of the wrong type and, in the next line, a missing argument both raise.
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
}

// Each TEST_P above runs once with each of these names.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest, ::testing::Values("C", "pt_BR.UTF-8"));

TEST(Integers, ConvertOrRaiseWithTheRuntimeMessage) {
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  try {
    StrToInt("12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12a' não é um número inteiro válido");
    EXPECT_STREQ(e.ClassName(), "EConvertError");
  }
  // One above the largest 32-bit integer: the value raises and does not wrap round.
  EXPECT_THROW(StrToInt("2147483648"), EConvertError);
  EXPECT_THROW(StrToInt(""), EConvertError);
  EXPECT_EQ(StrToIntDef("x", 5), 5);
  EXPECT_EQ(IntToHex(0x1A, 4), "001A");
}

TEST(CurrencyType, ExactDecimalArithmeticAndRounding) {
  // Each double is first turned into whole ten-thousandths, 1000 and 2000, so the sum is exactly
  // 3000, unlike 0.1 + 0.2 in doubles.
  EXPECT_EQ(Currency(0.1) + Currency(0.2), Currency::Parse("0.3"));
  EXPECT_EQ(Currency(2.675).ToString(2), "2.68");
  EXPECT_EQ(Currency(-0.004).ToString(2), "0.00");
  EXPECT_EQ(Currency::Parse("-0.005").ToString(2), "-0.01");
  EXPECT_EQ(Currency::Parse("1,25", ',').Raw(), 12500);
  // A double goes to the step nearest its exact value, ties (exact in binary) to even.
  const std::pair<double, int64_t> deDouble[] = {
      {1.00005, 10001},  // 1.0000500000000001055...
      {1.00015, 10002},  {0.00015, 1},     // 0.000149999999999999986...
      {2.00005, 20000},                    // 2.0000499999999998834...
      {0.00025, 3},      {0.03125, 312},   {0.09375, 938},  {-0.09375, -938},
      {2.675, 26750},    {1e-300, 0},      {9.2e14, 9200000000000000000},
  };
  for (const auto& [v, raw] : deDouble) EXPECT_EQ(Currency(v).Raw(), raw) << v;
  EXPECT_EQ(Currency(std::nan("")).Raw(), 0);
  // The raw count is a 64-bit integer, so amounts end near 922 trillion: 9.2e14 still fits, while
  // -9.3e14 and 1e300 raise.
  EXPECT_THROW(Currency(1e300), EConvertError);
  EXPECT_THROW(Currency(-9.3e14), EConvertError);
  // The far 1 puts the value just above half a step, so it rounds up to 1; dropping the distant
  // digits would make it a tie and give 0.
  EXPECT_EQ(Currency::Parse("0.00005000000000000000000001").Raw(), 1);  // past 18 extra digits
  // Parsing sends ties to the even step, 10002.5 to 10002, whereas Round, used below, goes away
  // from zero unless HalfEven is asked for.
  EXPECT_EQ(Currency::Parse("1.00025").Raw(), 10002);
  EXPECT_EQ(Currency::Parse("0.125").Round(2).Raw(), 1300);
  EXPECT_EQ(Currency::Parse("0.125").Round(2, RoundMode::HalfEven).Raw(), 1200);
  EXPECT_EQ(Currency::Parse("-0.125").Round(2).Raw(), -1300);
  EXPECT_EQ((Currency::Parse("3.3333") * Currency(3)).ToString(4), "9.9999");
  // The quotient is cut to the four decimals the type holds, 33333 steps.
  EXPECT_EQ((Currency(10) / Currency(3)).ToString(4), "3.3333");
  EXPECT_EQ((Currency::Parse("0.0001") * Currency::Parse("0.5")).Raw(), 0);  // 0.00005 -> even
  EXPECT_THROW(Currency::Parse("abc"), EConvertError);
  EXPECT_THROW(Currency(1) / Currency(0), EConvertError);
  // Decimals beyond the four that are stored are filled with zeros.
  EXPECT_EQ(Currency::Parse("123.4").ToString(6), "123.400000");
}
