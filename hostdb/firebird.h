#pragma once
// The Firebird client API (libfbclient) in a few small classes: an attachment,
// a transaction on it, and one statement run with positional values.
//
// Qt's QIBASE driver reads and binds NUMERIC(18,4) through a double, which
// loses the last digits of large amounts, so the host database is reached
// through the client library directly. Text travels as UTF-8 (the server
// transliterates to and from the WIN1252 columns); scaled numerics travel as
// their exact 64-bit integers.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace hostdb {

// Errors of the database client: the server's own text.
class EIBError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  const char* ClassName() const noexcept override { return "EIBError"; }
};

class EIBInterBaseError : public EIBError {
public:
  EIBInterBaseError(std::string message, int sqlCode, int64_t ibErrorCode)
      : EIBError(std::move(message)), sqlCode_(sqlCode), ibErrorCode_(ibErrorCode) {}
  const char* ClassName() const noexcept override { return "EIBInterBaseError"; }
  int SQLCode() const { return sqlCode_; }
  int64_t IBErrorCode() const { return ibErrorCode_; }

private:
  int sqlCode_;
  int64_t ibErrorCode_;
};

// The kinds of column the data sets distinguish.
enum class FbKind { SmallInt, Integer, BigInt, Numeric, Double, Date, Time, Timestamp, Text, FixedText, Memo, Blob, Boolean };

struct FbColumn {
  std::string name;  // alias as the statement gives it
  FbKind kind = FbKind::Text;
  int scale = 0;     // decimals of a NUMERIC/DECIMAL
  int size = 0;      // characters of a text column
  int precision = 0; // digits of a NUMERIC/DECIMAL
};

// A date value keeps whether it is a date, a time of day or both.
struct FbDate {
  rtl::TDateTime value = 0;
  enum Part { Date, Time, DateTime } part = DateTime;
};

// A value handed to or read from the database. Currency travels exactly.
using FbValue = std::variant<std::monostate, int64_t, rtl::Currency, double, std::string, FbDate, bool>;

struct FbRows {
  std::vector<FbColumn> columns;
  std::vector<std::vector<FbValue>> rows;
};

class FbAttachment;

class FbTransaction {
public:
  FbTransaction() = default;
  ~FbTransaction();
  FbTransaction(const FbTransaction&) = delete;
  FbTransaction& operator=(const FbTransaction&) = delete;

  // Read-committed, waiting up to `lockTimeout` seconds for a row another
  // transaction holds (0: no wait): what the host's components use.
  void Start(FbAttachment& attachment, int lockTimeout = 0);
  void Commit();
  void Rollback();
  bool Active() const { return handle_ != 0; }
  unsigned* Handle() { return &handle_; }
  FbAttachment* Attachment() const { return attachment_; }

private:
  unsigned handle_ = 0;
  FbAttachment* attachment_ = nullptr;
};

class FbAttachment {
public:
  FbAttachment() = default;
  ~FbAttachment();
  FbAttachment(const FbAttachment&) = delete;
  FbAttachment& operator=(const FbAttachment&) = delete;

  // `database` is a file path (embedded engine), "host:path" or "host/port:path".
  void Attach(const std::string& database, const std::string& user, const std::string& password,
              const std::string& role = {});
  void Detach();
  bool Attached() const { return handle_ != 0; }
  unsigned* Handle() { return &handle_; }

  // Runs one statement with positional values ("?" markers) on a started
  // transaction. A statement that returns rows fills `out` (when given).
  void Execute(FbTransaction& transaction, const std::string& sql, const std::vector<FbValue>& values,
               FbRows* out, int dialect = 3);

private:
  unsigned handle_ = 0;
};

// The statement with every ":name" outside quotes and comments turned into
// "?", and the names in text order (one per occurrence).
struct FbParsedSql {
  std::string sql;
  std::vector<std::string> names;
};
FbParsedSql ParseNamedParameters(const std::string& sql);

}  // namespace hostdb
