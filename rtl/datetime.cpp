/*
 * Converts between TDateTime doubles and calendar parts, does date arithmetic, formats and parses
 * day-first Portuguese text, and supplies the current time. Decoding splits a value into whole
 * days and milliseconds, then turns the days into year, month and day; encoding checks the parts
 * and goes the other way. Steps of fixed length, such as hours or days, are added to an integer
 * count of milliseconds, while month steps work on the decoded parts. The installed clock is the
 * shared state: a mutex guards its slot, and Now, Date and Time read through it.
 */
#include "rtl/datetime.h"

#include <cmath>
#include <ctime>
#include <mutex>
#include <sys/time.h>

#include "rtl/exception.h"
#include "rtl/format.h"
#include "rtl/text.h"

namespace rtl {

namespace {
// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is taken to start in March, which puts the leap day at its very end; January and
  // February therefore belong to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. The shift by 399 makes the division round down for
  // negative years too.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day within the March-based year: March 1 gives 0 and January 1 gives 306. For m > 2 the -3
  // wraps as unsigned, and the sum still comes out right.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 on this count: era 4 gives 584388 and the day in the
  // era is 135080, so that date yields 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// Inverse of DaysFromCivil, with the same March-based year and 400-year eras.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365, so the last day of an era, 146096, gives year
  // 399 and not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 10 and 11 are January and February, which the next line moves
  // into the following calendar year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
constexpr int64_t kUnixEpochDays = 25569;  // 1970-01-01 as a TDateTime

// 0001-01-01 and 9999-12-31, the days a date-time may fall on.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;

// Whole days and milliseconds of the day, rounded to the millisecond. A value
// that is not finite or falls outside the years 1 to 9999 raises.
bool TrySplit(TDateTime dt, int64_t& days, int64_t& msOfDay) {
  // Must come before the conversions to integer, which are undefined for NaN or huge values. The
  // extra 1 lets through times of day on the last day.
  if (!std::isfinite(dt) || std::fabs(dt) > static_cast<double>(kLastDay) + 1) return false;
  double whole = std::trunc(dt);
  // The time is the size of the fraction whatever the sign: -1.25 is day -1 at 06:00, just as 1.25
  // is day 1 at 06:00.
  double frac = std::fabs(dt - whole);
  int64_t ms = std::llround(frac * kMSecsPerDay);
  days = static_cast<int64_t>(whole);
  // Rounding can reach a full day: 1.9999999999 gives 86400000 ms, which becomes day 2 at 0 ms.
  // Without the carry the hour would decode as 24.
  if (ms >= static_cast<int64_t>(kMSecsPerDay)) {
    ms -= static_cast<int64_t>(kMSecsPerDay);
    days += dt < 0 ? -1 : 1;
  }
  msOfDay = ms;
  // The range is checked last because the carry above can push a value past the last day. The
  // outputs are already set even when this is false.
  return days >= kFirstDay && days <= kLastDay;
}
void Split(TDateTime dt, int64_t& days, int64_t& msOfDay) {
  if (!TrySplit(dt, days, msOfDay)) throw EConvertError("Invalid date/time value");
}
// Puts back what TrySplit took apart; before day 0 the time is subtracted, so day -1 with 21600000
// ms gives -1.25.
TDateTime Combine(int64_t days, int64_t msOfDay) {
  double frac = static_cast<double>(msOfDay) / kMSecsPerDay;
  return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}
// Milliseconds since 1899-12-30 on a linear scale (for arithmetic).
int64_t ToLinearMs(TDateTime dt) {
  int64_t days, ms;
  Split(dt, days, ms);
  return days >= 0 ? days * 86400000LL + ms : days * 86400000LL - ms;
}
// Does no range check: a result past the year 9999 is returned as it is and raises only when it is
// next decoded or split.
TDateTime FromLinearMs(int64_t lin) {
  // Divides the positive amount so the day count truncates toward zero: -108000000 gives day -1
  // and a rest of -21600000, which Combine turns into -1.25.
  int64_t days = lin >= 0 ? lin / 86400000LL : -((-lin) / 86400000LL);
  int64_t ms = lin - days * 86400000LL;
  if (ms < 0) {
    // negative TDateTime values keep the time as a positive fraction below the day
    return Combine(days, -ms);
  }
  return Combine(days, ms);
}

// Indexed by month - 1. FormatDateTime prints these names as they stand, in lower case.
const char* const kMonthShort[12] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
const char* const kMonthLong[12] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                    "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
// Starts at Sunday to match dayOfWeek - 1.
const char* const kDayShort[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const kDayLong[7] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira", "sábado"};

// Pads to two digits; callers pass values from 0 to 99.
std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInAMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1 to 12 gives 0 days and keeps the index below within the table.
  if (m < 1 || m > 12) return 0;
  return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}
// The month length depends on the year: 29 February passes for 2000 but not for 1900.
bool IsValidDate(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInAMonth(y, m); }
bool IsValidTime(int h, int n, int s, int ms) {
  return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  if (!IsValidDate(y, m, d)) return false;
  // Shifts the Unix-based day count to the 1899-12-30 base: 1970-01-01 gives 0 + 25569. On failure
  // out keeps its old value.
  out = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kUnixEpochDays);
  return true;
}
bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) {
  if (!IsValidTime(h, n, s, ms)) return false;
  // A fraction of a day, always below 1 for valid parts: 06:00 is 21600000 / 86400000 = 0.25.
  out = (h * 3600000.0 + n * 60000.0 + s * 1000.0 + ms) / kMSecsPerDay;
  return true;
}
bool TryEncodeDateTime(int y, int m, int d, int h, int n, int s, int ms, TDateTime& out) {
  TDateTime dd, tt;
  if (!TryEncodeDate(y, m, d, dd) || !TryEncodeTime(h, n, s, ms, tt)) return false;
  // Same sign rule as Combine: 1899-12-29 at 06:00 is -1 - 0.25 = -1.25, not -0.75.
  out = dd >= 0 ? dd + tt : dd - tt;
  return true;
}
TDateTime EncodeDate(int y, int m, int d) {
  TDateTime r;
  if (!TryEncodeDate(y, m, d, r)) throw EConvertError("Data inválida");
  return r;
}
TDateTime EncodeTime(int h, int n, int s, int ms) {
  TDateTime r;
  if (!TryEncodeTime(h, n, s, ms, r)) throw EConvertError("Hora inválida");
  return r;
}
TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms) {
  TDateTime r;
  if (!TryEncodeDateTime(y, m, d, h, n, s, ms, r)) throw EConvertError("Data e hora inválidas");
  return r;
}

