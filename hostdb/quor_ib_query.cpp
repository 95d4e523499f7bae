/*
 * Runs one SQL text with named parameters and, for Open, copies the result into the data set
 * itself. Each change of the text goes through SQLAlterado, which rebuilds the parameters, so
 * values must be set after the text. Open and ExecSQL connect first if the mode is direct, then
 * ask for the mode again and go either to ExecutarNoServidor or to ExecutarDireto. The direct road
 * needs both Database and Transaction, which the caller owns.
 */
#include "hostdb/quor_ib_query.h"

#include "hostdb/quor_ib_database.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace hostdb {

namespace {

// The variant's kind picks the type sent, while DataType matters only for dates: SetAsDate sends
// the date part, SetAsTime the time part, and other types both.
FbValue ToFbValue(const TParam& p) {
  const rtl::Variant& v = p.Value();
  switch (v.kind()) {
    case rtl::Variant::Kind::Null: return std::monostate{};
    case rtl::Variant::Kind::Boolean: return v.AsBoolean();
    case rtl::Variant::Kind::Integer: return v.AsInt64();
    case rtl::Variant::Kind::Float: return v.AsFloat();
    case rtl::Variant::Kind::Currency: return v.AsCurrency();
    case rtl::Variant::Kind::DateTime: {
      FbDate d{v.AsDateTime(), FbDate::DateTime};
      if (p.DataType == rtl::ftDate) d.part = FbDate::Date;
      else if (p.DataType == rtl::ftTime) d.part = FbDate::Time;
      return d;
    }
    case rtl::Variant::Kind::String: return v.StringRef();
  }
  return std::monostate{};
}

// The case numbers are positions in the FbValue variant, so reordering its alternatives means
// changing them here; index 0, the null, falls to the default.
rtl::Variant ToVariant(const FbValue& v) {
  switch (v.index()) {
    case 1: return rtl::Variant(std::get<int64_t>(v));
    case 2: return rtl::Variant(std::get<rtl::Currency>(v));
    case 3: return rtl::Variant(std::get<double>(v));
    case 4: return rtl::Variant(std::get<std::string>(v));
    case 5: return rtl::Variant::FromDateTime(std::get<FbDate>(v).value);
    case 6: return rtl::Variant(std::get<bool>(v));
    default: return rtl::Variant();
  }
}

// Sets size for text and for numerics kept as BCD, and leaves it 0 otherwise. A scale of 2 gives
// ftBCD with size 2; a scale of 5 gives ftFloat.
rtl::TFieldType FieldType(const FbColumn& c, int& size) {
  size = 0;
  switch (c.kind) {
    case FbKind::SmallInt: return rtl::ftSmallint;
    case FbKind::Integer: return rtl::ftInteger;
    case FbKind::BigInt: return rtl::ftLargeint;
    case FbKind::Numeric:
      if (c.scale > 4) return rtl::ftFloat;
      size = c.scale;
      return rtl::ftBCD;
    case FbKind::Double: return rtl::ftFloat;
    case FbKind::Date: return rtl::ftDate;
    case FbKind::Time: return rtl::ftTime;
    case FbKind::Timestamp: return rtl::ftDateTime;
    case FbKind::Text: size = c.size; return rtl::ftString;
    case FbKind::FixedText: size = c.size; return rtl::ftFixedChar;
    case FbKind::Memo: return rtl::ftMemo;
    case FbKind::Blob: return rtl::ftBlob;
    case FbKind::Boolean: return rtl::ftBoolean;
  }
  return rtl::ftString;
}

}  // namespace

TQuorIBQuery::TQuorIBQuery() { ReadOnly = true; }

void TQuorIBQuery::SetSQL(std::vector<std::string> lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  // Setting the same text again leaves the parameters and their values alone, so a caller may
  // repeat it before each run.
  if (text == SQLText()) return;
  sql_ = std::move(lines);
  SQLAlterado();
}

void TQuorIBQuery::SetSQLText(const std::string& text) {
  rtl::TStringList lines;
  lines.SetText(text);
  SetSQL(lines.Items());
}

void TQuorIBQuery::AddSQL(const std::string& line) {
  sql_.push_back(line);
  SQLAlterado();
}

void TQuorIBQuery::ClearSQL() {
  if (sql_.empty()) return;
  sql_.clear();
  SQLAlterado();
}

std::string TQuorIBQuery::SQLText() const {
  std::string text;
  for (const std::string& l : sql_) text += l + "\r\n";
  return text;
}

void TQuorIBQuery::SQLAlterado() { Params().ParseSQL(SQLText()); }

bool TQuorIBQuery::ModoRemoto() const {
  // A missing database counts as remote, which keeps ConectarSeDireto from dereferencing null;
  // ExecutarNoServidor then raises the error.
  return Database == nullptr || ModoWebServer(Database);
}

