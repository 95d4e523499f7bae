/*
 * Runs SQL through the Firebird client's C interface and turns its raw buffers into FbValue rows
 * and back. An FbAttachment must be attached before an FbTransaction can start on it, and Execute
 * needs both to be active. Execute prepares the statement, describes and binds its parameters,
 * runs it, then describes and reads the columns. Failed calls leave their reason in a status
 * vector that Check turns into an exception, while destructors ignore theirs. ParseNamedParameters
 * stands apart: it turns :name markers into the ? form that Execute expects and lists the names in
 * binding order.
 */
#include "hostdb/firebird.h"

#include <ibase.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "rtl/text.h"

#if defined(__SANITIZE_ADDRESS__)
// The Firebird client and engine, and fontconfig under Qt, keep process-wide
// caches (character-set converters, big-number contexts, font lists) until
// the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\nleak:libEngine12.so\nleak:libtommath.so\nleak:libfontconfig.so\n";
}
// The leak check stops every thread with ptrace when the process ends; the
// embedded engine's threads now and then crash its tracer ("Tracer caught
// signal 11") after every test has passed, so a process that holds the
// engine ends without the leak check.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace hostdb {

// The helpers below take handles as unsigned*, which matches the client's type only where it is an
// integer and not a pointer. Other builds stop here.
static_assert(std::is_same_v<FB_API_HANDLE, unsigned>, "64-bit client handles");

namespace {

// fb_interpret gives one message per call and moves p along the vector until it returns 0, so
// nested causes end up joined by line breaks. The exception also carries the SQL code and the
// engine's own code from status[1].
[[noreturn]] void RaiseStatus(const ISC_STATUS* status) {
  std::string message;
  const ISC_STATUS* p = status;
  char buffer[1024];
  while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
    if (!message.empty()) message += "\n";
    message += buffer;
  }
  if (message.empty()) message = "Erro desconhecido do banco de dados";
  throw EIBInterBaseError(message, static_cast<int>(isc_sqlcode(status)), status[1]);
}

void Check(const ISC_STATUS* status) {
  // A zero in the second element means success, even when the vector carries a warning further on.
  if (status[0] == 1 && status[1] != 0) RaiseStatus(status);
}

// Appends a tag, a length and the value. The length is a single byte, hence the limit of 255; a
// longer value would have its length cut and its tail read as further items.
void AddDpbText(std::string& dpb, char tag, const std::string& value) {
  if (value.size() > 255) throw EIBError("Parâmetro de conexão longo demais");
  dpb += tag;
  dpb += static_cast<char>(value.size());
  dpb += value;
}

// One XSQLDA with its buffers.
class Sqlda {
public:
  explicit Sqlda(int count) { Resize(count); }
  // Wipes everything described so far, so the caller must describe again afterwards. At least one
  // variable is reserved, as a count of 0 is normal for statements without parameters.
  void Resize(int count) {
    if (count < 1) count = 1;
    storage_.assign(XSQLDA_LENGTH(count), 0);
    da()->version = SQLDA_VERSION1;
    // sqln is the room offered to the client, while sqld, returned by Count, is what the statement
    // needs. Count may be the larger one after a describe.
    da()->sqln = static_cast<short>(count);
  }
  XSQLDA* da() { return reinterpret_cast<XSQLDA*>(storage_.data()); }
  int Count() { return da()->sqld; }
  XSQLVAR& Var(int i) { return da()->sqlvar[i]; }

