#pragma once
// A read-only statement on a connection of its own (each transaction holds
// its own connection), so the page's lists and their transactions stay as they are.
#include <memory>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"

namespace plugin {

// A transaction and a query of their own on `banco`, for a list a window keeps.
inline void CriarConsulta(hostdb::TQuorIBDatabase& banco, std::unique_ptr<hostdb::TQuorIBTransaction>& tr,
                          std::unique_ptr<hostdb::TQuorIBQuery>& q) {
  tr = std::make_unique<hostdb::TQuorIBTransaction>();
  tr->SetDefaultDatabase(&banco);
  q = std::make_unique<hostdb::TQuorIBQuery>();
  q->Database = &banco;
  q->Transaction = tr.get();
}

// A fresh transaction for a list that is opened again, so it shows what others committed since.
inline void Reiniciar(hostdb::TQuorIBTransaction& tr) {
  tr.SetActive(false);
  tr.SetActive(true);
}

class TConsultaPropria {
public:
  explicit TConsultaPropria(hostdb::TQuorIBDatabase& banco) {
    transacao_.SetDefaultDatabase(&banco);
    Q.Database = &banco;
    Q.Transaction = &transacao_;
  }
  ~TConsultaPropria() {
    Q.Close();
    if (transacao_.InTransaction()) transacao_.Commit();
  }

private:
  hostdb::TQuorIBTransaction transacao_;

public:
  hostdb::TQuorIBQuery Q;
};

}  // namespace plugin
