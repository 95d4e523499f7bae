#pragma once
// The one statement component: an SQL text with named parameters, Open for
// statements that return rows, ExecSQL for the others, the rows in the data
// set itself. Direct mode runs the statement on the database's connection;
// web-server mode posts it to the host's web server.
#include <string>
#include <vector>

#include "hostdb/ib_database.h"
#include "hostdb/zendro_app_dataset.h"

namespace hostdb {

class TQuorIBQuery : public TZendroAppDataSet {
public:
  TQuorIBQuery();

  TIBDatabase* Database = nullptr;
  TIBTransaction* Transaction = nullptr;

  const std::vector<std::string>& SQL() const { return sql_; }
  // The statement lines; the parameters are rebuilt (values dropped) unless
  // the text is the one already held.
  void SetSQL(std::vector<std::string> lines);
  void SetSQLText(const std::string& text);
  void AddSQL(const std::string& line);
  void ClearSQL();
  // The lines joined, each followed by CR LF.
  std::string SQLText() const;

  // Parameter by name (the first of that name).
  TParam& ParamByName(std::string_view name) { return Params().ParamByName(name); }

  void Open();
  void ExecSQL();

private:
  void SQLAlterado();
  bool ModoRemoto() const;
  void ConectarSeDireto();
  void ExecutarNoServidor();
  // Direct road: the statement on the query's transaction.
  void ExecutarDireto(bool loadRows);

  std::vector<std::string> sql_;
};

}  // namespace hostdb