  // Buffers for the described variables; values are written into them.
  void Allocate() {
    // Call this only after a describe that fitted, since the count and types come from it. Both
    // vectors get their full size before any address is taken, so the pointers stored in each
    // XSQLVAR stay valid.
    buffers_.assign(Count(), {});
    nulls_.assign(Count(), 0);
    for (int i = 0; i < Count(); ++i) {
      XSQLVAR& v = Var(i);
      // The low bit of sqltype only says that the variable may be null, so it is masked off to
      // compare types.
      int type = v.sqltype & ~1;
      size_t size = v.sqllen;
      // A varying value starts with a two-byte length that sqllen leaves out: 10 bytes of text
      // take 10 + 2, and with the 8 spare bytes the buffer has 20.
      if (type == SQL_VARYING) size += sizeof(short);
      buffers_[i].assign(size + 8, 0);
      v.sqldata = buffers_[i].data();
      v.sqlind = &nulls_[i];
      // Marking the variable as nullable makes the indicator count, so BindValue can send a null
      // even to a parameter described as NOT NULL.
      v.sqltype = static_cast<short>(v.sqltype | 1);
    }
  }
  std::vector<char>& Buffer(int i) { return buffers_[i]; }

private:
  std::vector<char> storage_;
  std::vector<std::vector<char>> buffers_;
  std::vector<short> nulls_;
};

