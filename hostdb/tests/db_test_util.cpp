/*
 * Supplies what the database tests need from outside the process: temporary folders, child
 * programs, Firebird files, a private Firebird server, scripted answers to message boxes and a
 * settings file. RunProgram is the base for the external tools: the create tool and isql both go
 * through it, and a failed creation is raised with the tool's output. FirebirdServer builds a
 * complete Firebird root in its own folder, makes the security database there with isql, and then
 * starts the server and waits for its port. Objects with a lifetime, such as the folder, the
 * server and the prompter, undo their work in the destructor.
 */
#include "db_test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <QApplication>
#include <gtest/gtest.h>

#include "hostdb/zendro_consts.h"
#include "rtl/files.h"
#include "rtl/ini.h"

extern char** environ;

namespace hostdb::test {
namespace fs = std::filesystem;

TempFolder::TempFolder() : path_(rtl::IncludeTrailingPathDelimiter(rtl::MakeTempFolder("vst-hostdb-"))) {}

TempFolder::~TempFolder() {
  // The error code overload keeps a file that cannot be removed from throwing out of a destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Starts the program, feeds it from one thread while this one collects its output, then waits for
// it. Throws if it cannot be started; a program that runs and fails is reported through exitCode.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& env) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  // The child must not keep the parent's ends: holding the write end of its own input, it would
  // never see the end of that input.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envLines;
  for (char** e = environ; *e; ++e) envLines.emplace_back(*e);
  for (const std::string& e : env) envLines.push_back(e);
  // Pointers are taken after envLines is complete, because a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> envp;
  for (std::string& e : envLines) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. With out[1] still open here, the read loop below would
  // never reach end of file.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  // Writing needs its own thread: with input and output both larger than a pipe's buffer, a single
  // thread could block in write while the child blocks on output nobody reads.
  std::thread writer([fd = in[1], &input] {
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Closing the pipe is what tells the child that its input has ended.
    close(fd);
  });
  ProgramResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  writer.join();
  int status = 0;
  waitpid(pid, &status, 0);
  // A program that exits with 3 gives 3; one ended by a signal has no exit code and gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

// Empty user, password and support path are left off the command line, so that the tool falls back
// on its own defaults for them.
void RunCreateTool(const std::string& hostDb, const std::string& supportDb, const std::string& user,
                   const std::string& password, bool fixtures) {
  std::vector<std::string> argv{VST_CREATEDB, "--async-writes"};
  if (!user.empty()) argv.insert(argv.end(), {"--user", user});
  if (!password.empty()) argv.insert(argv.end(), {"--password", password});
  if (!fixtures) argv.push_back("--no-fixtures");
  argv.push_back(hostDb);
  if (!supportDb.empty()) argv.push_back(supportDb);
  ProgramResult r = RunProgram(argv);
  if (r.exitCode != 0) throw std::runtime_error("vst-createdb failed: " + r.output);
}

}  // namespace

// Running the tool is the slow part, so plain local files are copied from templates made on first
// use. A server address, or a given user or password, goes to the tool directly, because a file
// copy could honour neither.
void CreateDatabases(const std::string& hostDb, const std::string& supportDb, const std::string& user,
                     const std::string& password, bool fixtures) {
  // Local files are copies of databases the tool made once for this process.
  bool local = hostDb.find(':') == std::string::npos && supportDb.find(':') == std::string::npos;
  if (!local || !user.empty() || !password.empty()) {
    RunCreateTool(hostDb, supportDb, user, password, fixtures);
    return;
  }
  static TempFolder templates;
  // One lock covers the existence check, the creation and the copy, so two threads cannot both
  // make a template or copy one that is half written.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string host = templates.Path() + (fixtures ? "host.fdb" : "host-empty.fdb");
  const std::string support = templates.Path() + (fixtures ? "support.fdb" : "support-empty.fdb");
  // The tool makes host and support together even if the caller wants just the host, so testing
  // for the host file answers for both.
  if (!fs::exists(host)) RunCreateTool(host, support, {}, {}, fixtures);
  // copy_file throws if the target already exists; callers must name a new file.
  fs::copy_file(host, hostDb);
  if (!supportDb.empty()) fs::copy_file(support, supportDb);
}

std::string Isql(const std::string& database, const std::string& sql, const std::string& user,
                 const std::string& password) {
  std::vector<std::string> argv{VST_ISQL, "-q", "-ch", "UTF8", "-user", user};
  if (!password.empty()) argv.insert(argv.end(), {"-password", password});
  argv.push_back(database);
  // The SQL goes in through standard input. The exit code is dropped, so a failed statement shows
  // up just as text in the result.
  return RunProgram(argv, sql).output;
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname then tells which port it was. The socket is closed
  // so that the caller's program can bind that port.
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    throw std::runtime_error("bind");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

namespace {

bool PortOpen(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// The stream closes on return, so the text is on file before a program that reads it is started.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

}  // namespace

// The order matters: the engine links and configuration must be in place before isql runs, and the
// security database with its users before the server starts, since logins are checked against it.
FirebirdServer::FirebirdServer(std::string user, std::string password) {
  const std::string root = folder_.Path();
  const fs::path engine = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
  for (const char* name : {"plugins", "UDF", "firebird.msg", "plugins.conf"})
    fs::create_symlink(engine / name, root + name);
  // The character sets load only from real files in the intl folder of the root.
  fs::create_directories(root + "intl");
  fs::copy_file(engine / "intl" / "libfbintl.so", root + "intl/libfbintl.so");
  fs::copy_file(engine / "intl" / "fbintl.conf", root + "intl/fbintl.conf");
  fs::create_directories(root + "lock");
  fs::create_directories(root + "tmp");
  port_ = FreePort();
  WriteText(root + "firebird.conf", "RemoteServicePort = " + std::to_string(port_) +
                                        "\nRemoteBindAddress = 127.0.0.1\n"
                                        "SecurityDatabase = " + root + "security3.fdb\n"
                                        "AuthServer = Srp\nUserManager = Srp\nServerMode = Super\n"
                                        "UdfAccess = None\n");
  WriteText(root + "databases.conf", "security.db = " + root + "security3.fdb\n");
  std::vector<std::string> env{"FIREBIRD=" + root, "FIREBIRD_LOCK=" + root + "lock", "FIREBIRD_TMP=" + root + "tmp"};
  // Writes an SQL string literal, doubling the quotes inside: a'b becomes 'a''b'.
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
  };
  ProgramResult r = RunProgram({VST_ISQL, "-q", "-user", "SYSDBA"},
                               "create database " + quote(root + "security3.fdb") + ";\n"
                               "create user SYSDBA password " + quote(password) + ";\n"
                               "create user " + user + " password " + quote(password) + ";\n"
                               "grant create database to user " + user + ";\ncommit;\n",
                               env);
  // The file is checked as well as the exit code, so that a run which made no security database is
  // reported here and not as a login failure later.
  if (r.exitCode != 0 || !fs::exists(root + "security3.fdb"))
    throw std::runtime_error("security database: " + r.output);

  std::vector<std::string> envLines;
  for (char** e = environ; *e; ++e) envLines.emplace_back(*e);
  envLines.insert(envLines.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : envLines) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = VST_FIREBIRD_SERVER;
  if (exe.empty() || !fs::exists(exe)) throw std::runtime_error("Firebird server program not installed");
  std::string logPath = root + "server.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The server's output goes to a log in its own folder, and standard error follows it there.
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  char* args[] = {exe.data(), nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, args, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start the Firebird server");
  pid_ = pid;
  // Polls the port until the server listens, for up to 200 x 25 ms, about five seconds of
  // sleeping.
  for (int i = 0; i < 200 && !PortOpen(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (!PortOpen(port_)) throw std::runtime_error("the Firebird server did not start");
}

// Asks the server to stop, gives it about five seconds, then kills it. folder_ is destroyed after
// this body, so the files go once the server has ended.
FirebirdServer::~FirebirdServer() {
  // With pid_ at its initial -1, kill would signal every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    for (int i = 0; i < 200; ++i) {
      // A successful waitpid also reaps the child, so no zombie remains.
      if (waitpid(pid_, &status, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

std::string FirebirdServer::Address(const std::string& path) const {
  return "127.0.0.1/" + std::to_string(port_) + ":" + path;
}

void ScriptedPrompter::Mensagem(TipoMensagem tipo, const std::string& texto) { messages.emplace_back(tipo, texto); }

bool ScriptedPrompter::Confirmar(const std::string& texto) {
  questions.push_back(texto);
  // front() on an empty deque is undefined, so an unplanned question fails the test and is
  // answered with no.
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected confirmation: " << texto;
    return false;
  }
  bool answer = answers.front();
  answers.pop_front();
  return answer;
}

ScopedPrompter::ScopedPrompter() : prompter_(std::make_shared<ScriptedPrompter>()) { SetPrompter(prompter_); }

ScopedPrompter::~ScopedPrompter() {
  SetPrompter(nullptr);
  // A leftover answer means that a confirmation the test expected was never asked.
  if (!prompter_->answers.empty()) ADD_FAILURE() << prompter_->answers.size() << " scripted answer(s) not used";
}

void EnsureApplication() {
  static QApplication* app = nullptr;  // lives until the process ends
  if (app) return;
  // The platform is read when the application is constructed, so it has to be set first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv for as long as it lives, so they are static and
  // not locals.
  static int argc = 1;
  static char name[] = "hostdb_tests";
  static char* argv[] = {name, nullptr};
  app = new QApplication(argc, argv);
}

void WriteSettings(const std::vector<std::pair<std::string, std::string>>& keys) {
  rtl::TMemIniFile ini(ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  for (const auto& [k, v] : keys) ini.WriteString(kSecaoGeral, k, v);
  ini.UpdateFile();
}

// The GROUP BY counts positions: 1 to 24 are the plain columns and 25 is the sum. A column added
// or removed before the sum changes these numbers. COMPLEMENTO and NUMERO of CLIENTES each appear
// twice and are counted twice.
std::vector<std::string> OrdersStatement() {
  return {"SELECT", "PEDIDOS_MESTRE.DATA,", "PEDIDOS_MESTRE.PEDIDO,", "PEDIDOS_MESTRE.NUMERO_NFE,",
          "PEDIDOS_MESTRE.ORDEM_ENTREGA,", "PEDIDOS_MESTRE.VOLUME,", "VENDEDORES.CODIGO AS COD_VENDEDOR,",
          "VENDEDORES.NOME,", "CLIENTES.CODIGO AS COD_CLIENTE,", "CLIENTES.NOME_RAZAO,", "CLIENTES.CPF_CNPJ,",
          "CLIENTES.RG_IE,", "CLIENTES.TELEFONE_COMERCIAL,", "CLIENTES.CEP,", "CLIENTES.ENDERECO,",
          "CLIENTES.NUMERO,", "CLIENTES.COMPLEMENTO,", "CLIENTES.BAIRRO,", "CLIENTES.UF,", "CLIENTES.CIDADE,",
          "CLIENTES.COD_CIDADE,", "CLIENTES.FILIAL,", "CLIENTES.COMPLEMENTO,", "CLIENTES.NUMERO,",
          "PRODUTOS.CD,", "SUM(PEDIDOS_PRODUTOS.QUANTIDADE * PEDIDOS_PRODUTOS.VALOR_UNITARIO) AS TOTAL",
          "FROM PEDIDOS_MESTRE, PEDIDOS_PRODUTOS, VENDEDORES, CLIENTES, PRODUTOS", "WHERE",
          "(PEDIDOS_MESTRE.PEDIDO = PEDIDOS_PRODUTOS.COD_PEDIDO) AND",
          "(PEDIDOS_MESTRE.COD_VENDEDOR = VENDEDORES.CODIGO) AND",
          "(PEDIDOS_MESTRE.COD_CLIENTE = CLIENTES.CODIGO) AND", "(PEDIDOS_PRODUTOS.CODIGO = PRODUTOS.CODIGO) AND",
          "(PEDIDOS_MESTRE.DATA BETWEEN :xDATA1 AND :xDATA2) AND", "(PEDIDOS_MESTRE.BAIXADO = 'NÃO')",
          "AND (PRODUTOS.CD = 'CORVAN')",
          "GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24",
          "ORDER BY PEDIDOS_MESTRE.DATA"};
}

}  // namespace hostdb::test
