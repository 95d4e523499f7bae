/*
 * Keeps a connection and the transactions bound to it in step. Each side holds a plain pointer to
 * the other, and whichever is destroyed first undoes the link. A transaction must be bound to a
 * connected database before it starts.
 */
#include "hostdb/ib_database.h"

#include <algorithm>

#include "rtl/text.h"

namespace hostdb {

TIBDatabase::~TIBDatabase() {
  for (TIBTransaction* t : transactions_) {
    // The attachment is a member, destroyed after this body, so the rollbacks still have a
    // connection. Clearing the back pointer stops a surviving transaction from calling into a
    // destroyed database.
    t->DatabaseDisconnecting();
    t->database_ = nullptr;
  }
  transactions_.clear();
}

void TIBDatabase::SetConnected(bool value) {
  if (value == GetConnected()) return;
  if (value) DoConnect();
  else DoDisconnect();
}

void TIBDatabase::DoConnect() {
  if (rtl::Trim(DatabaseName).empty()) throw EIBError("Nome do banco de dados não informado");
  attachment_.Attach(DatabaseName, ParamValue("user_name"), ParamValue("password"), ParamValue("sql_role_name"));
}

void TIBDatabase::DoDisconnect() {
  // Rollbacks need the attachment, so they precede Detach. The transactions stay registered and
  // can start again after a reconnect.
  for (TIBTransaction* t : transactions_) t->DatabaseDisconnecting();
  attachment_.Detach();
}

bool TIBDatabase::GetConnected() const { return attachment_.Attached(); }

void TIBDatabase::AddTransaction(TIBTransaction* t) {
  if (std::find(transactions_.begin(), transactions_.end(), t) == transactions_.end()) transactions_.push_back(t);
}

void TIBDatabase::RemoveTransaction(TIBTransaction* t) {
  transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), t), transactions_.end());
}

// ---------------------------------------------------------------------------

TIBTransaction::~TIBTransaction() {
  if (handle_.Active()) {
    // An exception escaping a destructor would end the program, so a failed rollback is dropped.
    try {
      handle_.Rollback();
    } catch (const std::exception&) {
    }
  }
  if (database_) database_->RemoveTransaction(this);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
  if (database == database_) return;
  // A running transaction belongs to the old database's attachment, so it must end before the link
  // changes.
  if (handle_.Active()) throw EIBError("Não é possível trocar o banco de dados de uma transação ativa");
  if (database_) database_->RemoveTransaction(this);
  database_ = database;
  if (database_) database_->AddTransaction(this);
}

void TIBTransaction::StartTransaction() {
  if (!database_) throw EIBError("Transação sem banco de dados");
  if (!database_->Connected()) throw EIBError("Banco de dados não conectado");
  // The lock wait is read at each start; changing it leaves a running transaction as it was.
  handle_.Start(database_->Attachment(), database_->LockTimeout);
}

void TIBTransaction::Commit() { handle_.Commit(); }

void TIBTransaction::Rollback() { handle_.Rollback(); }

void TIBTransaction::SetActive(bool value) {
  // Asking for the current state does nothing. The calls are virtual, so a derived class's own
  // start or rollback runs.
  if (value && !InTransaction()) StartTransaction();
  else if (!value && InTransaction()) Rollback();
}

void TIBTransaction::DatabaseDisconnecting() {
  if (!handle_.Active()) return;
  try {
    handle_.Rollback();
  } catch (const std::exception&) {
    // The connection is going away: the server ends the transaction with it.
  }
}

}  // namespace hostdb