DateTimeParts DecodeDateTime(TDateTime dt) {
  DateTimeParts p;
  if (!TryDecodeDateTime(dt, p)) throw EConvertError("Invalid date/time value");
  return p;
}
bool TryDecodeDateTime(TDateTime dt, DateTimeParts& p) {
  int64_t days, ms;
  if (!TrySplit(dt, days, ms)) return false;
  // TrySplit counts days from 1899-12-30 and CivilFromDays from 1970-01-01, hence the shift.
  CivilFromDays(days - kUnixEpochDays, p.year, p.month, p.day);
  // Peels the parts off the millisecond count: 37815250 gives 10, 30, 15 and 250.
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  // 1899-12-31 (day 1) was a Sunday.
  int64_t k = (days - 1) % 7;
  // The remainder keeps the sign of a negative dividend. Day 0 gives -1, then 6, so 1899-12-30
  // decodes as 7, a Saturday.
  if (k < 0) k += 7;
  p.dayOfWeek = static_cast<int>(k) + 1;
  return true;
}
namespace {
// Fills the buffer from the right with leading zeros. Width may be at most 4, the buffer size, and
// digits beyond the width are dropped.
void AppendDigits(std::string& out, int v, int width) {
  char buf[4];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out.append(buf, static_cast<size_t>(width));
}
}  // namespace
void AppendDate(std::string& out, const DateTimeParts& p, char separator) {
  AppendDigits(out, p.year, 4);
  if (separator) out.push_back(separator);
  AppendDigits(out, p.month, 2);
  if (separator) out.push_back(separator);
  AppendDigits(out, p.day, 2);
}
void AppendTime(std::string& out, const DateTimeParts& p, char separator) {
  AppendDigits(out, p.hour, 2);
  if (separator) out.push_back(separator);
  AppendDigits(out, p.minute, 2);
  if (separator) out.push_back(separator);
  AppendDigits(out, p.second, 2);
}
void AppendDateBR(std::string& out, const DateTimeParts& p) {
  AppendDigits(out, p.day, 2);
  out.push_back('/');
  AppendDigits(out, p.month, 2);
  out.push_back('/');
  AppendDigits(out, p.year, 4);
}
void DecodeDate(TDateTime dt, int& y, int& m, int& d) {
  auto p = DecodeDateTime(dt);
  y = p.year; m = p.month; d = p.day;
}
void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms) {
  auto p = DecodeDateTime(dt);
  h = p.hour; n = p.minute; s = p.second; ms = p.msec;
}

