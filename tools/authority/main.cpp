// vst-authority: a local tax-authority web service (NF-e 4.00, MDF-e 3.00) for the tests and
// the demo. Prints "PORT <n>" when listening, then reads control commands on stdin.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "authority.h"
#include "server.h"
#include "signature.h"

namespace {

// Reads the options, prepares the service, starts the TLS server and then waits for a reason to
// stop. The fixed clock and the scenarios are applied before the server starts, so the first
// request already meets them. A detached thread runs commands from stdin against the same service
// object that the server's handler uses. The main thread wakes regularly to look for a signal, the
// quit flag, the lifetime or a changed parent. Exit codes are 2 for bad options, 1 for a failed
// start and 3 for a parent already gone.
void Usage() {
  std::fprintf(stderr,
               "usage: vst-authority --ca FILE --cert FILE --key FILE [options]\n"
               "  --ca FILE          CA that client certificates must chain to (PEM)\n"
               "  --cert FILE        server certificate (PEM, may hold the chain)\n"
               "  --key FILE         server private key (PEM)\n"
               "  --port N           port on 127.0.0.1 (default: any free port)\n"
               "  --state DIR        keep the state in this folder across runs\n"
               "  --schemas DIR      folder of the official schemas\n"
               "  --data DIR         folder of the official data files\n"
               "  --environment 1|2  environment served: 1 production, 2 homologation (default 2)\n"
               "  --scenario TEXT    a scenario for every request, e.g. \"delay 500\" (repeatable)\n"
               "  --clock TIME       fix the authority's clock (YYYY-MM-DDThh:mm:ss[-03:00])\n"
               "  --lifetime SECONDS stop after this long (default 900; 0 = no limit)\n"
               "  --parent PID       stop when this process is no longer the parent\n"
               "  --no-stdin         do not read commands; run until a signal or the lifetime\n"
               "  --max-connections N     connections served at once (default 64)\n"
               "  --request-timeout-ms N  time for the TLS handshake and for each request (default 10000)\n");
}

// Set by the stdin thread and polled by the main loop, hence atomic.
std::atomic<bool> g_quit{false};

}  // namespace

int main(int argc, char** argv) {
  authority::Authority::Config config;
  authority::TlsServer::Options options;
  std::vector<std::string> scenarios;
  std::string clock;
  long lifetime = 900;
  long parent = 0;
  bool readStdin = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again as an option. It takes whatever follows, even text that begins with dashes.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vst-authority: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    // One file serves two users: the TLS server's options and the service's own configuration.
    if (a == "--ca") options.caFile = config.caFile = value();
    else if (a == "--max-connections") options.maxConnections = std::atoi(value().c_str());
    else if (a == "--request-timeout-ms") options.requestTimeoutMs = std::atoi(value().c_str());
    else if (a == "--cert") options.certFile = value();
    else if (a == "--key") options.keyFile = value();
    else if (a == "--port") options.port = std::atoi(value().c_str());
    else if (a == "--state") config.stateDir = value();
    else if (a == "--schemas") config.schemasDir = value();
    else if (a == "--data") config.dataDir = value();
    else if (a == "--environment") config.tpAmb = std::atoi(value().c_str());
    else if (a == "--scenario") scenarios.push_back(value());
    else if (a == "--clock") clock = value();
    else if (a == "--lifetime") lifetime = std::atol(value().c_str());
    else if (a == "--parent") parent = std::atol(value().c_str());
    else if (a == "--no-stdin") readStdin = false;
    else if (a == "--help" || a == "-h") return Usage(), 0;
    else {
      std::fprintf(stderr, "vst-authority: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  // Text that is not a number becomes 0 in atoi, so a mistyped environment is refused here as
  // well.
  if (options.caFile.empty() || options.certFile.empty() || options.keyFile.empty() ||
      (config.tpAmb != 1 && config.tpAmb != 2)) {
    Usage();
    return 2;
  }

  // Stop with the parent: a signal when it dies, and a check for a parent that died first.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Must follow the prctl call: a parent that dies after that call causes the signal, and one that
  // died before it shows up here as a different parent.
  if (parent > 0 && getppid() != static_cast<pid_t>(parent)) return 3;

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  // Done before this program starts its threads, since they inherit the mask. The signals then
  // stay pending until sigtimedwait collects them, instead of ending the process halfway.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection or pipe that the other side has closed then returns an error instead
  // of killing the process.
  signal(SIGPIPE, SIG_IGN);

  authority::Authority service;
  std::string error;
  if (!service.Init(config, &error)) {
    std::fprintf(stderr, "vst-authority: %s\n", error.c_str());
    return 1;
  }
  if (!clock.empty()) {
    auto t = authority::ParseTime(clock);
    if (!t) {
      std::fprintf(stderr, "vst-authority: bad --clock %s\n", clock.c_str());
      return 2;
    }
    service.clock().SetFixed(*t);
  }
  for (auto& s : scenarios) {
    // Uses the same command path as stdin, so the option accepts what the scenario command
    // accepts. A reply that does not begin with OK stops the start.
    std::string reply = service.Command("scenario " + s, nullptr);
    if (reply.rfind("OK", 0) != 0) {
      std::fprintf(stderr, "vst-authority: --scenario %s: %s", s.c_str(), reply.c_str());
      return 2;
    }
  }

  authority::TlsServer server;
  // The handler holds the service by reference; the service stays in main's frame until the
  // process exits.
  if (!server.Start(options, [&](const authority::HttpRequest& r, const authority::Peer& p) { return service.Handle(r, p); },
                    &error)) {
    std::fprintf(stderr, "vst-authority: %s\n", error.c_str());
    return 1;
  }
  std::printf("PORT %d\n", server.Port());
  // Stdout is fully buffered on a pipe, so without the flush the starting process would keep
  // waiting for the port.
  std::fflush(stdout);

  if (readStdin) {
    // Detached because getline can block for good and could not be joined. The captured service
    // stays valid, since main leaves through _exit without unwinding.
    std::thread([&service] {
      std::string line;
      while (!g_quit && std::getline(std::cin, line)) {
        bool quit = false;
        std::string reply = service.Command(line, &quit);
        std::fwrite(reply.data(), 1, reply.size(), stdout);
        // The client waits for this reply before it sends its next command.
        std::fflush(stdout);
        if (quit) break;
      }
      g_quit = true;  // quit command or end of input: the controlling process is gone
    }).detach();
  }

  // The steady clock keeps changes of the system time, and the authority's own clock, out of the
  // lifetime.
  auto start = std::chrono::steady_clock::now();
  while (!g_quit) {
    // 200 million nanoseconds, so a quit, an expired lifetime or a lost parent is noticed within
    // about a fifth of a second.
    timespec wait{0, 200 * 1000 * 1000};
    int sig = sigtimedwait(&signals, nullptr, &wait);
    if (sig > 0) break;
    // Zero or a negative lifetime means no limit.
    if (lifetime > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(lifetime)) {
      std::fprintf(stderr, "vst-authority: lifetime of %ld s reached\n", lifetime);
      break;
    }
    if (parent > 0 && getppid() != static_cast<pid_t>(parent)) break;
  }
  service.Interrupt();
  server.Stop();
  // _exit does not flush stdio, so pending output has to go out here.
  std::fflush(stdout);
  _exit(0);  // the stdin reader may still be blocked in a read
}