// Copies the settings and the login from the database on each run, so changes made there since the
// last run take effect.
void TQuorIBQuery::ExecutarNoServidor() {
  auto* db = dynamic_cast<TQuorIBDatabase*>(Database);
  if (!db) throw EIBError("Consulta sem banco de dados");
  const TQuorMultiTierProps& props = db->QuorMultiTierProps();
  URL = props.URL;
  WebServer = props.WebServer;
  AltWebServer = props.AltWebServer;
  ProxyHost = props.ProxyHost;
  ProxyPass = props.ProxyPass;
  ProxyPort = props.ProxyPort;
  ProxyUser = props.ProxyUser;
  UseProxy = props.UseProxy;
  Compressed = props.Compressed;
  Timeout = props.Timeout;
  DataBaseName = db->DatabaseName;
  User = db->ParamValue("user_name");
  Password = db->ParamValue("password");
  ExecutarRemoto(SQLText(), props.ShowWait);
}

void TQuorIBQuery::ExecutarDireto(bool loadRows) {
  if (!Transaction) throw EIBError("Consulta sem transação");
  // The transaction must belong to the same database whose attachment executes the statement
  // below.
  if (Transaction->DefaultDatabase() != Database) Transaction->SetDefaultDatabase(Database);
  FbParsedSql parsed = ParseNamedParameters(SQLText());
  // Each occurrence of a name takes its own value, or the value given to the
  // first parameter of that name.
  std::vector<FbValue> values;
  values.reserve(parsed.names.size());
  for (size_t i = 0; i < parsed.names.size(); ++i) {
    const TParam* p = nullptr;
    // In "a = :x or b = :x" with only the first x set, the second is unbound, so the lookup by
    // name below gives it the first one's value. The name is compared as well because callers can
    // add or clear parameters by hand.
    if (static_cast<int>(i) < Params().Count() && rtl::SameText(Params()[static_cast<int>(i)].Name, parsed.names[i]) &&
        Params()[static_cast<int>(i)].Bound())
      p = &Params()[static_cast<int>(i)];
    if (!p) p = Params().FindParam(parsed.names[i]);
    values.push_back(p ? ToFbValue(*p) : FbValue{});
  }
  // A transaction that is already open is reused, so several statements can share it.
  if (!Transaction->InTransaction()) Transaction->StartTransaction();
  FbRows rows;
  Database->Attachment().Execute(Transaction->Handle(), parsed.sql, values, loadRows ? &rows : nullptr,
                                 Database->SQLDialect);
  // ExecSQL ends here with the transaction still open; committing is left to the caller.
  if (!loadRows) return;

  Close();
  FieldDefs().Clear();
  for (const FbColumn& c : rows.columns) {
    std::string name = c.name;
    // Field names must be unique: three columns named COUNT become COUNT, COUNT_1 and COUNT_2.
    for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n) name = c.name + "_" + rtl::IntToStr(n);
    int size;
    rtl::TFieldType type = FieldType(c, size);
    FieldDefs().Add(name, type, size);
  }
  // The constructor makes the query read-only, so the flag is lifted while rows are appended and
  // put back on both ways out.
  bool readOnly = ReadOnly;
  ReadOnly = false;
  DisableControls();
  try {
    CreateDataSet();
    std::vector<rtl::Variant> record(rows.columns.size());
    for (const auto& row : rows.rows) {
      for (size_t i = 0; i < row.size(); ++i) record[i] = ToVariant(row[i]);
      AppendRecord(record);
    }
    First();
  } catch (...) {
    ReadOnly = readOnly;
    EnableControls();
    // Drops a half-filled data set, so that a failed load does not look like a complete result.
    Close();
    throw;
  }
  ReadOnly = readOnly;
  EnableControls();
  // The rows are already copied, so the transaction can end. This also commits earlier statements
  // when the transaction was open before Open.
  Transaction->Commit();
}

void TQuorIBQuery::ConectarSeDireto() {
  // Connecting reads the settings file again, which may turn the mode.
  if (!ModoRemoto() && !Database->Connected()) Database->SetConnected(true);
}

void TQuorIBQuery::Open() {
  if (Active()) return;
  ConectarSeDireto();
  // Asked only after connecting, so that the statement follows the mode just read from the
  // settings.
  if (ModoRemoto()) ExecutarNoServidor();
  else ExecutarDireto(true);
  TZendroAppDataSet::Open();
}

void TQuorIBQuery::ExecSQL() {
  ConectarSeDireto();
  if (ModoRemoto()) {
    ExecutarNoServidor();
    return;
  }
  ExecutarDireto(false);
}

}  // namespace hostdb
