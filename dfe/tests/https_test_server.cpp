#include "https_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <stdexcept>

#include "dfe/backends/certificado_openssl.h"
#include "rtl/strings.h"

namespace dfe::testing {
namespace {

// Checked before each read, so a head may pass this bound by up to one 16 KiB buffer before the
// reading gives up.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;
constexpr int kIoTimeoutSeconds = 5;
// Counts connections over the listener's whole life, not those open at once. Finished threads stay
// in workers_ until Stop, so this also bounds that vector.
constexpr int kMaxConnections = 256;

bool SameTextAscii(std::string_view a, std::string_view b) {
  // The sizes must match first: this form of std::equal reads as many characters from b as a has
  // and would run past a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 127 can be, hence
           // the cast.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A carriage return is dropped at the end only, blanks and tabs at both ends; a text of blanks
// alone gives "".
std::string TrimAscii(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

const char* ReasonFor(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

int ListenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The zeroed address leaves sin_port at 0, which makes bind pick a free port. Test runs in
  // parallel therefore don't compete for a fixed one.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  // The port chosen by bind is known only to the kernel until getsockname reads it back.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

void SetIoTimeouts(int fd) {
  // With these limits a blocking read or write on a silent peer fails after 5 seconds. A worker
  // then returns instead of holding up the join in Stop.
  timeval tv{kIoTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take only part of the data, so the view advances by what was taken. MSG_NOSIGNAL
    // turns a write to a closed peer into an error return instead of SIGPIPE.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteAll(SSL* ssl, std::string_view data) {
  while (!data.empty()) {
    // SSL_write takes an int length, so each call is given at most 1 MiB.
    int n = SSL_write(ssl, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 20)));
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// The handler and the port are set before the thread exists, so AcceptLoop reads both without a
// lock and Port() is valid once Start returns. A failure to listen throws before any thread is
// started.
void LoopbackListener::Start(std::function<void(int fd)> serve) {
  serve_ = std::move(serve);
  listenFd_ = ListenOnLoopback(port_);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void LoopbackListener::Stop(const std::function<void()>& wake) {
  // The exchange lets one caller through; a later call, such as the destructor's after an explicit
  // Stop, returns at once.
  if (stopping_.exchange(true)) return;
  if (wake) wake();
  // Once the accept thread has ended, no worker can be added, so the vector taken below is
  // complete.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  // Joined outside the lock, and before the descriptor is closed.
  for (auto& t : workers) t.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

void LoopbackListener::AcceptLoop() {
  int accepted = 0;
  while (!stopping_) {
    // The 50 ms limit is what lets the loop notice stopping_ when no client connects.
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // The 257th connection and later ones are accepted and closed at once, so the client sees a
    // disconnect instead of waiting in the backlog.
    if (++accepted > kMaxConnections) {
      ::close(fd);
      continue;
    }
    SetIoTimeouts(fd);
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { serve_(fd); });
  }
}

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : Headers)
    if (SameTextAscii(k, name)) return v;
  return {};
}

int RecordedRequest::HeaderCount(std::string_view name) const {
  return static_cast<int>(std::count_if(Headers.begin(), Headers.end(),
                                        [&](const auto& h) { return SameTextAscii(h.first, name); }));
}

// The context is held as a void pointer, so the cast back to its real type has to happen here.
void HttpsTestServer::SslCtxDeleter::operator()(void* p) const {
  SSL_CTX_free(static_cast<SSL_CTX*>(p));
}

HttpsTestServer::HttpsTestServer(Options options) : options_(std::move(options)) {
  // A client that goes away while we write must not kill the test process.
  std::signal(SIGPIPE, SIG_IGN);

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("SSL_CTX_new: " + TextosErrosOpenSSL());
  // Owned from here on, so the throws below release the context although the destructor doesn't
  // run for a half-built object.
  ctx_.reset(ctx);
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  if (options_.MaxTlsVersion) SSL_CTX_set_max_proto_version(ctx, options_.MaxTlsVersion);
  if (SSL_CTX_use_certificate_chain_file(ctx, options_.CertFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, options_.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1)
    throw std::runtime_error("server certificate: " + TextosErrosOpenSSL());
  if (!options_.ClientCAFile.empty()) {
    if (SSL_CTX_load_verify_locations(ctx, options_.ClientCAFile.c_str(), nullptr) != 1)
      throw std::runtime_error("client CA: " + TextosErrosOpenSSL());
    // These names are sent to the client with the certificate request, so it can pick a matching
    // certificate. The context takes ownership of the list.
    if (STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(options_.ClientCAFile.c_str()))
      SSL_CTX_set_client_CA_list(ctx, names);
  }
  // Three cases: a required certificate fails the handshake when missing; with just a CA file, a
  // certificate is requested and checked but may be absent; with neither, none is requested.
  int mode = SSL_VERIFY_NONE;
  if (options_.RequireClientCert) mode = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
  else if (!options_.ClientCAFile.empty()) mode = SSL_VERIFY_PEER;
  SSL_CTX_set_verify(ctx, mode, nullptr);

  listener_.Start([this](int fd) { Serve(fd); });
}

HttpsTestServer::~HttpsTestServer() { Stop(); }

std::string HttpsTestServer::Url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(Port()) + std::string(path);
}

void HttpsTestServer::SetAnswer(TestAnswer answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<RecordedRequest> HttpsTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int HttpsTestServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(requests_.size());
}

int HttpsTestServer::FailedHandshakes() const {
  std::lock_guard lock(mutex_);
  return failedHandshakes_;
}

std::string HttpsTestServer::LastHandshakeError() const {
  std::lock_guard lock(mutex_);
  return lastHandshakeError_;
}

void HttpsTestServer::Stop() {
  listener_.Stop([this] { stopCv_.notify_all(); });
}

bool HttpsTestServer::Wait(int ms) {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so a full wait gives true and a stop gives false. The
  // mutex is released while waiting, so other connections can still record.
  return !stopCv_.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return listener_.Stopping(); });
}

void HttpsTestServer::Serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_.get()));
  SSL_set_fd(ssl, fd);
  auto finish = [&] {
    SSL_free(ssl);
    ::close(fd);
  };
  // OpenSSL's error queue belongs to the thread; emptied here, it can hold only this handshake's
  // errors when the text is collected.
  ERR_clear_error();
  if (SSL_accept(ssl) != 1) {
    std::string err = TextosErrosOpenSSL();
    {
      std::lock_guard lock(mutex_);
      ++failedHandshakes_;
      lastHandshakeError_ = err.empty() ? "handshake failed" : err;
    }
    // Close gracefully: a client on TLS 1.3 may already have sent its request, and closing
    // with unread data would reset the connection before the client reads the alert.
    ::shutdown(fd, SHUT_WR);
    // At most 20 rounds of up to 25 ms, about half a second, and less when the client closes its
    // side.
    for (int i = 0; i < 20; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 25) <= 0) continue;
      char drain[4096];
      if (::recv(fd, drain, sizeof drain, 0) <= 0) break;
    }
    finish();
    return;
  }

  RecordedRequest req;
  // The get1 call returns a counted reference, hence the X509_free. Without a client certificate
  // the subject stays empty.
  if (X509* peer = SSL_get1_peer_certificate(ssl)) {
    char buf[512];
    X509_NAME_oneline(X509_get_subject_name(peer), buf, sizeof buf);
    req.ClientSubject = buf;
    X509_free(peer);
  }

  // Head of the request.
  std::string data;
  size_t headEnd = std::string::npos;
  char buf[16384];
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHeaderBytes) break;
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  if (headEnd == std::string::npos) {
    // A client that refused us after the handshake (TLS 1.3 reports a
    // refused client certificate here) or went away.
    std::string err = TextosErrosOpenSSL();
    std::lock_guard lock(mutex_);
    // A client that left without a TLS error is neither counted as a failed handshake nor recorded
    // as a request.
    if (!err.empty()) {
      ++failedHandshakes_;
      lastHandshakeError_ = err;
    }
    finish();
    return;
  }
  std::string head = data.substr(0, headEnd);
  // One read may bring the head and the start of the body together; those bytes count towards the
  // length below.
  std::string rest = data.substr(headEnd + 4);
  size_t lineEnd = head.find("\r\n");
  req.RequestLine = head.substr(0, lineEnd);
  {
    size_t sp1 = req.RequestLine.find(' ');
    // For "POST /ws HTTP/1.1" the spaces are at 4 and 8, so the target is the 3 characters from 5,
    // "/ws". Without a second space the length wraps to a huge value and substr stops at the end
    // of the line.
    size_t sp2 = req.RequestLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    req.Method = req.RequestLine.substr(0, sp1);
    if (sp1 != std::string::npos) req.Target = req.RequestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  }
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(pos, e - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos)
      req.Headers.emplace_back(TrimAscii(line.substr(0, colon)), TrimAscii(line.substr(colon + 1)));
    pos = e + 2;
  }

  // A client that sends this header may hold back its body until the interim answer arrives, so it
  // must go out before the body is read.
  if (SameTextAscii(req.Header("Expect"), "100-continue"))
    WriteAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n");
  size_t length = 0;
  try {
    // A missing or non-numeric length counts as 0, and a larger one is cut to 16 MiB.
    length = std::min<size_t>(std::stoul(req.Header("Content-Length").empty()
                                             ? std::string("0")
                                             : req.Header("Content-Length")),
                              kMaxBodyBytes);
  } catch (const std::exception&) {
    length = 0;
  }
  // If the client stops early, the loop ends and the shorter body is recorded as it came.
  while (rest.size() < length) {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) break;
    rest.append(buf, static_cast<size_t>(n));
  }
  req.Body = rest.substr(0, length);

  TestAnswer answer;
  {
    // Recorded before the delay, so a test can see the request while its answer is pending. The
    // answer is copied, so a later SetAnswer doesn't change this one.
    std::lock_guard lock(mutex_);
    requests_.push_back(req);
    answer = answer_;
  }
  if (answer.DelayMs > 0 && !Wait(answer.DelayMs)) {
    finish();
    return;
  }

  std::string out = "HTTP/1.1 " + std::to_string(answer.Status) + " " +
                    (answer.Reason.empty() ? ReasonFor(answer.Status) : answer.Reason) + "\r\n";
  if (!answer.ContentType.empty()) out += "Content-Type: " + answer.ContentType + "\r\n";
  // 204 and 304 have no body in HTTP, so neither length nor body is written for them.
  if (answer.Status != 204 && answer.Status != 304 && !answer.SemContentLength)
    out += "Content-Length: " + std::to_string(answer.Body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (answer.Status != 204 && answer.Status != 304) out += answer.Body;
  if (answer.TrickleMs > 0) {
    // The status line and headers are trickled too, with a wait after each byte; a failed write or
    // a stop drops the connection midway.
    for (char ch : out)
      if (!WriteAll(ssl, std::string_view(&ch, 1)) || !Wait(answer.TrickleMs)) {
        finish();
        return;
      }
    SSL_shutdown(ssl);
  } else if (WriteAll(ssl, out)) {
    // Sends the TLS close notice, by which a client can tell a finished body from a cut
    // connection; this matters most when no length was sent.
    SSL_shutdown(ssl);
  }
  finish();
}

