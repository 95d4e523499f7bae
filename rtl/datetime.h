#pragma once
// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day.
// 0 means "no date". Encode/decode round to the millisecond.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rtl {

using TDateTime = double;

constexpr double kMSecsPerDay = 86400000.0;
constexpr double kSecsPerDay = 86400.0;
constexpr double kMinsPerDay = 1440.0;
constexpr double kHoursPerDay = 24.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int min, int sec, int msec);

// Raise EConvertError on invalid parts.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime& out);

struct DateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  int dayOfWeek = 0;  // 1 = Sunday .. 7 = Saturday
};
// Decodes rounded to the nearest millisecond (so 10:15:00 never reads 10:14:59.999).
// A value that is not finite or lies outside the years 1 to 9999 raises
// EConvertError here and in every routine below that takes a date-time apart.
DateTimeParts DecodeDateTime(TDateTime dt);
bool TryDecodeDateTime(TDateTime dt, DateTimeParts& parts);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
// "yyyy-mm-dd" and "hh:nn:ss" of decoded parts with the separator given (none
// when it is '\0'); the day-first Brazilian form "dd/mm/yyyy".
void AppendDate(std::string& out, const DateTimeParts& p, char separator);
void AppendTime(std::string& out, const DateTimeParts& p, char separator);
void AppendDateBR(std::string& out, const DateTimeParts& p);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);

TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int HourOf(TDateTime dt);
int MinuteOf(TDateTime dt);
int SecondOf(TDateTime dt);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday

TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncHour(TDateTime dt, int64_t hours = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutes = 1);
TDateTime IncSecond(TDateTime dt, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime dt, int64_t msecs = 1);
// Same day of a month `months` later; the day is clamped to the month's last day.
TDateTime IncMonth(TDateTime dt, int months = 1);
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime EndOfTheMonth(TDateTime dt);  // last day, 23:59:59.999
int DaysBetween(TDateTime a, TDateTime b);  // whole days, absolute
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

// FormatDateTime masks: yyyy yy mmmm mmm mm m dd d hh h nn n ss s zzz z
// am/pm, "/" and ":" print as themselves, text in "..." or '...' literally.
// "mm" after "h"/"hh" means minutes, as in the runtime; "nn" is always minutes.
std::string FormatDateTime(std::string_view mask, TDateTime dt);
// "dd/mm/yyyy" and "dd/mm/yyyy hh:nn:ss" (the runtime's Brazilian short forms).
std::string DateToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
// Parses "dd/mm/yyyy" (and "dd/mm/yyyy hh:nn[:ss]"); raises EConvertError.
TDateTime StrToDate(std::string_view s);
TDateTime StrToDateTime(std::string_view s);
bool TryStrToDate(std::string_view s, TDateTime& out);
bool TryStrToDateTime(std::string_view s, TDateTime& out);

// Conversion to and from Unix time (seconds, UTC) for a UTC TDateTime.
int64_t DateTimeToUnix(TDateTime dt);
TDateTime UnixToDateTime(int64_t secs);

// ---- the clock ----
// Everything that asks for "now" or "today" asks the clock; tests install their own.
class Clock {
public:
  virtual ~Clock() = default;
  virtual TDateTime NowLocal() const;  // local wall time
  virtual TDateTime NowUtc() const;
  // Offset of local time from UTC in minutes at the given local time (-180 for Sao Paulo).
  // A wall-clock time that occurs twice (the hour repeated when daylight
  // saving ends) is ambiguous here: take the offset of an instant with
  // UtcOffsetMinutes.
  virtual int LocalOffsetMinutes(TDateTime local) const;
  // Offset of local time from UTC in minutes at the given instant (UTC).
  virtual int UtcOffsetMinutes(TDateTime utc) const;
};

// A clock fixed at a given local time and UTC offset (tests).
class FixedClock : public Clock {
public:
  FixedClock(TDateTime local, int offsetMinutes) : local_(local), offset_(offsetMinutes) {}
  TDateTime NowLocal() const override { return local_; }
  TDateTime NowUtc() const override { return local_ - offset_ / kMinsPerDay; }
  int LocalOffsetMinutes(TDateTime) const override { return offset_; }
  int UtcOffsetMinutes(TDateTime) const override { return offset_; }
  void Set(TDateTime local) { local_ = local; }

private:
  TDateTime local_;
  int offset_;
};

const Clock& GetClock();
// Installs a clock (nullptr restores the system clock). Not for concurrent use with readers.
void SetClock(std::shared_ptr<const Clock> clock);
// Restores the previous clock when it goes out of scope.
class ScopedClock {
public:
  explicit ScopedClock(std::shared_ptr<const Clock> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

private:
  std::shared_ptr<const Clock> previous_;
};

TDateTime Now();    // GetClock().NowLocal()
TDateTime Date();   // DateOf(Now())
TDateTime Time();   // TimeOf(Now())

}  // namespace rtl
