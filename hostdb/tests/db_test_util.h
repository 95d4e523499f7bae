#pragma once
// Test helpers: temporary folders, external programs, fresh Firebird
// databases made by the project's scripts, and a Firebird server of the
// test's own on 127.0.0.1.
#include <string>
#include <vector>

#include <deque>
#include <utility>

#include "hostdb/prompter.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"

namespace hostdb::test {

class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }  // ends with '/'

private:
  std::string path_;
};

struct ProgramResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs a program with an argument vector (no shell), feeding `input` to its
// standard input; `env` lines are added to the environment.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input = {},
                         const std::vector<std::string>& env = {});

// The host and support databases, created fresh (with their fixtures) by
// the project's create tool. Raises on failure.
void CreateDatabases(const std::string& hostDb, const std::string& supportDb = {}, const std::string& user = {},
                     const std::string& password = {}, bool fixtures = true);

// Runs SQL through isql-fb (UTF-8 connection); the program's output.
std::string Isql(const std::string& database, const std::string& sql, const std::string& user = "SYSDBA",
                 const std::string& password = {});

// A Firebird server on 127.0.0.1 with its own configuration, security
// database and one user; stopped by the destructor.
class FirebirdServer {
public:
  FirebirdServer(std::string user, std::string password);
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1/<port>:<path>"
  std::string Address(const std::string& path) const;
  const std::string& Folder() const { return folder_.Path(); }

private:
  TempFolder folder_;
  int port_ = 0;
  int pid_ = -1;
};

int FreePort();

// A database component on `path` with a transaction and a query on it.
struct Connection {
  explicit Connection(const std::string& path, const std::string& user = "SYSDBA",
                      const std::string& password = "masterkey") {
    db.DatabaseName = path;
    db.Params.Add("user_name=" + user);
    db.Params.Add("password=" + password);
    tr.SetDefaultDatabase(&db);
    q.Database = &db;
    q.Transaction = &tr;
  }
  TQuorIBDatabase db;
  TQuorIBTransaction tr;
  TQuorIBQuery q;
};

// Message boxes answered by the test: each box is recorded; a confirmation
// takes the next scripted answer (none left fails the test).
class ScriptedPrompter : public Prompter {
public:
  void Mensagem(TipoMensagem tipo, const std::string& texto) override;
  bool Confirmar(const std::string& texto) override;
  std::vector<std::pair<TipoMensagem, std::string>> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;
};

// Installs a scripted prompter for the scope.
class ScopedPrompter {
public:
  ScopedPrompter();
  ~ScopedPrompter();
  ScriptedPrompter& operator*() { return *prompter_; }
  ScriptedPrompter* operator->() { return prompter_.get(); }

private:
  std::shared_ptr<ScriptedPrompter> prompter_;
};

// Writes keys of section General of the host's settings file (Windows-1252).
void WriteSettings(const std::vector<std::pair<std::string, std::string>>& keys);

// The one QApplication of a test process, on the offscreen platform.
void EnsureApplication();

// The statement of the orders page in period mode, products of group CORVAN.
std::vector<std::string> OrdersStatement();

}  // namespace hostdb::test
