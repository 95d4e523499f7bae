// Header-only client for tests (it uses the authority's own helpers): starts vst-authority as
// a child process (argument vector, no shell), reads the port it listens on, sends control
// commands on its stdin and reads the replies, and stops it on destruction. The child also
// stops by itself when this process ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "util.h"

namespace authority {

// Runs the authority as a child and talks to it over two pipes, one line at a time. Start forks,
// executes the program and waits for its PORT line; from then on Url gives usable addresses and
// Send carries commands. The scenario, clock, log and body helpers all go through Send, which
// holds the mutex until the whole reply is read. Start and Stop work outside that mutex, so they
// must not overlap with a command. Text that arrives beyond one line waits in buffer_ for the next
// read.
class AuthorityProcess {
 public:
  struct Options {
    std::string executable;            // path of vst-authority
    std::string caFile, certFile, keyFile;
    int port = 0;                      // 0: any free port
    std::string stateDir, schemasDir, dataDir;
    // The child accepts 1 or 2; with another value it exits before printing its port, and Start
    // returns false.
    int environment = 2;
    std::vector<std::string> scenarios;  // e.g. "delay 500"
    std::string clock;                 // fixed authority time, "YYYY-MM-DDThh:mm:ss"
    // 0 lifts the limit in the child.
    int lifetimeSeconds = 900;
    std::vector<std::string> extraArgs;
  };

  struct LogLine {
    int seq = 0;
    std::int64_t ms = 0;               // arrival, milliseconds since the epoch
    std::string time, authtime, method, path, action, cnpj, scenario, detail;
    int http = 0;
    int conn = 0;  // the TLS connection the request came on: 1, 2 ... in the order they were accepted
    // Codes in the order the log lists them; empty when the log shows "-".
    std::vector<int> cstats;
  };

  AuthorityProcess() = default;
  AuthorityProcess(const AuthorityProcess&) = delete;
  AuthorityProcess& operator=(const AuthorityProcess&) = delete;
  ~AuthorityProcess() { Stop(); }

