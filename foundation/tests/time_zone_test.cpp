/*
 * These tests check the UTC offsets produced for Brazilian states, the season dates behind them,
 * the manual offset text and the small formatting helpers. The offset depends on three pieces of
 * process-wide state: the TZ variable, the current rtl clock and the shared time-zone setting.
 * Scoped objects replace the first two and put them back, and the fixture resets the third, so
 * tests do not leak into one another. Expected values come from fixed rows, from the C library's
 * zone database and from the date command.
 */
#include "foundation/time_zone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rtl/exception.h"

using namespace foundation;
using rtl::EncodeDate;
using rtl::EncodeDateTime;

namespace {

// Sets TZ for the process (and tzset) and restores the previous value.
class ScopedTZ {
public:
  // The old value is copied into a string before setenv, because the pointer returned by getenv
  // may no longer be valid once the environment changes.
  explicit ScopedTZ(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // The C library keeps its own parsed copy of TZ, and localtime_r is not required to refresh
    // it.
    tzset();
  }
  ~ScopedTZ() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  // Empty optional means TZ was not set at all, which differs from TZ set to an empty text; the
  // destructor then removes the variable.
  std::optional<std::string> old_;
};

// Restores the shared setting after each test.
class TimeZone : public ::testing::Test {
protected:
  // Going back to tzSistema also clears the manual text, so this one call resets both fields.
  void TearDown() override {
    TimeZoneConfGlobal().SetModoDeteccao(tzSistema);
  }
  static void Modo(TTimeZoneModoDeteccao m) { TimeZoneConfGlobal().SetModoDeteccao(m); }
};

// Offset of the time-zone database at a local wall time, "-02:00".
std::string OffsetDoBanco(int y, int m, int d, int h) {
  // The wall time becomes an instant through mktime, and the instant is broken down again to read
  // the offset in force there. It uses whatever zone TZ names, so callers hold a ScopedTZ.
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  // A negative flag makes mktime decide by itself whether daylight saving applies.
  t.tm_isdst = -1;
  const std::time_t s = std::mktime(&t);
  std::tm back{};
  localtime_r(&s, &back);
  const int min = static_cast<int>(back.tm_gmtoff / 60);
  // The digits are taken from the absolute value because the sign is written separately: -180
  // minutes gives 180/600 = 0, 180/60%10 = 3 and then 00, so "-03:00".
  const int a = std::abs(min);
  std::string txt(1, min < 0 ? '-' : '+');
  txt += std::to_string(a / 600) + std::to_string(a / 60 % 10) + ":" +
         std::to_string(a % 60 / 10) + std::to_string(a % 10);
  return txt;
}

// Returns the command's output without trailing line ends. If popen fails the result is empty,
// which makes the caller's comparison fail.
std::string Comando(const char* cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd, "r"), pclose);
  if (!p) return out;
  char buf[128];
  while (std::fgets(buf, sizeof buf, p.get())) out += buf;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