// Goes through Split, so DateOf and TimeOf agree on a value that rounds up to midnight:
// 1.9999999999 gives 2 here and 0 from TimeOf.
TDateTime DateOf(TDateTime dt) { int64_t d, ms; Split(dt, d, ms); return static_cast<double>(d); }
TDateTime TimeOf(TDateTime dt) { int64_t d, ms; Split(dt, d, ms); return static_cast<double>(ms) / kMSecsPerDay; }
int YearOf(TDateTime dt) { return DecodeDateTime(dt).year; }
int MonthOf(TDateTime dt) { return DecodeDateTime(dt).month; }
int DayOf(TDateTime dt) { return DecodeDateTime(dt).day; }
int HourOf(TDateTime dt) { return DecodeDateTime(dt).hour; }
int MinuteOf(TDateTime dt) { return DecodeDateTime(dt).minute; }
int SecondOf(TDateTime dt) { return DecodeDateTime(dt).second; }
int DayOfWeek(TDateTime dt) { return DecodeDateTime(dt).dayOfWeek; }

// Adding integers keeps rounding errors from building up over repeated steps; the second, minute,
// hour and day versions all end here.
TDateTime IncMilliSecond(TDateTime dt, int64_t n) { return FromLinearMs(ToLinearMs(dt) + n); }
TDateTime IncSecond(TDateTime dt, int64_t n) { return IncMilliSecond(dt, n * 1000); }
TDateTime IncMinute(TDateTime dt, int64_t n) { return IncMilliSecond(dt, n * 60000); }
TDateTime IncHour(TDateTime dt, int64_t n) { return IncMilliSecond(dt, n * 3600000); }
// Widened before multiplying, since 25 days of milliseconds already exceed a 32-bit int.
TDateTime IncDay(TDateTime dt, int n) { return IncMilliSecond(dt, static_cast<int64_t>(n) * 86400000); }
TDateTime IncMonth(TDateTime dt, int months) {
  auto p = DecodeDateTime(dt);
  // Months counted from year 0, so steps across a year need no special case: January 2024 plus 1
  // is 24289, which gives 2024 and month 2.
  int total = p.year * 12 + (p.month - 1) + months;
  int y = total / 12, m = total % 12 + 1;
  // January 31 plus one month in 2024 becomes February 29. The clamp is not undone by a later
  // step, so adding another month gives March 29.
  int d = std::min(p.day, DaysInAMonth(y, m));
  // A year outside 1 to 9999 is rejected here with EConvertError.
  return EncodeDateTime(y, m, d, p.hour, p.minute, p.second, p.msec);
}
TDateTime StartOfTheMonth(TDateTime dt) {
  auto p = DecodeDateTime(dt);
  return EncodeDate(p.year, p.month, 1);
}
TDateTime EndOfTheMonth(TDateTime dt) {
  auto p = DecodeDateTime(dt);
  // The last millisecond of the month, the finest step a decoded value can hold, so an inclusive
  // upper bound covers the whole last day.
  return EncodeDateTime(p.year, p.month, DaysInAMonth(p.year, p.month), 23, 59, 59, 999);
}
int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  int64_t d = ToLinearMs(a) - ToLinearMs(b);
  return d < 0 ? -d : d;
}
int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }
// Counts full 24-hour spans, not midnights crossed: 47 hours apart is 1 day.
int DaysBetween(TDateTime a, TDateTime b) { return static_cast<int>(MilliSecondsBetween(a, b) / 86400000); }