  bool Start(const Options& o, std::string* error = nullptr) {
    // The strings are built before the fork and outlive it, because the child's argv points into
    // them. --parent lets the child notice that this process is gone.
    std::vector<std::string> args = {o.executable, "--ca", o.caFile, "--cert", o.certFile, "--key", o.keyFile,
                                     "--port", std::to_string(o.port), "--environment", std::to_string(o.environment),
                                     "--lifetime", std::to_string(o.lifetimeSeconds), "--parent",
                                     std::to_string(getpid())};
    if (!o.stateDir.empty()) args.insert(args.end(), {"--state", o.stateDir});
    if (!o.schemasDir.empty()) args.insert(args.end(), {"--schemas", o.schemasDir});
    if (!o.dataDir.empty()) args.insert(args.end(), {"--data", o.dataDir});
    if (!o.clock.empty()) args.insert(args.end(), {"--clock", o.clock});
    for (auto& s : o.scenarios) args.insert(args.end(), {"--scenario", s});
    // Placed last so that they win: the child's parser lets a later single-valued option replace
    // an earlier one, while --scenario adds up.
    args.insert(args.end(), o.extraArgs.begin(), o.extraArgs.end());

    int in[2], out[2];
    // With O_CLOEXEC the pipe's own descriptors vanish at exec and just the dup2 copies on 0 and 1
    // remain. Otherwise the child would hold the write end of its own input and never see it end.
    if (pipe2(in, O_CLOEXEC) != 0) return Fail(error, "pipe");
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]), close(in[1]);
      return Fail(error, "pipe");
    }
    pid_t pid = fork();
    if (pid < 0) {
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      return Fail(error, "fork");
    }
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from the
      // parent, and the closed pipe then makes ReadLine fail in Start.
      _exit(127);
    }
    close(in[0]);
    // If the parent kept this write end, a child that died early would not show as end of file,
    // and Start would sit out its timeout.
    close(out[1]);
    pid_ = pid;
    toChild_ = in[1];
    fromChild_ = out[0];
    std::string line;
    // Other lines before the port are skipped, and each line gets its own 20 seconds. "PORT 40123"
    // yields 40123, read from offset 5.
    while (ReadLine(line, 20000)) {
      if (line.rfind("PORT ", 0) == 0) {
        port_ = std::atoi(line.c_str() + 5);
        return true;
      }
    }
    // Reaps the failed child and closes both pipes, so the object is back in its stopped state.
    Stop();
    return Fail(error, "vst-authority did not start (see its standard error)");
  }

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // Tells whether Start has succeeded without a later Stop; it does not ask the system whether the
  // child still lives.
  bool Running() const { return pid_ > 0; }
  std::string Url(const std::string& authority, const std::string& service) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + authority + "/" + service;
  }

  // Sends one command; the reply lines before the final "OK" go to reply. False on "ERR".
  bool Send(const std::string& command, std::vector<std::string>* reply = nullptr, std::string* error = nullptr) {
    // Held from the write to the last reply line, so that two threads cannot read each other's
    // answers. The command must hold no line break: it would count as two commands, and the second
    // reply would be left for the next caller.
    std::lock_guard<std::mutex> lock(mutex_);
    if (toChild_ < 0) return Fail(error, "not running");
    std::string data = command + "\n";
    if (write(toChild_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) return Fail(error, "write");
    std::string line;
    while (ReadLine(line, 20000)) {
      if (line == "OK") return true;
      if (line.rfind("ERR", 0) == 0) return Fail(error, line);
      if (reply) reply->push_back(line);
    }
    return Fail(error, "no reply");
  }

  bool Scenario(const std::string& inv) { return Send("scenario " + inv); }
  bool ScenarioOnce(const std::string& inv) { return Send("scenario once " + inv); }
  bool ClearScenarios() { return Send("scenario none"); }
  bool Reset() { return Send("reset"); }
  bool SetClock(const std::string& time) { return Send("clock " + time); }
  bool AdvanceClock(long seconds) { return Send("clock advance " + std::to_string(seconds)); }

  // Parses lines of the form REQ key=value key="quoted value". Unknown keys are skipped, missing
  // ones keep their defaults, and a failed command gives an empty list.
  std::vector<LogLine> Log() {
    std::vector<std::string> lines;
    std::vector<LogLine> out;
    if (!Send("log", &lines)) return out;
    for (auto& l : lines) {
      if (l.rfind("REQ ", 0) != 0) continue;
      LogLine e;
      std::size_t p = 4;
      while (p < l.size()) {
        std::size_t eq = l.find('=', p);
        if (eq == std::string::npos) break;
        std::string k = l.substr(p, eq - p), v;
        std::size_t q = eq + 1;
        if (q < l.size() && l[q] == '"') {
          for (++q; q < l.size() && l[q] != '"'; ++q) {
            // A backslash makes the next character literal, so "a\"b" is read as a"b and the inner
            // quote does not end the value.
            if (l[q] == '\\' && q + 1 < l.size()) ++q;
            v += l[q];
          }
          ++q;
        } else {
          std::size_t sp = l.find(' ', q);
          if (sp == std::string::npos) sp = l.size();
          v = l.substr(q, sp - q);
          q = sp;
        }
        p = q + 1;
        if (k == "seq") e.seq = std::atoi(v.c_str());
        else if (k == "ms") e.ms = std::atoll(v.c_str());
        else if (k == "time") e.time = v;
        else if (k == "authtime") e.authtime = v;
        else if (k == "method") e.method = v;
        else if (k == "path") e.path = v;
        else if (k == "action") e.action = v;
        else if (k == "cnpj") e.cnpj = v == "-" ? "" : v;
        else if (k == "http") e.http = std::atoi(v.c_str());
        else if (k == "conn") e.conn = std::atoi(v.c_str());
        else if (k == "scenario") e.scenario = v;
        else if (k == "detail") e.detail = v;
        else if (k == "cstat" && v != "-") {
          // Splits at commas: "103,100" gives 103, then b moves to 4 and the rest gives 100.
          std::size_t b = 0;
          while (b < v.size()) {
            std::size_t c = v.find(',', b);
            if (c == std::string::npos) c = v.size();
            e.cstats.push_back(std::atoi(v.substr(b, c - b).c_str()));
            b = c + 1;
          }
        }
      }
      out.push_back(e);
    }
    return out;
  }

  std::string RequestBody(int seq) { return Data("request " + std::to_string(seq)); }
  std::string AnswerBody(int seq) { return Data("answer " + std::to_string(seq)); }

  // Asks first and forces later: the quit command and the closed input each end the child's read
  // loop. A second call returns at once, so an explicit Stop before destruction is fine.
  void Stop() {
    if (pid_ <= 0) return;
    if (toChild_ >= 0) {
      (void)!write(toChild_, "quit\n", 5);
      close(toChild_);
      toChild_ = -1;
    }
    bool gone = false;
    // 100 polls of 20 ms give the child about two seconds to leave.
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!gone) usleep(20000);
    }
    if (!gone) {
      kill(pid_, SIGKILL);
      // Blocks until the killed child is collected, so that no zombie stays behind.
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (fromChild_ >= 0) close(fromChild_), fromChild_ = -1;
  }

 private:
  static bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
  }

  // Serves a complete line from the buffer before it waits for more. False means timeout, end of
  // file or a read error; a partial line then stays buffered.
  bool ReadLine(std::string& line, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      // Recomputed on each pass, so that a child that sends fragments cannot stretch the deadline.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fromChild_ < 0) return false;
      pollfd p{fromChild_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char tmp[65536];
      ssize_t n = read(fromChild_, tmp, sizeof tmp);
      if (n <= 0) return false;
      buffer_.append(tmp, static_cast<std::size_t>(n));
    }
  }

  // Decodes the first DATA line of the reply. A failed command, a missing line and bad Base64 all
  // come back as an empty string, just like an empty body.
  std::string Data(const std::string& command) {
    std::vector<std::string> lines;
    if (!Send(command, &lines)) return {};
    for (auto& l : lines)
      if (l.rfind("DATA ", 0) == 0) return Base64Decode(l.substr(5)).value_or("");
    return {};
  }

  std::mutex mutex_;
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  int port_ = 0;
  std::string buffer_;
};

}  // namespace authority
