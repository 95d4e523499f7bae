/*
 * Checks the ICMS rate look-ups by state and by origin, and the yearly split of the tax between
 * origin and destination. Rates are compared as text with two decimals, so a failure shows the
 * value as a user would read it. The split tests replace the clock, because those functions take
 * no date and read the year from it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plugin/invoice/aliquotas_icms.h"
#include "rtl/datetime.h"

using plugin::AliquotaInterestadual;
using plugin::AliquotaInternaUF;
using rtl::Currency;

namespace {

std::string Txt(Currency c) { return c.ToString(2); }

TEST(AliquotasIcms, InternalRateOfEveryState) {
  // The entries pair by index with plugin::kUFsAliquota, so a change in the order of that table
  // must be repeated here.
  const std::string esperado[28] = {"17", "17", "18", "18", "18", "17", "18", "17", "17", "18",
                                    "17", "17", "18", "17", "18", "18", "18", "17", "18", "18",
                                    "19", "17", "17", "17", "18", "18", "18", "4"};
  for (int i = 0; i < 28; ++i)
    EXPECT_EQ(esperado[i] + ".00", Txt(AliquotaInternaUF(plugin::kUFsAliquota[i])))
        << plugin::kUFsAliquota[i];
}

TEST(AliquotasIcms, InternalRateOfAnUnknownCodeIsAClearError) {
  // The look-up is exact: empty text, lower case, a trailing space and an unlisted code are all
  // refused.
  for (const char* uf : {"", "pb", "PB ", "XX"}) {
    try {
      AliquotaInternaUF(uf);
      // Reached only when the call returned normally; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "nada levantado para \"" << uf << "\"";
    } catch (const plugin::EAliquotaIcms& e) {
      EXPECT_EQ("Alíquota interna de ICMS não definida para a UF \"" + std::string(uf) + "\".",
                e.Message());
    }
  }
}

TEST(AliquotasIcms, InterstateRateTable) {
  // Within one state the origin code does not matter: 7 from RN to RN gives 18.00, as 0 does.
  // Between states it does: RN to PB is 12.00 for code 0 and 4.00 for code 1, while code 3 from PB
  // to RJ stays at 12.00.
  struct Caso {
    int origem;
    const char* emitente;
    const char* destino;
    const char* taxa;
  } casos[] = {
      {0, "RN", "PB", "12.00"}, {1, "RN", "PB", "4.00"},  {7, "RN", "RN", "18.00"},
      {0, "RN", "RN", "18.00"}, {0, "RN", "EX", "4.00"},  {2, "RN", "SP", "4.00"},
      {0, "CE", "EX", "4.00"},  {0, "CE", "CE", "17.00"}, {0, "CE", "SP", "12.00"},
      {0, "PB", "PB", "18.00"}, {0, "PB", "AC", "12.00"}, {3, "PB", "RJ", "12.00"},
      {0, "PA", "PA", "17.00"}, {0, "PA", "TO", "12.00"}, {0, "PA", "EX", "4.00"},
      // Imported goods to another state take 4 whatever the issuer's state.
      {1, "SP", "RJ", "4.00"},  {7, "MG", "EX", "4.00"},  {1, "PA", "PA", "17.00"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(c.taxa, Txt(AliquotaInterestadual(c.origem, c.emitente, c.destino)))
        << c.origem << " " << c.emitente << "->" << c.destino;
}

TEST(AliquotasIcms, InterstateRateOutsideTheTablesIsAClearError) {
  // SP to SP fails even with code 1, although the table above gives 4.00 for code 1 from SP to RJ:
  // that rate needs two different states. An unknown destination is refused even with code 1, so
  // it is checked before the imported rate applies.
  struct Caso {
    int origem;
    const char* emitente;
    const char* destino;
    const char* mensagem;
  } casos[] = {
      {0, "SP", "RJ", "Alíquota interestadual de ICMS não definida para a UF de origem \"SP\"."},
      {1, "SP", "SP", "Alíquota interestadual de ICMS não definida para a UF de origem \"SP\"."},
      {0, "RN", "", "Alíquota interestadual de ICMS não definida para a UF de destino \"\"."},
      {1, "RN", "XX", "Alíquota interestadual de ICMS não definida para a UF de destino \"XX\"."},
  };
  for (const Caso& c : casos) {
    try {
      AliquotaInterestadual(c.origem, c.emitente, c.destino);
      ADD_FAILURE() << "nada levantado para " << c.emitente << "->" << c.destino;
    } catch (const plugin::EAliquotaIcms& e) {
      EXPECT_EQ(c.mensagem, e.Message());
    }
  }
}

TEST(AliquotasIcms, SharesFollowTheYearOfTheClock) {
  struct Caso {
    int ano;
    const char* origem;
    const char* destino;
  } casos[] = {{2016, "60.00", "40.00"}, {2017, "40.00", "60.00"}, {2018, "20.00", "80.00"},
               {2019, "0.00", "100.00"}, {2025, "0.00", "100.00"}, {2026, "0.00", "100.00"}};
  // The destination's share grows by 20 points a year, from 40.00 in 2016 to 60.00 and 80.00, and
  // stays at 100.00 from 2019 on. Each pair adds up to 100.
  for (const Caso& c : casos) {
    // The last moment of the year: the year, not the date, decides.
    rtl::ScopedClock relogio(
        std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(c.ano, 12, 31, 23, 59, 59), -180));
    EXPECT_EQ(c.origem, Txt(plugin::PercentualPartilhaOrigem())) << c.ano;
    EXPECT_EQ(c.destino, Txt(plugin::PercentualPartilhaDestino())) << c.ano;
  }
}

TEST(AliquotasIcms, SharesBefore2016AreAClearError) {
  // One hour before 2016 begins, so the year read is still 2015, for which no split exists.
  rtl::ScopedClock relogio(
      std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2015, 12, 31, 23, 0, 0), -180));
  EXPECT_THROW(plugin::PercentualPartilhaOrigem(), plugin::EAliquotaIcms);
  try {
    plugin::PercentualPartilhaDestino();
  } catch (const plugin::EAliquotaIcms& e) {
    // The message names the year taken from the clock, which tells the user why the split is
    // missing.
    EXPECT_EQ("Partilha do ICMS não definida para o ano 2015.", e.Message());
  }
}

}  // namespace