// Zero or a negative n gives 1; the result fits in 64 bits up to n = 18.
int64_t Pow10(int n) {
  int64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

ISC_DATE EncodeIscDate(rtl::TDateTime dt) {
  int y, m, d;
  rtl::DecodeDate(dt, y, m, d);
  std::tm t{};
  // std::tm counts years from 1900 and months from 0: 2026-12-27 goes in as 126, 11 and 27.
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  ISC_DATE out;
  isc_encode_sql_date(&t, &out);
  return out;
}

ISC_TIME EncodeIscTime(rtl::TDateTime dt) {
  int h, n, s, ms;
  rtl::DecodeTime(dt, h, n, s, ms);
  // The unit is a tenth of a millisecond since midnight: 01:02:03.004 gives 3723 * 10000 + 40 =
  // 37230040.
  return static_cast<ISC_TIME>(((h * 60 + n) * 60 + s) * 10000 + ms * 10);
}

rtl::TDateTime DecodeIscDate(ISC_DATE date) {
  std::tm t{};
  isc_decode_sql_date(&date, &t);
  return rtl::EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

rtl::TDateTime DecodeIscTime(ISC_TIME time) {
  // Rounds to the nearest millisecond: 1234 gives 123 and 1235 gives 124.
  unsigned msecs = (time + 5) / 10;
  return rtl::EncodeTime(0, 0, 0, 0) + static_cast<double>(msecs) / 86400000.0;
}

// Exact decimal text of a value (for text parameters and conversions).
std::string ValueText(const FbValue& v) {
  // The case numbers are positions in the FbValue variant, here and in the other switches on
  // index(), so its alternatives can't be reordered without changing them all. Position 0, null,
  // gives empty text.
  switch (v.index()) {
    case 1: return rtl::IntToStr(std::get<int64_t>(v));
    case 2: return std::get<rtl::Currency>(v).ToString(4);
    case 3: return rtl::FloatToStr(std::get<double>(v));
    case 4: return std::get<std::string>(v);
    case 5: {
      const FbDate& d = std::get<FbDate>(v);
      if (d.part == FbDate::Date) return rtl::FormatDateTime("yyyy-mm-dd", d.value);
      if (d.part == FbDate::Time) return rtl::FormatDateTime("hh:nn:ss.zzz", d.value);
      return rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", d.value);
    }
    case 6: return std::get<bool>(v) ? "true" : "false";
    default: return {};
  }
}

// The value as a scaled integer of `scale` decimals, exactly where it can be.
int64_t ScaledInteger(const FbValue& v, int scale) {
  switch (v.index()) {
    // A whole number only gains its decimals: 5 for a column with two of them becomes 500.
    case 1: return std::get<int64_t>(v) * Pow10(scale);
    case 2: {
      // Raw counts ten-thousandths. For 12.345 and two decimals, raw is 123450, div 100, q 1234
      // and r 50; twice 50 reaches 100, so q becomes 1235, meaning 12.35. With -12.345 the result
      // is -1235.
      int64_t raw = std::get<rtl::Currency>(v).Raw();
      if (scale >= 4) return raw * Pow10(scale - 4);
      // Round half away from zero to the column's decimals.
      int64_t div = Pow10(4 - scale);
      int64_t q = raw / div, r = raw % div;
      if (2 * std::llabs(r) >= div) q += raw < 0 ? -1 : 1;
      return q;
    }
    case 3: return std::llround(std::get<double>(v) * static_cast<double>(Pow10(scale)));
    case 4: {
      std::string text = rtl::Trim(std::get<std::string>(v));
      rtl::Currency c;
      // Text that parses as Currency keeps its exact decimals. Other text, or a column with more
      // than four decimals, goes through double and takes on its rounding.
      if (scale <= 4 && rtl::Currency::TryParse(text, c)) return ScaledInteger(c, scale);
      return ScaledInteger(rtl::StrToFloat(text), scale);
    }
    case 6: return (std::get<bool>(v) ? 1 : 0) * Pow10(scale);
    default: throw rtl::EConvertError("Valor inválido para um parâmetro numérico");
  }
}

// A double is taken as a day count already in TDateTime form and text is parsed; integers,
// Currency and booleans are refused.
rtl::TDateTime DateValue(const FbValue& v) {
  if (auto* d = std::get_if<FbDate>(&v)) return d->value;
  if (auto* f = std::get_if<double>(&v)) return *f;
  if (auto* s = std::get_if<std::string>(&v)) return rtl::StrToDateTime(*s);
  throw rtl::EConvertError("Valor inválido para um parâmetro de data");
}

// Creates the blob inside the transaction and leaves its id in *id. Segment lengths are unsigned
// shorts, so the data is sent in pieces: 70000 bytes go as 32768, 32768 and 4464. Empty data still
// makes a blob, which is empty and not null.
void WriteBlob(ISC_STATUS* status, unsigned* db, unsigned* tr, ISC_QUAD* id, const std::string& data) {
  isc_blob_handle blob = 0;
  isc_create_blob2(status, db, tr, &blob, id, 0, nullptr);
  Check(status);
  size_t pos = 0;
  while (pos < data.size()) {
    unsigned short len = static_cast<unsigned short>(std::min<size_t>(data.size() - pos, 32768));
    isc_put_segment(status, &blob, len, data.data() + pos);
    if (status[1]) {
      // The cancel gets a vector of its own, so status still holds the first error for
      // RaiseStatus.
      ISC_STATUS_ARRAY ignore;
      isc_cancel_blob(ignore, &blob);
      RaiseStatus(status);
    }
    pos += len;
  }
  isc_close_blob(status, &blob);
  Check(status);
}

std::string ReadBlob(ISC_STATUS* status, unsigned* db, unsigned* tr, ISC_QUAD* id) {
  isc_blob_handle blob = 0;
  isc_open_blob2(status, db, tr, &blob, id, 0, nullptr);
  Check(status);
  std::string out;
  char buffer[32768];
  for (;;) {
    unsigned short got = 0;
    ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
    // isc_segment means the segment was longer than the buffer and the next call continues it, so
    // both results simply append what came.
    if (rc == 0 || rc == isc_segment) {
      out.append(buffer, got);
      continue;
    }
    if (rc == isc_segstr_eof) break;
    ISC_STATUS_ARRAY ignore;
    isc_close_blob(ignore, &blob);
    RaiseStatus(status);
  }
  isc_close_blob(status, &blob);
  Check(status);
  return out;
}

// Writes one value in the form the server described for its parameter; a null needs only the
// indicator. var and buffer must be a pair linked by Allocate, and both have to stay in place
// until the statement has run.
void BindValue(ISC_STATUS* status, unsigned* db, unsigned* tr, XSQLVAR& var, std::vector<char>& buffer,
               const FbValue& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    *var.sqlind = -1;
    return;
  }
  *var.sqlind = 0;
  int type = var.sqltype & ~1;
  // sqlscale is negative for decimals: -2 for NUMERIC(9,2), which makes scale 2.
  int scale = -var.sqlscale;
  char* data = buffer.data();
  switch (type) {
    case SQL_SHORT: {
      int64_t v = ScaledInteger(value, scale);
      // The range applies to the scaled number, so a SMALLINT with two decimals takes at most
      // 327.67. Without the check the cast would wrap silently.
      if (v < INT16_MIN || v > INT16_MAX) throw rtl::EConvertError("Valor fora da faixa de um SMALLINT");
      int16_t s = static_cast<int16_t>(v);
      // memcpy is used because the buffer is plain bytes with no promised alignment for the type.
      std::memcpy(data, &s, sizeof s);
      break;
    }
    case SQL_LONG: {
      int64_t v = ScaledInteger(value, scale);
      if (v < INT32_MIN || v > INT32_MAX) throw rtl::EConvertError("Valor fora da faixa de um INTEGER");
      int32_t s = static_cast<int32_t>(v);
      std::memcpy(data, &s, sizeof s);
      break;
    }
    case SQL_INT64: {
      int64_t v = ScaledInteger(value, scale);
      std::memcpy(data, &v, sizeof v);
      break;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double d;
      switch (value.index()) {
        case 1: d = static_cast<double>(std::get<int64_t>(value)); break;
        case 2: d = std::get<rtl::Currency>(value).ToDouble(); break;
        case 3: d = std::get<double>(value); break;
        case 4: d = rtl::StrToFloat(rtl::Trim(std::get<std::string>(value))); break;
        case 5: d = std::get<FbDate>(value).value; break;
        // Only bool can get here, since null returned at the top.
        default: d = std::get<bool>(value) ? 1 : 0;
      }
      if (type == SQL_FLOAT) {
        float f = static_cast<float>(d);
        std::memcpy(data, &f, sizeof f);
      } else {
        std::memcpy(data, &d, sizeof d);
      }
      break;
    }
    case SQL_TYPE_DATE: {
      ISC_DATE d = EncodeIscDate(DateValue(value));
      std::memcpy(data, &d, sizeof d);
      break;
    }
    case SQL_TYPE_TIME: {
      ISC_TIME t = EncodeIscTime(DateValue(value));
      std::memcpy(data, &t, sizeof t);
      break;
    }
    case SQL_TIMESTAMP: {
      rtl::TDateTime dt = DateValue(value);
      ISC_TIMESTAMP ts{EncodeIscDate(dt), EncodeIscTime(dt)};
      std::memcpy(data, &ts, sizeof ts);
      break;
    }
    case SQL_BOOLEAN: {
      bool b;
      // A bool or an integer converts directly; for the rest, only text that SameText matches with
      // "true" counts as true.
      if (auto* pb = std::get_if<bool>(&value)) b = *pb;
      else if (auto* pi = std::get_if<int64_t>(&value)) b = *pi != 0;
      else b = rtl::SameText(ValueText(value), "true");
      data[0] = b ? 1 : 0;
      break;
    }
    case SQL_BLOB: {
      ISC_QUAD id{};
      // The content goes to the server now, before the statement runs, and the parameter carries
      // only the eight-byte id.
      WriteBlob(status, db, tr, &id, ValueText(value));
      std::memcpy(data, &id, sizeof id);
      break;
    }
    case SQL_TEXT:
    case SQL_VARYING:
    default: {
      std::string text = ValueText(value);
      // Describe gives the byte size of the UTF-8 form; send the text as one
      // variable-length value so the server checks the column's length.
      buffer.assign(text.size() + sizeof(short) + 8, 0);
      // The length is sent as a signed short, so this limit keeps the cast below from wrapping.
      if (text.size() > 32765) throw EIBError("Texto longo demais para um parâmetro");
      short len = static_cast<short>(text.size());
      std::memcpy(buffer.data(), &len, sizeof len);
      std::memcpy(buffer.data() + sizeof len, text.data(), text.size());
      // assign may have moved the buffer, so the pointer from Allocate has to be set again. The
      // type and length now describe this value and no longer the column.
      var.sqldata = buffer.data();
      var.sqltype = SQL_VARYING | 1;
      var.sqllen = len;
      break;
    }
  }
}

FbColumn Describe(const XSQLVAR& v) {
  FbColumn c;
  // These names come with a length and no promised terminator. The alias is preferred, so a
  // computed column can be found by the name the query gave it.
  c.name.assign(v.aliasname, static_cast<size_t>(v.aliasname_length));
  if (c.name.empty()) c.name.assign(v.sqlname, static_cast<size_t>(v.sqlname_length));
  int type = v.sqltype & ~1;
  c.scale = -v.sqlscale;
  switch (type) {
    // An integer type with a scale is an exact decimal stored as a scaled integer. The precision
    // is the number of digits that fit whatever they are: 4, 9 or 18.
    case SQL_SHORT: c.kind = c.scale ? FbKind::Numeric : FbKind::SmallInt; c.precision = 4; break;
    case SQL_LONG: c.kind = c.scale ? FbKind::Numeric : FbKind::Integer; c.precision = 9; break;
    case SQL_INT64: c.kind = c.scale ? FbKind::Numeric : FbKind::BigInt; c.precision = 18; break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: c.kind = FbKind::Double; break;
    case SQL_TYPE_DATE: c.kind = FbKind::Date; break;
    case SQL_TYPE_TIME: c.kind = FbKind::Time; break;
    case SQL_TIMESTAMP: c.kind = FbKind::Timestamp; break;
    case SQL_BOOLEAN: c.kind = FbKind::Boolean; break;
    // Blob subtype 1 is text; the others are treated as binary.
    case SQL_BLOB: c.kind = v.sqlsubtype == 1 ? FbKind::Memo : FbKind::Blob; break;
    case SQL_TEXT:
      c.kind = FbKind::FixedText;
      c.size = (v.sqlsubtype & 0xFF) == 4 ? v.sqllen / 4 : v.sqllen;  // UTF8 columns: 4 bytes a character
      break;
    default:
      c.kind = FbKind::Text;
      c.size = (v.sqlsubtype & 0xFF) == 4 ? v.sqllen / 4 : v.sqllen;
  }
  return c;
}

// Turns one fetched variable into a value, with column being Describe's result for the same
// variable. The indicator is tested first because the buffer means nothing for a null.
FbValue ReadValue(ISC_STATUS* status, unsigned* db, unsigned* tr, XSQLVAR& v, const FbColumn& column) {
  if ((v.sqltype & 1) && *v.sqlind < 0) return std::monostate{};
  int type = v.sqltype & ~1;
  const char* data = v.sqldata;
  auto scaled = [&](int64_t raw) -> FbValue {
    if (column.scale == 0) return raw;
    // Brings the raw number to Currency's four decimals: 1235 with two becomes 123500, which is
    // 12.35. Beyond four decimals Currency can't hold it, so a double is returned.
    if (column.scale <= 4) return rtl::Currency::FromRaw(raw * Pow10(4 - column.scale));
    return static_cast<double>(raw) / static_cast<double>(Pow10(column.scale));
  };
  switch (type) {
    case SQL_SHORT: { int16_t s; std::memcpy(&s, data, sizeof s); return scaled(s); }
    case SQL_LONG: { int32_t s; std::memcpy(&s, data, sizeof s); return scaled(s); }
    case SQL_INT64: { int64_t s; std::memcpy(&s, data, sizeof s); return scaled(s); }
    case SQL_FLOAT: { float f; std::memcpy(&f, data, sizeof f); return static_cast<double>(f); }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: { double d; std::memcpy(&d, data, sizeof d); return d; }
    case SQL_TYPE_DATE: {
      ISC_DATE d; std::memcpy(&d, data, sizeof d);
      return FbDate{DecodeIscDate(d), FbDate::Date};
    }
    case SQL_TYPE_TIME: {
      ISC_TIME t; std::memcpy(&t, data, sizeof t);
      return FbDate{DecodeIscTime(t), FbDate::Time};
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts; std::memcpy(&ts, data, sizeof ts);
      rtl::TDateTime date = DecodeIscDate(ts.timestamp_date);
      rtl::TDateTime time = DecodeIscTime(ts.timestamp_time);
      // In a TDateTime the fraction always counts away from zero: with a date of -1, six in the
      // morning is -1.25, not -0.75.
      return FbDate{date >= 0 ? date + time : date - time, FbDate::DateTime};
    }
    case SQL_BOOLEAN: return data[0] != 0;
    case SQL_BLOB: {
      ISC_QUAD id; std::memcpy(&id, data, sizeof id);
      // The row holds only the blob's id, so the content must be read while the transaction is
      // still open.
      return ReadBlob(status, db, tr, &id);
    }
    case SQL_VARYING: {
      short len; std::memcpy(&len, data, sizeof len);
      return std::string(data + sizeof len, static_cast<size_t>(len));
    }
    case SQL_TEXT: {
      // For a CHAR(5) holding "ab", sqllen is 20 and size 5: the 20 bytes are cut down to "ab" and
      // three spaces. The column's own padding stays.
      std::string text(data, static_cast<size_t>(v.sqllen));
      // A UTF-8 CHAR(n) comes padded to 4n bytes: keep n characters.
      if (column.size > 0 && column.size != v.sqllen) {
        while (!text.empty() && text.back() == ' ' && rtl::Utf8Length(text) > column.size) text.pop_back();
      }
      return text;
    }
    default: throw EIBError("Tipo de coluna não suportado: " + column.name);
  }
}

// Drops the statement on each way out of Execute, exceptions included. A failure to free it is
// ignored, since a destructor must not throw.
class StatementHandle {
public:
  explicit StatementHandle(unsigned* db) {
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, db, &handle_);
    Check(status);
  }
  ~StatementHandle() {
    ISC_STATUS_ARRAY status;
    if (handle_) isc_dsql_free_statement(status, &handle_, DSQL_drop);
  }
  isc_stmt_handle* Get() { return &handle_; }

private:
  isc_stmt_handle handle_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------

FbTransaction::~FbTransaction() {
  // Work that was not committed is undone here, including when an exception unwinds past the
  // transaction.
  if (handle_) {
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &handle_);
    handle_ = 0;
  }
}

