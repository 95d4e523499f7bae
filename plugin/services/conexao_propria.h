#pragma once
// A connection of its own to the database of a database component (its name
// and parameter lines, no login prompt), with a transaction and a query on it:
// the row writers work outside the window's transactions.
#include <utility>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"

namespace plugin {

// Runs `corpo` in a transaction of `tr`: committed when it returns, rolled
// back when it throws, so a failed writer leaves no half-written row.
template <class F>
void EmTransacao(hostdb::TQuorIBTransaction& tr, F&& corpo) {
  tr.StartTransaction();
  try {
    std::forward<F>(corpo)();
    tr.Commit();
  } catch (...) {
    if (tr.InTransaction()) tr.Rollback();
    throw;
  }
}

struct TConexaoPropria {
  explicit TConexaoPropria(const hostdb::TIBDatabase& banco) {
    db.LoginPrompt = false;
    db.DatabaseName = banco.DatabaseName;
    db.LockTimeout = banco.LockTimeout;
    db.Params.SetText(banco.Params.Text());
    tr.SetDefaultDatabase(&db);
    q.Database = &db;
    q.Transaction = &tr;
  }
  TConexaoPropria(const TConexaoPropria&) = delete;
  TConexaoPropria& operator=(const TConexaoPropria&) = delete;

  hostdb::TQuorIBDatabase db;
  hostdb::TQuorIBTransaction tr;
  hostdb::TQuorIBQuery q;
};

}  // namespace plugin