// ---------------------------------------------------------------------------

TestConnectProxy::TestConnectProxy(std::string user, std::string password) {
  // Without a user name expectedAuth_ stays empty, which turns the credential check in Serve off.
  if (!user.empty()) expectedAuth_ = "Basic " + rtl::EncodeBase64(user + ":" + password);
  listener_.Start([this](int fd) { Serve(fd); });
}

TestConnectProxy::~TestConnectProxy() { Stop(); }

std::vector<std::string> TestConnectProxy::ConnectLines() const {
  std::lock_guard lock(mutex_);
  return connectLines_;
}

std::vector<std::string> TestConnectProxy::Authorizations() const {
  std::lock_guard lock(mutex_);
  return authorizations_;
}

void TestConnectProxy::Stop() { listener_.Stop(); }

void TestConnectProxy::Serve(int fd) {
  std::string data;
  char buf[16384];
  // Repeats on the same connection so that a client refused with 407 can send its CONNECT again
  // with credentials. Any other outcome leaves the loop.
  for (;;) {
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      if (data.size() > kMaxHeaderBytes) break;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
    }
    if (headEnd == std::string::npos) break;
    const std::string head = data.substr(0, headEnd);
    // What remains may be the next request or the first bytes meant for the tunnel, so it is kept.
    data.erase(0, headEnd + 4);
    const std::string line = head.substr(0, head.find("\r\n"));
    std::string auth;
    size_t pos = head.find("\r\n");
    // pos stands on the line break before a header, so the text starts at pos + 2; after the last
    // header find gives npos and the loop ends. If the header is repeated, the last one counts.
    while (pos != std::string::npos && pos < head.size()) {
      size_t e = head.find("\r\n", pos + 2);
      std::string h = head.substr(pos + 2, (e == std::string::npos ? head.size() : e) - pos - 2);
      size_t colon = h.find(':');
      if (colon != std::string::npos && SameTextAscii(TrimAscii(h.substr(0, colon)), "Proxy-Authorization"))
        auth = TrimAscii(h.substr(colon + 1));
      pos = e;
    }
    {
      std::lock_guard lock(mutex_);
      connectLines_.push_back(line);
      if (!auth.empty()) authorizations_.push_back(auth);
    }
    if (!expectedAuth_.empty() && auth != expectedAuth_) {
      if (!SendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                       "Proxy-Authenticate: Basic realm=\"vst\"\r\nContent-Length: 0\r\n\r\n"))
        break;
      continue;
    }
    // "CONNECT 127.0.0.1:port HTTP/1.1", loopback targets only.
    const std::string prefix = "CONNECT 127.0.0.1:";
    int port = 0;
    if (line.rfind(prefix, 0) == 0) port = std::atoi(line.c_str() + prefix.size());
    if (port <= 0 || port > 65535) {
      SendAll(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
      break;
    }
    int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (up < 0 || ::connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (up >= 0) ::close(up);
      SendAll(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
      break;
    }
    SendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
    // Bytes the client sent right behind its CONNECT were already read with the head and would
    // otherwise be missing from the tunnel.
    if (!data.empty()) SendAll(up, data);
    pollfd p[2] = {{fd, POLLIN, 0}, {up, POLLIN, 0}};
    bool open = true;
    while (open && !listener_.Stopping()) {
      // The short timeout makes the loop look at Stopping() even when both sides are silent.
      if (::poll(p, 2, 50) <= 0) continue;
      for (int i = 0; i < 2 && open; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
        // Index 1 - i is the opposite side. An end of stream or error on either side closes the
        // tunnel in both directions.
        open = n > 0 && SendAll(p[1 - i].fd, std::string_view(buf, static_cast<size_t>(n)));
      }
    }
    ::close(up);
    break;
  }
  ::close(fd);
}

}  // namespace dfe::testing