void FbTransaction::Start(FbAttachment& attachment, int lockTimeout) {
  if (handle_) throw EIBError("A transação já está ativa");
  if (!attachment.Attached()) throw EIBError("Banco de dados não conectado");
  // Read committed with record versions: each statement sees what others have committed, and a row
  // with a pending change is read in its last committed version without waiting.
  std::string tpb{static_cast<char>(isc_tpb_version3), static_cast<char>(isc_tpb_write),
                  static_cast<char>(isc_tpb_read_committed), static_cast<char>(isc_tpb_rec_version)};
  // Above zero, a lock conflict waits up to that many seconds before failing; zero or less makes
  // it fail at once.
  if (lockTimeout > 0) {
    tpb += static_cast<char>(isc_tpb_wait);
    tpb += static_cast<char>(isc_tpb_lock_timeout);
    tpb += static_cast<char>(4);
    const uint32_t segundos = static_cast<uint32_t>(lockTimeout);
    // The four bytes go lowest first: 300 seconds is 0x12C and is sent as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) tpb += static_cast<char>((segundos >> (8 * i)) & 0xFF);
  } else {
    tpb += static_cast<char>(isc_tpb_nowait);
  }
  ISC_STATUS_ARRAY status;
  isc_start_transaction(status, &handle_, 1, attachment.Handle(), static_cast<unsigned short>(tpb.size()),
                        tpb.data());
  Check(status);
  attachment_ = &attachment;
}

