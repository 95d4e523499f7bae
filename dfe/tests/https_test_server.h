#pragma once
// A small HTTPS server on 127.0.0.1 for the transport tests: plain OpenSSL
// sockets in a thread, one connection per request, bounded in size and time.
// It records each request (request line, headers, body, the client
// certificate's subject) and answers with a chosen status, content type, body
// and delay.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace dfe::testing {

struct RecordedRequest {
  std::string RequestLine;  // "POST /ws HTTP/1.1"
  std::string Method;
  std::string Target;
  std::vector<std::pair<std::string, std::string>> Headers;  // in the order received
  std::string Body;
  std::string ClientSubject;  // subject of the client certificate; empty when none

  // First header of that name (case-insensitive); "" when absent.
  std::string Header(std::string_view name) const;
  int HeaderCount(std::string_view name) const;
};

// The loopback socket and the threads a test server runs on: one thread
// accepts connections (up to a bound) and each connection is served on a
// thread of its own.
class LoopbackListener {
public:
  LoopbackListener() = default;
  ~LoopbackListener() { Stop(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Listens on a free port of 127.0.0.1 and hands each connection to serve.
  void Start(std::function<void(int fd)> serve);
  int Port() const { return port_; }
  bool Stopping() const { return stopping_; }
  // Stops accepting and joins every thread; wake, when given, runs first
  // (to cut short what the connections wait for). Only the first call acts.
  void Stop(const std::function<void()>& wake = {});

private:
  void AcceptLoop();

  std::function<void(int fd)> serve_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};

struct TestAnswer {
  int Status = 200;
  std::string Reason;  // empty: the usual phrase for the status
  std::string ContentType = "application/soap+xml; charset=utf-8";  // empty: no header
  std::string Body;
  int DelayMs = 0;  // wait before answering (cut short when the server stops)
  int TrickleMs = 0;  // write the answer one byte at a time, this far apart
  bool SemContentLength = false;  // the body ends when the connection closes
};

class HttpsTestServer {
public:
  struct Options {
    std::string CertFile;      // server certificate, PEM
    std::string KeyFile;       // its key, PEM
    std::string ClientCAFile;  // CA that client certificates must chain to
    bool RequireClientCert = true;
    int MaxTlsVersion = 0;     // e.g. TLS1_2_VERSION; 0 leaves OpenSSL's maximum
  };

  explicit HttpsTestServer(Options options);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  int Port() const { return listener_.Port(); }
  // "https://127.0.0.1:<port>" + path
  std::string Url(std::string_view path = "/ws") const;
  // The answer given to every following request.
  void SetAnswer(TestAnswer answer);

  std::vector<RecordedRequest> Requests() const;
  int RequestCount() const;
  // TLS handshakes that failed (a client refused or refusing us).
  int FailedHandshakes() const;
  std::string LastHandshakeError() const;

  void Stop();

private:
  void Serve(int fd);
  bool Wait(int ms);  // false when stopping

  Options options_;
  struct SslCtxDeleter { void operator()(void* p) const; };
  std::unique_ptr<void, SslCtxDeleter> ctx_;

  mutable std::mutex mutex_;
  std::condition_variable stopCv_;
  std::vector<RecordedRequest> requests_;
  TestAnswer answer_;
  int failedHandshakes_ = 0;
  std::string lastHandshakeError_;
  LoopbackListener listener_;  // last: its threads are joined before the rest goes
};

// An HTTP proxy on 127.0.0.1 that tunnels CONNECT requests to loopback
// ports. With a user name it asks for Basic credentials (407) until the
// request carries them. It records each CONNECT line and each
// Proxy-Authorization received.
class TestConnectProxy {
public:
  explicit TestConnectProxy(std::string user = "", std::string password = "");
  ~TestConnectProxy();
  TestConnectProxy(const TestConnectProxy&) = delete;
  TestConnectProxy& operator=(const TestConnectProxy&) = delete;

  int Port() const { return listener_.Port(); }
  std::vector<std::string> ConnectLines() const;
  std::vector<std::string> Authorizations() const;
  void Stop();

private:
  void Serve(int fd);

  std::string expectedAuth_;
  mutable std::mutex mutex_;
  std::vector<std::string> connectLines_;
  std::vector<std::string> authorizations_;
  LoopbackListener listener_;  // last: its threads are joined before the rest goes
};

}  // namespace dfe::testing
