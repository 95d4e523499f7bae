/*
 * Checks date-times held as a double that counts days from 30/12/1899, with the time of day as the
 * fraction. Values are built by the Encode functions, then taken apart, formatted, parsed or
 * shifted, and mostly compared as text so that tiny binary differences do not matter. Two scope
 * guards replace shared state, the clock that Now reads and the process's time zone, and put it
 * back so that other tests are not affected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "rtl/datetime.h"
#include "rtl/exception.h"

using namespace rtl;

TEST(DateTime, EncodeDecodeAtMillisecondEdges) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_DOUBLE_EQ(EncodeDate(2019, 2, 17), 43513.0);
  TDateTime t = EncodeDateTime(2024, 2, 29, 10, 15, 0, 0);
  // Text in double quotes inside a mask is copied as it stands, here the T between date and time.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", t), "2024-02-29T10:15:00");
  // a value a hair below 10:15:00 (accumulated arithmetic) still reads 10:15:00
  EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", t - 1e-10), "10:15:00.000");
  // The last millisecond of a day must not round up to the next second or day.
  EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", EncodeDateTime(2020, 1, 1, 23, 59, 59, 999)), "23:59:59.999");
  // rounding up past midnight carries into the next day
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", EncodeDate(2020, 1, 2) - 1e-10), "02/01/2020 00:00:00");
  auto p = DecodeDateTime(EncodeDateTime(2000, 12, 31, 1, 2, 3, 4));
  EXPECT_EQ(p.year, 2000);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 31);
  EXPECT_EQ(p.hour, 1);
  EXPECT_EQ(p.minute, 2);
  EXPECT_EQ(p.second, 3);
  EXPECT_EQ(p.msec, 4);
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 27)), 1);  // Sunday
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
}

TEST(DateTime, ZeroDateAndMasks) {
  // Zero is an ordinary date here, not a blank one.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", 0), "30/12/1899");
  // The time is left out when it is exactly midnight; the next line has a time and shows it.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2021, 3, 4)), "04/03/2021");
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2021, 3, 4, 5, 6, 7)), "04/03/2021 05:06:07");
  TDateTime t = EncodeDateTime(2021, 3, 4, 5, 6, 7);
  EXPECT_EQ(FormatDateTime("hh:mm", t), "05:06");    // mm after hh is minutes
  // Without an hour before it, mm is the month, so March 2021 gives 2103.
  EXPECT_EQ(FormatDateTime("yymm", t), "2103");
  EXPECT_EQ(FormatDateTime("d/m/yy", t), "4/3/21");
  EXPECT_EQ(FormatDateTime("mmmm", t), "março");
}

TEST(DateTime, MonthArithmeticAndParsing) {
  // A day the target month lacks becomes that month's last day: 31 January plus one month is 29
  // February in a leap year.
  EXPECT_EQ(DateToStr(IncMonth(EncodeDate(2024, 1, 31), 1)), "29/02/2024");
  EXPECT_EQ(DateToStr(IncMonth(EncodeDate(2024, 3, 31), -13)), "28/02/2023");
  EXPECT_EQ(DateToStr(EndOfTheMonth(EncodeDate(2023, 2, 10))), "28/02/2023");
  EXPECT_EQ(DateToStr(StartOfTheMonth(EncodeDate(2023, 2, 10))), "01/02/2023");
  // The result is positive although the later date comes first.
  EXPECT_EQ(DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2023, 1, 1)), 365);
  EXPECT_EQ(FormatDateTime("hh:nn:ss", IncSecond(EncodeDateTime(2020, 1, 1, 23, 59, 59), 2)), "00:00:01");
  EXPECT_DOUBLE_EQ(StrToDate("05/06/2021"), EncodeDate(2021, 6, 5));
  EXPECT_DOUBLE_EQ(StrToDateTime("05/06/2021 10:11"), EncodeDateTime(2021, 6, 5, 10, 11, 0));
  EXPECT_THROW(StrToDate("31/02/2021"), EConvertError);
  // Only the day/month/year form is accepted, not the ISO order.
  EXPECT_THROW(StrToDate("2021-06-05"), EConvertError);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 2)), 86400);
  EXPECT_DOUBLE_EQ(UnixToDateTime(0), EncodeDate(1970, 1, 1));
}

TEST(ClockTest, InjectedClockIsWhatNowReads) {
  TDateTime fixed = EncodeDateTime(2018, 11, 4, 12, 0, 0);
  {
    // The fixed clock serves until the closing brace. Its offset of -120 minutes means local time
    // is two hours behind UTC, so 12:00 local is 14:00 UTC.
    ScopedClock scoped(std::make_shared<FixedClock>(fixed, -120));
    EXPECT_DOUBLE_EQ(Now(), fixed);
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2018, 11, 4));
    EXPECT_EQ(GetClock().LocalOffsetMinutes(Now()), -120);
    EXPECT_EQ(FormatDateTime("hh:nn", GetClock().NowUtc()), "14:00");
  }
  // Outside the scope Now reads the system clock again, so this needs a machine whose date is past
  // 1 January 2020.
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

namespace {
// A date-time that is no date in the years 1 to 9999 is a conversion error
// wherever it is taken apart, never an overflow.
TEST(DateTimeRange, NotFiniteOrOutsideYears1To9999Raises) {
  using namespace rtl;
  // The last two lie just outside the range: 2958466 is the day after 31/12/9999, and 01/01/0001
  // is day -693593.
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 2958466.0, -693594.5}) {
    SCOPED_TRACE(v);
    DateTimeParts p;
    EXPECT_FALSE(TryDecodeDateTime(v, p));
    EXPECT_THROW(DecodeDateTime(v), EConvertError);
    EXPECT_THROW(FormatDateTime("yyyy-mm-dd", v), EConvertError);
    EXPECT_THROW(YearOf(v), EConvertError);
  }
  EXPECT_EQ(DecodeDateTime(EncodeDate(1, 1, 1)).year, 1);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", EncodeDateTime(9999, 12, 31, 23, 59, 59)),
            "9999-12-31 23:59:59");
}
}  // namespace

namespace {
// The process's time zone for one scope, put back afterwards.
class FusoDoProcesso {
public:
  // TZ belongs to the whole process, so no other thread should be using local time while the guard
  // lives.
  explicit FusoDoProcesso(const char* tz) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. havia_
    // records that TZ existed, so an absent variable is removed again and not left set to
    // something.
    if (const char* antes = std::getenv("TZ")) antes_ = antes, havia_ = true;
    setenv("TZ", tz, 1);
    // The C library takes up a changed TZ through tzset.
    tzset();
  }
  ~FusoDoProcesso() {
    if (havia_) setenv("TZ", antes_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::string antes_;
  bool havia_ = false;
};

// In the hour repeated when daylight saving ends, the two instants that read
// 01:30 on the wall clock have different offsets.
TEST(SystemClock, OffsetOfTheInstantInTheRepeatedHour) {
  FusoDoProcesso fuso("America/New_York");
  const rtl::Clock relogio;
  // Clocks in this zone went back at 06:00 UTC that day. 05:30 UTC less 240 minutes and 06:30 UTC
  // less 300 minutes both read 01:30, so the offset must be worked out from the UTC instant.
  EXPECT_EQ(relogio.UtcOffsetMinutes(rtl::EncodeDateTime(2023, 11, 5, 5, 30, 0)), -240);
  EXPECT_EQ(relogio.UtcOffsetMinutes(rtl::EncodeDateTime(2023, 11, 5, 6, 30, 0)), -300);
  EXPECT_EQ(relogio.UtcOffsetMinutes(rtl::EncodeDateTime(2023, 7, 1, 12, 0, 0)), -240);
}
}  // namespace
