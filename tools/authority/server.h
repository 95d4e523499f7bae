// HTTPS (TLS 1.2+) listener on 127.0.0.1 that requires a client certificate chained to the
// given CA, with a small HTTP/1.1 reader (keep-alive, Content-Length, chunked, 100-continue).
// The connections served at once, the time to receive each request and its size are bounded;
// Stop joins every thread it started.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace authority {

struct HttpRequest {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string Header(const std::string& name) const;  // case-insensitive; first match
};

struct HttpResponse {
  // Close: the connection closed without an answer; Cut: the head and half the body, then closed.
  enum class Kind { Normal, Reset, Hang, Close, Cut };
  Kind kind = Kind::Normal;
  int status = 200;
  std::string contentType = "application/soap+xml; charset=utf-8";
  std::string body;
  int hangMs = 0;  // Hang: hold the connection this long without answering, then close it
};

struct X509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

struct Peer {
  std::shared_ptr<X509> cert;  // the verified client certificate
  std::string cnpj;            // from otherName 2.16.76.1.3.3 or the CN suffix "NAME:CNPJ"
  std::string subject;
  int connection = 0;  // 1 for the first TLS connection the server accepted, and so on
};

// The CNPJ that an ICP-Brasil-like e-CNPJ certificate carries (empty when none).
std::string CertificateCnpj(X509* cert);

using RequestHandler = std::function<HttpResponse(const HttpRequest&, const Peer&)>;

class TlsServer {
 public:
  struct Options {
    int port = 0;  // 0: any free port
    std::string caFile, certFile, keyFile;
    int maxConnections = 64;       // served at once; more are closed at once
    int requestTimeoutMs = 10000;  // TLS handshake, and each request's headers and body
    std::size_t maxBody = 8 * 1024 * 1024;  // whatever the framing
  };
  TlsServer() = default;
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  bool Start(const Options& options, RequestHandler handler, std::string* error);
  int Port() const { return port_; }
  void Stop();

 private:
  struct Connection {
    int fd = -1;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void AcceptLoop();
  void Serve(int fd);
  void JoinFinished();  // under connMutex_

  Options options_;
  SSL_CTX* ctx_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  RequestHandler handler_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> handshakes_{0};
  std::thread acceptThread_;
  std::mutex connMutex_;
  std::vector<Connection> conns_;
};

}  // namespace authority
