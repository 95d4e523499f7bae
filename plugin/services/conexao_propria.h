#pragma once
// A connection of its own to the database of a database component (its name
// and parameter lines, no login prompt), with a transaction and a query on it:
// the row writers work outside the window's transactions.
#include <string>
#include <utility>
#include <vector>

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

// The first column of the first row of a statement with one bound text
// parameter, on a connection of its own; Null when there is no row.
inline rtl::Variant PrimeiroValor(const hostdb::TIBDatabase& banco, const std::vector<std::string>& sql,
                                  const char* parametro, const std::string& valor) {
  hostdb::TQuorIBDatabase db;
  db.LoginPrompt = false;
  db.DatabaseName = banco.DatabaseName;
  db.Params.SetText(banco.Params.Text());
  hostdb::TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&db);
  hostdb::TQuorIBQuery q;
  q.Database = &db;
  q.Transaction = &tr;
  q.SetSQL(sql);
  q.ParamByName(parametro).SetAsString(valor);
  q.Open();
  return q.IsEmpty() ? rtl::Variant() : q.Fields(0).Value();
}

}  // namespace plugin
