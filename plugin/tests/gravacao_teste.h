#pragma once
// A transaction and a query of a test's own on an open database, started at
// once, for the rows a test sets up before it looks at a window.
#include <string>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"

namespace vst_test {

struct GravacaoTeste {
  explicit GravacaoTeste(hostdb::TIBDatabase& banco) {
    tr.SetDefaultDatabase(&banco);
    q.Database = &banco;
    q.Transaction = &tr;
    tr.StartTransaction();
  }
  GravacaoTeste(const GravacaoTeste&) = delete;
  GravacaoTeste& operator=(const GravacaoTeste&) = delete;

  void Executar(const std::string& sql) {
    q.SetSQL({sql});
    q.ExecSQL();
  }

  hostdb::TQuorIBTransaction tr;
  hostdb::TQuorIBQuery q;
};

}  // namespace vst_test
