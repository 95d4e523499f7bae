#pragma once
// A transaction and a query of a test's own on an open database, started at
// once, for the rows a test sets up before it looks at a window.
#include <memory>
#include <string>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "rtl/ini.h"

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

// A row lock held by a second connection, as the host's ERP holds an order
// while an operator edits it: the statement runs at once and stays
// uncommitted until Liberar or the end of the scope.
struct BloqueioDeLinha {
  BloqueioDeLinha(const std::string& banco, const std::string& sql) {
    db.DatabaseName = banco;
    db.Params.Add("user_name=SYSDBA");
    db.Params.Add("password=masterkey");
    db.UseRegProps = false;
    db.Open();
    gravacao = std::make_unique<GravacaoTeste>(db);
    gravacao->Executar(sql);
  }
  ~BloqueioDeLinha() { Liberar(); }
  BloqueioDeLinha(const BloqueioDeLinha&) = delete;
  BloqueioDeLinha& operator=(const BloqueioDeLinha&) = delete;

  void Liberar() {
    if (gravacao && gravacao->tr.InTransaction()) gravacao->tr.Rollback();
    gravacao.reset();
    db.Close();
  }

  hostdb::TQuorIBDatabase db;
  std::unique_ptr<GravacaoTeste> gravacao;
};

// The host's settings file of the test's host folder with the time a row
// lock is waited for.
inline void EsperaDeBloqueio(const std::string& zendroIni, int segundos) {
  rtl::TMemIniFile ini(zendroIni, rtl::TextEncoding::Win1252);
  ini.WriteInteger("General", "LockTimeout", segundos);
  ini.UpdateFile();
}

}  // namespace vst_test