void FbTransaction::Commit() {
  if (!handle_) throw EIBError("A transação não está ativa");
  ISC_STATUS_ARRAY status;
  isc_commit_transaction(status, &handle_);
  // On failure this throws before handle_ is cleared, so the transaction stays active and can
  // still be rolled back.
  Check(status);
  handle_ = 0;
}

void FbTransaction::Rollback() {
  if (!handle_) throw EIBError("A transação não está ativa");
  ISC_STATUS_ARRAY status;
  isc_rollback_transaction(status, &handle_);
  Check(status);
  handle_ = 0;
}

FbAttachment::~FbAttachment() {
  if (handle_) {
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &handle_);
  }
}

void FbAttachment::Attach(const std::string& database, const std::string& user, const std::string& password,
                          const std::string& role) {
  // A second call on an open attachment changes nothing, whatever its arguments; Detach has to
  // come first.
  if (handle_) return;
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  dpb += static_cast<char>(isc_dpb_utf8_filename);  // a flag: no value
  dpb += '\0';
  // Empty values are left out of the block altogether, so the client's own defaults apply to them.
  if (!user.empty()) AddDpbText(dpb, isc_dpb_user_name, user);
  if (!password.empty()) AddDpbText(dpb, isc_dpb_password, password);
  if (!role.empty()) AddDpbText(dpb, isc_dpb_sql_role_name, role);
  // The client converts text to and from UTF-8, which the byte and character counts in Describe
  // and ReadValue depend on.
  AddDpbText(dpb, isc_dpb_lc_ctype, "UTF8");
  ISC_STATUS_ARRAY status;
  isc_attach_database(status, static_cast<short>(database.size()), database.c_str(), &handle_,
                      static_cast<short>(dpb.size()), dpb.data());
  if (status[0] == 1 && status[1]) {
    handle_ = 0;
    RaiseStatus(status);
  }
}