// Walks the mask once, taking each run of the same letter as one field whose length picks the
// form.
std::string FormatDateTime(std::string_view mask, TDateTime dt) {
  auto p = DecodeDateTime(dt);
  std::string out;
  // Remembers that the last field was an hour, which turns a following "m" or "mm" into minutes.
  bool lastWasHour = false;
  size_t i = 0;
  // Length of the run of c from position i. Setting bit 0x20 folds ASCII capitals to lower case,
  // so "DD" works like "dd".
  auto count = [&](char c) {
    size_t n = 0;
    while (i + n < mask.size() && (mask[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < mask.size()) {
    char c = mask[i];
    char lc = static_cast<char>(c | 0x20);
    if (c == '"' || c == '\'') {
      size_t j = mask.find(c, i + 1);
      // An unclosed quote takes the rest of the mask as literal text.
      if (j == std::string_view::npos) j = mask.size();
      out.append(mask.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    // Has to be tested before the switch, or the two m's would be read as month or minute fields.
    if (StartsText("am/pm", mask.substr(i))) {
      out += p.hour < 12 ? "am" : "pm";
      i += 5;
      continue;
    }
    switch (lc) {
      case 'y': {
        size_t n = count('y');
        out += n <= 2 ? Two(p.year % 100) : std::to_string(p.year);
        i += n;
        lastWasHour = false;
        break;
      }
      case 'm': {
        size_t n = count('m');
        // Only runs of one or two can mean minutes; "mmm" and "mmmm" stay month names even after
        // an hour.
        if (lastWasHour && n <= 2) {
          out += n == 2 ? Two(p.minute) : std::to_string(p.minute);
        } else if (n >= 4) out += kMonthLong[p.month - 1];
        else if (n == 3) out += kMonthShort[p.month - 1];
        else out += n == 2 ? Two(p.month) : std::to_string(p.month);
        i += n;
        lastWasHour = false;
        break;
      }
      case 'd': {
        size_t n = count('d');
        if (n >= 4) out += kDayLong[p.dayOfWeek - 1];
        else if (n == 3) out += kDayShort[p.dayOfWeek - 1];
        else out += n == 2 ? Two(p.day) : std::to_string(p.day);
        i += n;
        lastWasHour = false;
        break;
      }
      case 'h': {
        size_t n = count('h');
        // Searches the whole mask because the marker usually follows the hour. Hour 0 then prints
        // as 12 and hour 13 as 1.
        bool ampm = ContainsText(mask, "am/pm");
        int h = ampm ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
        out += n >= 2 ? Two(h) : std::to_string(h);
        i += n;
        lastWasHour = true;
        break;
      }
      case 'n': {
        size_t n = count('n');
        out += n >= 2 ? Two(p.minute) : std::to_string(p.minute);
        i += n;
        lastWasHour = false;
        break;
      }
      case 's': {
        size_t n = count('s');
        out += n >= 2 ? Two(p.second) : std::to_string(p.second);
        i += n;
        lastWasHour = false;
        break;
      }
      case 'z': {
        size_t n = count('z');
        if (n >= 3) {
          std::string z = std::to_string(p.msec);
          while (z.size() < 3) z.insert(z.begin(), '0');
          out += z;
        } else {
          out += std::to_string(p.msec);
        }
        i += n;
        lastWasHour = false;
        break;
      }
      default:
        // Literals leave lastWasHour alone, so the colon in "hh:mm" does not turn the minutes back
        // into a month.
        out.push_back(c);
        ++i;
        break;
    }
  }
  return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime("dd/mm/yyyy", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("hh:nn:ss", dt); }
std::string DateTimeToStr(TDateTime dt) {
  // The exact comparison works because TimeOf is rounded to whole milliseconds first. Midnight
  // prints as the date alone.
  if (TimeOf(dt) == 0) return DateToStr(dt);
  return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt);
}

namespace {
// Reads up to maxDigits digits and leaves i on the first character not used. Fails only when there
// is no digit at all.
bool ReadNum(std::string_view s, size_t& i, int maxDigits, int& out) {
  int n = 0, v = 0;
  while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') { v = v * 10 + (s[i] - '0'); ++i; ++n; }
  out = v;
  return n > 0;
}
}  // namespace

bool TryStrToDateTime(std::string_view in, TDateTime& out) {
  std::string t = Trim(in);
  // The view points into t, so t has to outlive the parsing.
  std::string_view s = t;
  size_t i = 0;
  int d, m, y;
  // One or two digits are accepted, so "5/3/2024" parses. The length test comes first to keep s[i]
  // inside the text.
  if (!ReadNum(s, i, 2, d) || i >= s.size() || s[i++] != '/') return false;
  if (!ReadNum(s, i, 2, m) || i >= s.size() || s[i++] != '/') return false;
  size_t yStart = i;
  if (!ReadNum(s, i, 4, y)) return false;
  // Goes by digits typed, not by value: "49" is 2049 and "50" is 1950, while "0049" stays year 49.
  if (i - yStart <= 2) y += y < 50 ? 2000 : 1900;
  int h = 0, n = 0, sec = 0;
  // The time is optional, but whatever follows the year must begin with a space, so a fifth year
  // digit fails.
  if (i < s.size()) {
    if (s[i] != ' ') return false;
    while (i < s.size() && s[i] == ' ') ++i;
    if (!ReadNum(s, i, 2, h) || i >= s.size() || s[i++] != ':') return false;
    if (!ReadNum(s, i, 2, n)) return false;
    if (i < s.size()) {
      if (s[i++] != ':' || !ReadNum(s, i, 2, sec)) return false;
    }
    if (i != s.size()) return false;
  }
  // Reading checked only the shape; the ranges are checked here, so "31/02/2024" fails at this
  // point.
  return TryEncodeDateTime(y, m, d, h, n, sec, 0, out);
}
bool TryStrToDate(std::string_view s, TDateTime& out) {
  TDateTime v;
  // Takes the same texts as TryStrToDateTime, so a time in the text stays in the result.
  if (!TryStrToDateTime(s, v)) return false;
  out = v;
  return true;
}
TDateTime StrToDate(std::string_view s) {
  TDateTime v;
  if (!TryStrToDate(s, v)) throw EConvertError("'" + std::string(s) + "' não é uma data válida");
  return v;
}
TDateTime StrToDateTime(std::string_view s) {
  TDateTime v;
  if (!TryStrToDateTime(s, v)) throw EConvertError("'" + std::string(s) + "' não é uma data e hora válida");
  return v;
}

// Rounds down, also before 1970: half a second before the epoch gives -1, not 0.
int64_t DateTimeToUnix(TDateTime dt) { return static_cast<int64_t>(std::floor((ToLinearMs(dt) - kUnixEpochDays * 86400000LL) / 1000.0)); }
TDateTime UnixToDateTime(int64_t secs) { return FromLinearMs(kUnixEpochDays * 86400000LL + secs * 1000); }

// ---------------------------------------------------------------- clock
TDateTime Clock::NowUtc() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return FromLinearMs(kUnixEpochDays * 86400000LL + static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}
TDateTime Clock::NowLocal() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm lt{};
  time_t t = ts.tv_sec;
  localtime_r(&t, &lt);
  // tm counts years from 1900 and months from 0. A leap second of 60 is held at 59 because
  // IsValidTime would reject it.
  return EncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
                        lt.tm_sec > 59 ? 59 : lt.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}
int Clock::LocalOffsetMinutes(TDateTime local) const {
  auto p = DecodeDateTime(local);
  tm lt{};
  lt.tm_year = p.year - 1900;
  lt.tm_mon = p.month - 1;
  lt.tm_mday = p.day;
  lt.tm_hour = p.hour;
  lt.tm_min = p.minute;
  lt.tm_sec = p.second;
  // -1 lets mktime decide from the time zone rules whether daylight saving applies.
  lt.tm_isdst = -1;
  time_t t = mktime(&lt);
  tm back{};
  localtime_r(&t, &back);
  // tm_gmtoff is in seconds, positive east of UTC: -10800 gives -180.
  return static_cast<int>(back.tm_gmtoff / 60);
}

int Clock::UtcOffsetMinutes(TDateTime utc) const {
  const time_t t = static_cast<time_t>(DateTimeToUnix(utc));
  tm local{};
  localtime_r(&t, &local);
  return static_cast<int>(local.tm_gmtoff / 60);
}

namespace {
// Local statics are built on first use, so the clock also works during the static initialization
// of other files.
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<const Clock>& ClockSlot() {
  // Never holds null: the code that installs a clock puts a plain Clock in place of a null
  // pointer.
  static std::shared_ptr<const Clock> slot = std::make_shared<Clock>();
  return slot;
}
}  // namespace

const Clock& GetClock() {
  std::lock_guard<std::mutex> lock(ClockMutex());
  // The lock covers only the look at the slot. The reference does not keep the clock alive, so
  // don't hold it across a change of clock.
  return *ClockSlot();
}
void SetClock(std::shared_ptr<const Clock> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  ClockSlot() = clock ? std::move(clock) : std::make_shared<Clock>();
}
ScopedClock::ScopedClock(std::shared_ptr<const Clock> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  // Saved and replaced under one lock, so no other change can slip in between.
  previous_ = ClockSlot();
  ClockSlot() = clock ? std::move(clock) : std::make_shared<Clock>();
}
ScopedClock::~ScopedClock() {
  std::lock_guard<std::mutex> lock(ClockMutex());
  // Puts back the clock saved at construction, whatever was installed since. Nested scopes must
  // therefore end in reverse order.
  ClockSlot() = previous_;
}

TDateTime Now() { return GetClock().NowLocal(); }
// Date and Time each read the clock anew, so a pair of calls can straddle midnight; take Now once
// when both parts must match.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

}  // namespace rtl