TEST_F(TimeZone, StateTableAndDaylightSaving) {
  // Only this mode consults the state table; the default mode would return the computer's offset
  // whatever the state.
  Modo(tzPCN);
  // The rows sit on both sides of each change. A season starts at 00:00 of its first day and still
  // includes 00:00 of its last, so 2018-02-18 gives "-02:00" at midnight and "-03:00" at 10:00.
  struct Caso {
    const char* uf;
    rtl::TDateTime quando;
    const char* esperado;
  } casos[] = {
      {"SP", EncodeDateTime(2017, 12, 15, 10, 0, 0), "-02:00"},
      {"SP", EncodeDateTime(2017, 10, 14, 23, 59, 0), "-03:00"},
      {"SP", EncodeDateTime(2017, 10, 15, 0, 0, 0), "-02:00"},
      {"SP", EncodeDateTime(2018, 2, 18, 0, 0, 0), "-02:00"},
      {"SP", EncodeDateTime(2018, 2, 18, 10, 0, 0), "-03:00"},
      {"SP", EncodeDateTime(2012, 2, 25, 12, 0, 0), "-02:00"},  // end moved by Carnival
      {"SP", EncodeDateTime(2012, 2, 26, 12, 0, 0), "-03:00"},
      {"RS", EncodeDateTime(2018, 11, 4, 0, 0, 0), "-02:00"},
      {"RS", EncodeDateTime(2018, 11, 3, 12, 0, 0), "-03:00"},
      {"AM", EncodeDate(2018, 1, 15), "-04:00"},
      {"MT", EncodeDate(2018, 1, 15), "-03:00"},
      {"MT", EncodeDate(2018, 6, 15), "-04:00"},
      {"AC", EncodeDate(2018, 1, 15), "-05:00"},
      {"AC", EncodeDate(2018, 6, 15), "-05:00"},
      {"BA", EncodeDate(2018, 1, 15), "-03:00"},   // no daylight saving in BA
      {"91", EncodeDate(2018, 1, 15), "-02:00"},   // national codes count as DF
      {"90", EncodeDate(2018, 1, 15), "-02:00"},
      {"", EncodeDate(2018, 1, 15), "-02:00"},
      {"sp", EncodeDate(2018, 1, 15), "-03:00"},   // exact case only
      {"EX", EncodeDate(2018, 1, 15), "-03:00"},
      {"SP.RJ", EncodeDate(2018, 1, 15), "-03:00"},
      // Daylight saving ended for good in February 2019.
      {"SP", EncodeDateTime(2019, 2, 16, 12, 0, 0), "-02:00"},
      {"SP", EncodeDateTime(2019, 2, 17, 12, 0, 0), "-03:00"},
      {"SP", EncodeDate(2019, 12, 15), "-03:00"},
      {"SP", EncodeDate(2024, 1, 15), "-03:00"},
      {"MS", EncodeDate(2031, 12, 1), "-04:00"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(UTCPorUF(c.uf, c.quando), c.esperado) << c.uf << " " << DataHoraParaISO(c.quando);
}

TEST_F(TimeZone, SeasonRules) {
  EXPECT_EQ(InicioHorarioVerao(2017), EncodeDate(2017, 10, 15));
  EXPECT_EQ(InicioHorarioVerao(2018), EncodeDate(2018, 11, 4));
  EXPECT_EQ(FimHorarioVerao(2018), EncodeDate(2018, 2, 18));
  // Carnival Tuesday was 21 February in 2012, so its Sunday, the 19th, was also the third Sunday
  // and the end moves to the 26th. The 2015 row moves in the same way, from the 15th to the 22nd.
  EXPECT_EQ(FimHorarioVerao(2012), EncodeDate(2012, 2, 26));
  EXPECT_EQ(FimHorarioVerao(2015), EncodeDate(2015, 2, 22));
  // 1 September 2024 was itself a Sunday, so nothing may be added to it.
  EXPECT_EQ(PrimeiroDomingo(2024, 9), EncodeDate(2024, 9, 1));
  EXPECT_EQ(TerceiroDomingo(2024, 9), EncodeDate(2024, 9, 15));
  EXPECT_EQ(DataPascoa(2000), EncodeDate(2000, 4, 23));
  EXPECT_EQ(DataPascoa(2012), EncodeDate(2012, 4, 8));
  EXPECT_EQ(DataPascoa(2019), EncodeDate(2019, 4, 21));
  // This is the last date that still falls in March: the formula's two remainders, 4 and 5, add up
  // to exactly 9.
  EXPECT_EQ(DataPascoa(2024), EncodeDate(2024, 3, 31));
  EXPECT_EQ(DataCarnaval(2012), EncodeDate(2012, 2, 21));
  // Treating an empty code as DF is done by UTCPorUF, not by this function.
  EXPECT_FALSE(HorarioDeVerao("", EncodeDate(2018, 1, 15)));
  EXPECT_FALSE(HorarioDeVerao("BA", EncodeDate(2018, 1, 15)));
  EXPECT_TRUE(HorarioDeVerao("DF", EncodeDate(2018, 1, 15)));
  EXPECT_FALSE(HorarioDeVerao("DF", EncodeDate(2021, 1, 15)));
}

// Every day from the end of the 2007/08 season to well past the abolition,
// at noon: the state table agrees with the time-zone database for SP.
TEST_F(TimeZone, StateTableAgreesWithTimeZoneDatabase) {
  ScopedTZ tz("America/Sao_Paulo");
  Modo(tzPCN);
  int falhas = 0;
  for (rtl::TDateTime d = EncodeDate(2008, 3, 1); d <= EncodeDate(2026, 12, 31); d += 1) {
    int y, m, dd;
    rtl::DecodeDate(d, y, m, dd);
    const std::string esperado = OffsetDoBanco(y, m, dd, 12);
    // Adding half a day gives noon, away from the midnight changes where the table's inclusive end
    // would matter.
    const std::string obtido = UTCPorUF("SP", d + 0.5);
    // The counter rises only on a mismatch, and just the first five are printed, so a wrong rule
    // does not flood the log with thousands of days.
    if (obtido != esperado && ++falhas <= 5)
      ADD_FAILURE() << DataHoraParaISO(d) << " tabela " << obtido << " banco " << esperado;
  }
  EXPECT_EQ(falhas, 0);
}

TEST_F(TimeZone, SystemOffsetMatchesDateCommand) {
  // A plain rtl::Clock follows the real system time, as the date command does. The mode is still
  // tzSistema, so the "SP" argument has no influence here.
  rtl::ScopedClock sistema(std::make_shared<rtl::Clock>());
  for (const char* zona : {"America/Sao_Paulo", "America/Manaus", "Asia/Kolkata", "America/St_Johns"}) {
    ScopedTZ tz(zona);
    EXPECT_EQ(UTCPorUF("SP", rtl::Now()), Comando("date +%:z")) << zona;
  }
  ScopedTZ tz("Asia/Kolkata");
  EXPECT_EQ(OffsetDoComputador(), "+05:30");
}

// The system's zone at a fixed instant.
class InstanteFixo : public rtl::Clock {
public:
  explicit InstanteFixo(rtl::TDateTime utc) : utc_(utc) {}
  rtl::TDateTime NowUtc() const override { return utc_; }
  // UtcOffsetMinutes is inherited, so the offset still follows TZ while the instant is fixed.
  // Dividing by the minutes in a day turns it into the day fraction that TDateTime uses.
  rtl::TDateTime NowLocal() const override {
    return utc_ + UtcOffsetMinutes(utc_) / rtl::kMinsPerDay;
  }

private:
  rtl::TDateTime utc_;
};

// 01:30 occurs twice on 2023-11-05 in New York: each instant keeps its offset.
TEST_F(TimeZone, SystemOffsetIsTheOffsetOfTheInstant) {
  ScopedTZ tz("America/New_York");
  // 05:30 UTC minus four hours and 06:30 UTC minus five hours both read 01:30, so local time alone
  // could not tell the two offsets apart.
  const std::pair<rtl::TDateTime, const char*> casos[] = {
      {EncodeDateTime(2023, 11, 5, 5, 30, 0), "-04:00"},
      {EncodeDateTime(2023, 11, 5, 6, 30, 0), "-05:00"},
  };
  for (const auto& [utc, esperado] : casos) {
    rtl::ScopedClock relogio(std::make_shared<InstanteFixo>(utc));
    EXPECT_EQ(rtl::FormatDateTime("hh:nn", rtl::Now()), "01:30");
    EXPECT_EQ(OffsetDoComputador(), esperado);
  }
}

TEST_F(TimeZone, ManualText) {
  rtl::ScopedClock relogio(std::make_shared<rtl::FixedClock>(EncodeDate(2024, 5, 2), -180));
  TTimeZoneConf conf;
  EXPECT_EQ(conf.ModoDeteccao(), tzSistema);
  EXPECT_EQ(conf.TimeZoneStr(), "");
  // Outside manual mode the text is dropped.
  conf.SetTimeZoneStr("-05:00");
  EXPECT_EQ(conf.TimeZoneStr(), "");
  // Entering manual mode with an empty text takes the computer's offset.
  conf.SetModoDeteccao(tzManual);
  EXPECT_EQ(conf.TimeZoneStr(), "-03:00");
  struct Caso {
    const char* valor;
    const char* mensagem;
  } erros[] = {
      {"-3:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"*03:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
      {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
      {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-a3:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
      {"-03:x0", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
  };
  for (const auto& e : erros) {
    try {
      conf.SetTimeZoneStr(e.valor);
      ADD_FAILURE() << e.valor << " accepted";
    } catch (const rtl::Exception& ex) {
      EXPECT_EQ(ex.Message(), e.mensagem) << e.valor;
    }
    EXPECT_EQ(conf.TimeZoneStr(), "-03:00");  // unchanged
  }
  conf.SetTimeZoneStr("-03:30");
  EXPECT_EQ(conf.TimeZoneStr(), "-03:30");
  conf.SetTimeZoneStr("+14:00");
  EXPECT_EQ(conf.TimeZoneStr(), "+14:00");
  conf.SetTimeZoneStr("  ");
  EXPECT_EQ(conf.TimeZoneStr(), "-03:00");
  // The lower limit is tested on the hour alone, so -11 with 45 minutes is accepted.
  conf.SetTimeZoneStr("-11:45");

  // The shared setting is what UTCPorUF reads.
  TimeZoneConfGlobal().Assign(conf);
  EXPECT_EQ(TimeZoneConfGlobal().ModoDeteccao(), tzManual);
  EXPECT_EQ(UTCPorUF("SP", EncodeDate(2018, 1, 15)), "-11:45");
  Modo(tzSistema);
  EXPECT_EQ(TimeZoneConfGlobal().TimeZoneStr(), "");
  EXPECT_EQ(UTCPorUF("SP", EncodeDate(2018, 1, 15)), "-03:00");  // the clock's offset
  conf.SetModoDeteccao(tzPCN);
  EXPECT_EQ(conf.TimeZoneStr(), "");
}

TEST_F(TimeZone, Formats) {
  // Milliseconds are cut off, not rounded up to the next second.
  EXPECT_EQ(DataHoraParaISO(EncodeDateTime(2017, 5, 2, 10, 15, 0, 999)), "2017-05-02T10:15:00");
  EXPECT_EQ(DataHoraParaISO(EncodeDateTime(2024, 12, 31, 23, 59, 59)), "2024-12-31T23:59:59");
  EXPECT_EQ(IntToStrZeros(7, 3), "007");
  // A number longer than the width keeps its last digits.
  EXPECT_EQ(IntToStrZeros(12345, 3), "345");
  EXPECT_EQ(IntToStrZeros(0, 2), "00");
  EXPECT_EQ(IntToStrZeros(5, 0), "");
}

// Writers change the shared setting while others read it.
TEST_F(TimeZone, SharedSettingUnderConcurrentUse) {
  // With the clock fixed at -180 minutes, the readers can meet just three results: "-03:00" from
  // the clock, "+05:30" from the manual text and "-02:00" from the state table.
  rtl::ScopedClock relogio(std::make_shared<rtl::FixedClock>(EncodeDate(2024, 5, 2), -180));
  std::vector<std::thread> leitores;
  std::atomic<int> estranhos{0};
  for (int t = 0; t < 4; ++t) {
    leitores.emplace_back([&] {
      for (int i = 0; i < 3000; ++i) {
        // Mode and text are read under one lock. Read separately, manual mode could be paired with
        // a text already cleared, and the empty result would be counted as strange.
        const std::string r = UTCPorUF("SP", EncodeDate(2018, 1, 15));
        if (r != "-03:00" && r != "-02:00" && r != "+05:30") ++estranhos;
      }
    });
  }
  for (int i = 0; i < 1000; ++i) {
    // The previous round cleared the text, so entering manual mode first fills in "-03:00", and
    // readers may see that before "+05:30".
    Modo(tzManual);
    TimeZoneConfGlobal().SetTimeZoneStr("+05:30");
    Modo(tzPCN);
  }
  // The threads use locals of this test by reference and must finish before those go away;
  // destroying a joinable thread would also end the process.
  for (auto& t : leitores) t.join();
  EXPECT_EQ(estranhos.load(), 0);
}