void FbAttachment::Detach() {
  if (!handle_) return;
  ISC_STATUS_ARRAY status;
  isc_detach_database(status, &handle_);
  // Cleared before the check, so the object counts as detached even when this throws.
  handle_ = 0;
  Check(status);
}

// values fill the ? markers in order. Rows replace the contents of out; with a null out the
// statement still runs and its results are dropped.
void FbAttachment::Execute(FbTransaction& transaction, const std::string& sql, const std::vector<FbValue>& values,
                           FbRows* out, int dialect) {
  if (!handle_) throw EIBError("Banco de dados não conectado");
  if (!transaction.Active()) throw EIBError("A transação não está ativa");
  ISC_STATUS_ARRAY status;
  StatementHandle stmt(&handle_);
  Sqlda output(20);
  // The length 0 tells the client that the SQL text ends at its terminator.
  isc_dsql_prepare(status, transaction.Handle(), stmt.Get(), 0, sql.c_str(), static_cast<unsigned short>(dialect),
                   output.da());
  Check(status);
  // The first describe has room for 20 columns. If the query has 35, nothing usable fitted, so the
  // area grows to 35 and is described again.
  if (output.Count() > output.da()->sqln) {
    output.Resize(output.Count());
    isc_dsql_describe(status, stmt.Get(), 1, output.da());
    Check(status);
  }

  Sqlda input(static_cast<int>(values.size()));
  isc_dsql_describe_bind(status, stmt.Get(), 1, input.da());
  Check(status);
  if (input.Count() > input.da()->sqln) {
    input.Resize(input.Count());
    isc_dsql_describe_bind(status, stmt.Get(), 1, input.da());
    Check(status);
  }
  // This has to come before the binding loop, which indexes values by parameter number.
  if (input.Count() != static_cast<int>(values.size()))
    throw EIBError("O comando espera " + rtl::IntToStr(input.Count()) + " parâmetro(s) e recebeu " +
                   rtl::IntToStr(static_cast<int64_t>(values.size())));
  input.Allocate();
  for (int i = 0; i < input.Count(); ++i)
    BindValue(status, &handle_, transaction.Handle(), input.Var(i), input.Buffer(i), values[i]);

  char typeItem[] = {isc_info_sql_stmt_type};
  char info[16] = {};
  isc_dsql_sql_info(status, stmt.Get(), sizeof typeItem, typeItem, sizeof info, info);
  Check(status);
  int statementType = 0;
  // The reply is an item byte, a two-byte length and the number itself, hence the offsets 1 and 3.
  // isc_vax_integer reads them lowest byte first on any machine.
  if (info[0] == isc_info_sql_stmt_type) {
    short len = static_cast<short>(isc_vax_integer(info + 1, 2));
    statementType = static_cast<int>(isc_vax_integer(info + 3, len));
  }
  // The type decides how results arrive: a select opens a cursor to fetch from, while other
  // statements with output hand over a single row as they run.
  bool isSelect = statementType == isc_info_sql_stmt_select || statementType == isc_info_sql_stmt_select_for_upd;

  output.Allocate();
  if (!isSelect && output.Count() > 0) {
    // EXECUTE PROCEDURE / RETURNING: one row of results.
    isc_dsql_execute2(status, transaction.Handle(), stmt.Get(), 1, input.Count() ? input.da() : nullptr,
                      output.da());
    Check(status);
  } else {
    isc_dsql_execute(status, transaction.Handle(), stmt.Get(), 1, input.Count() ? input.da() : nullptr);
    Check(status);
  }
  if (!out) return;
  out->columns.clear();
  out->rows.clear();
  // Columns are described before any row is read, because ReadValue takes the scale and size from
  // them.
  for (int i = 0; i < output.Count(); ++i) out->columns.push_back(Describe(output.Var(i)));
  auto readRow = [&]() {
    std::vector<FbValue> row;
    row.reserve(out->columns.size());
    for (int i = 0; i < output.Count(); ++i)
      row.push_back(ReadValue(status, &handle_, transaction.Handle(), output.Var(i), out->columns[i]));
    out->rows.push_back(std::move(row));
  };
  if (isSelect) {
    for (;;) {
      ISC_STATUS rc = isc_dsql_fetch(status, stmt.Get(), 1, output.da());
      // 100 marks the end of the cursor and is no error, so it is tested before Check.
      if (rc == 100) break;
      Check(status);
      readRow();
    }
  } else if (output.Count() > 0) {
    readRow();
  }
}

