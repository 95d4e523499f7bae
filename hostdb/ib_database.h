#pragma once
// The InterBase database and transaction components the host's components
// derive from: a database path with its parameter lines, connected through
// the Firebird client, and transactions on that connection.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostdb/firebird.h"
#include "rtl/strings.h"

namespace hostdb {

class TIBTransaction;

inline constexpr int kEsperaBloqueioPadrao = 10;

class TIBDatabase {
public:
  TIBDatabase() = default;
  virtual ~TIBDatabase();
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  // A file path (embedded engine), "host:path" or "host/port:path" (a server).
  std::string DatabaseName;
  // Connection parameter lines, "user_name=..." and "password=...".
  rtl::TStringList Params;
  bool LoginPrompt = false;
  int SQLDialect = 3;
  // Seconds a transaction waits for a row another connection holds before
  // the statement fails (0: fails at once).
  int LockTimeout = kEsperaBloqueioPadrao;

  // The value of the parameter line `name=`.
  std::string ParamValue(std::string_view name) const { return Params.Values(name); }

  bool Connected() const { return GetConnected(); }
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  FbAttachment& Attachment() { return attachment_; }

protected:
  // Attaches with DatabaseName, user_name and password.
  virtual void DoConnect();
  // Rolls back the transactions still active on the connection, then detaches.
  virtual void DoDisconnect();
  virtual bool GetConnected() const;

private:
  friend class TIBTransaction;
  void AddTransaction(TIBTransaction* t);
  void RemoveTransaction(TIBTransaction* t);

  FbAttachment attachment_;
  std::vector<TIBTransaction*> transactions_;
};

enum TAutoStopAction { saNone, saRollback, saCommit, saRollbackRetaining, saCommitRetaining };

class TIBTransaction {
public:
  TIBTransaction() = default;
  virtual ~TIBTransaction();
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  TIBDatabase* DefaultDatabase() const { return database_; }
  void SetDefaultDatabase(TIBDatabase* database);
  TAutoStopAction AutoStopAction = saNone;

  virtual void StartTransaction();
  virtual void Commit();
  virtual void Rollback();
  bool InTransaction() const { return handle_.Active(); }
  virtual bool Active() const { return InTransaction(); }
  // True starts a transaction when none is active; False rolls the active one back.
  virtual void SetActive(bool value);

  FbTransaction& Handle() { return handle_; }

private:
  friend class TIBDatabase;
  void DatabaseDisconnecting();

  TIBDatabase* database_ = nullptr;
  FbTransaction handle_;
};

}  // namespace hostdb