// Copies the SQL in one pass and replaces each :name outside quotes and comments with ?. "A = :ID
// AND B = ':x'" becomes "A = ? AND B = ':x'" with ID as the only name. A name used twice is listed
// twice, so names always match the markers one to one.
FbParsedSql ParseNamedParameters(const std::string& sql) {
  FbParsedSql out;
  out.sql.reserve(sql.size());
  size_t i = 0, n = sql.size();
  auto isNameChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  };
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          // A doubled quote is an escaped one and stays inside the literal, so 'it''s :x' is
          // copied as one piece.
          if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
          break;
        }
        ++j;
      }
      // min covers a literal with no closing quote: the rest of the text is copied and the loop
      // ends.
      out.sql.append(sql, i, std::min(j + 1, n) - i);
      i = j + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      // A line comment on the last line has no line break after it and runs to the end.
      if (j == std::string::npos) j = n;
      out.sql.append(sql, i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      // An unclosed comment also takes the rest of the text, so a colon inside it is never read as
      // a parameter.
      j = j == std::string::npos ? n : j + 2;
      out.sql.append(sql, i, j - i);
      i = j;
    } else if (c == ':' && i + 1 < n && isNameChar(sql[i + 1])) {
      size_t j = i + 1;
      while (j < n && isNameChar(sql[j])) ++j;
      out.names.push_back(sql.substr(i + 1, j - i - 1));
      out.sql += '?';
      i = j;
    } else {
      // A colon with no name character after it also lands here and is copied unchanged.
      out.sql += c;
      ++i;
    }
  }
  return out;
}

}  // namespace hostdb
