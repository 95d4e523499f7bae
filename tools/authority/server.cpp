/*
 * Serves HTTP over TLS on the loopback address, requires a client certificate, and passes each
 * request with its peer's identity to one handler. Start prepares the TLS context and the socket
 * and launches the accept thread, which gives each admitted connection a thread running Serve.
 * There Conn buffers the decrypted bytes, from which request lines, headers and bodies are cut in
 * turn. The handler runs on these threads, so several calls may overlap. A finished thread only
 * raises a flag; JoinFinished or Stop joins it and closes its descriptor. Stop ends the accept
 * thread first and frees the TLS context last.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstring>

#include "util.h"

namespace authority {

namespace {
// Bounds a single unfinished line and also the sum of one request's header lines.
constexpr std::size_t kMaxHeader = 64 * 1024;

using SteadyClock = std::chrono::steady_clock;

std::string OpenSslError() {
  // Takes the oldest error off the calling thread's queue, so a second call would report a
  // different one.
  unsigned long e = ERR_get_error();
  if (!e) return "unknown TLS error";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

std::string Asn1Text(const ASN1_STRING* s) {
  if (!s) return {};
  // Copied by length, because an ASN.1 string may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                     static_cast<std::size_t>(ASN1_STRING_length(s)));
}

const char* Reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Sets the socket's receive and send time-outs to what is left until the deadline.
bool ArmTimeouts(int fd, SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  // Zero must not reach the socket, where a zero time-out means waiting for ever. What is left is
  // at least 1 ms; 1500 ms becomes 1 s and 500000 microseconds.
  if (left <= 0) return false;
  timeval tv{static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return true;
}

// A chunk size line: hexadecimal digits, optionally followed by ";" and extensions.
bool ParseChunkSize(const std::string& line, std::size_t& size) {
  // Without a semicolon, end is npos and the whole line is kept. "1A;x=y" leaves "1A", which gives
  // 1 * 16 + 10 = 26.
  std::size_t end = line.find(';');
  std::string digits = Trim(line.substr(0, end));
  if (digits.empty() || digits.size() > 15) return false;  // 15 hex digits never wrap
  size = 0;
  for (char ch : digits) {
    int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (v < 0) return false;
    size = size * 16 + static_cast<std::size_t>(v);
  }
  return true;
}

bool ParseLength(const std::string& text, std::size_t& length) {
  std::string t = Trim(text);
  length = 0;
  // A missing Content-Length reads as empty and means no body. The 15-digit limit below keeps
  // stoull from overflowing and throwing.
  if (t.empty()) return true;
  if (t.size() > 15 || !IsDigits(t)) return false;
  length = static_cast<std::size_t>(std::stoull(t));
  return true;
}

class Conn {
 public:
  Conn(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
  // Nothing is read past the deadline.
  void SetDeadline(SteadyClock::time_point deadline) { deadline_ = deadline; }
  // Reads more bytes into the buffer; false on end, error or the deadline.
  bool Fill() {
    // Rearmed before each read with only the time that remains, so a slow sender does not gain a
    // fresh time-out with every piece.
    if (!ArmTimeouts(fd_, deadline_)) return false;
    char tmp[16384];
    int n = SSL_read(ssl_, tmp, sizeof tmp);
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<std::size_t>(n));
    return true;
  }
  bool ReadLine(std::string& line, std::size_t max) {
    while (true) {
      // The buffer is searched first, since one read may bring several lines; what follows the
      // line break stays for the next call. The limit applies only while no complete line is
      // there.
      std::size_t p = buf_.find("\r\n");
      if (p != std::string::npos) {
        line = buf_.substr(0, p);
        buf_.erase(0, p + 2);
        return true;
      }
      if (buf_.size() > max || !Fill()) return false;
    }
  }
  bool ReadExact(std::string& out, std::size_t n) {
    while (buf_.size() < n)
      if (!Fill()) return false;
    // Appends to out instead of replacing it, which lets Serve collect a chunked body piece by
    // piece.
    out.append(buf_, 0, n);
    buf_.erase(0, n);
    return true;
  }
  bool Write(const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
      int n = SSL_write(ssl_, data.data() + off, static_cast<int>(data.size() - off));
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool HasBuffered() const { return !buf_.empty(); }

 private:
  SSL* ssl_;
  int fd_;
  std::string buf_;
  SteadyClock::time_point deadline_ = SteadyClock::time_point::max();
};

bool WriteStatus(Conn& conn, int status) {
  // The connection closes after such an answer: once a body is refused, the start of the next
  // request can no longer be found.
  return conn.Write("HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  std::string want = ToLower(name);
  // Names match regardless of case, the first occurrence wins, and an absent header looks the same
  // as an empty one.
  for (auto& [k, v] : headers)
    if (ToLower(k) == want) return v;
  return {};
}

std::string CertificateCnpj(X509* cert) {
  if (!cert) return {};
  std::string found;
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (names) {
    // The alternative name is tried before the common name. The value under this identifier may
    // come in several string types, and only its digits are kept.
    ASN1_OBJECT* want = OBJ_txt2obj("2.16.76.1.3.3", 1);
    for (int i = 0; i < sk_GENERAL_NAME_num(names) && found.empty(); ++i) {
      GENERAL_NAME* gn = sk_GENERAL_NAME_value(names, i);
      if (gn->type != GEN_OTHERNAME || OBJ_cmp(gn->d.otherName->type_id, want) != 0) continue;
      ASN1_TYPE* v = gn->d.otherName->value;
      if (!v) continue;
      switch (v->type) {
        case V_ASN1_OCTET_STRING:
        case V_ASN1_UTF8STRING:
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_IA5STRING:
        case V_ASN1_VISIBLESTRING:
          found = Digits(Asn1Text(v->value.asn1_string));
          break;
        default:
          break;
      }
      // Anything but 14 digits is dropped, which lets the loop go on to the next name and finally
      // to the common name.
      if (found.size() != 14) found.clear();
    }
    ASN1_OBJECT_free(want);
    GENERAL_NAMES_free(names);
  }
  if (!found.empty()) return found;
  X509_NAME* subject = X509_get_subject_name(cert);
  int idx = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (idx >= 0) {
    std::string cn = Asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, idx)));
    // The last colon is used, so a colon within the name does no harm: "A:B:12345678000195" yields
    // the 14 digits.
    std::size_t colon = cn.rfind(':');
    if (colon != std::string::npos) {
      std::string tail = Trim(cn.substr(colon + 1));
      if (tail.size() == 14 && IsDigits(tail)) return tail;
    }
  }
  return {};
}

TlsServer::~TlsServer() { Stop(); }

bool TlsServer::Start(const Options& options, RequestHandler handler, std::string* error) {
  // Releases whatever has been set up so far and resets the members, so the destructor's Stop does
  // not free or close them again.
  auto fail = [&](const std::string& msg) {
    if (error) *error = msg;
    if (ctx_) SSL_CTX_free(ctx_), ctx_ = nullptr;
    if (listenFd_ >= 0) close(listenFd_), listenFd_ = -1;
    return false;
  };
  handler_ = std::move(handler);
  options_ = options;
  if (options_.maxConnections < 1) options_.maxConnections = 1;
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_) return fail("SSL_CTX_new: " + OpenSslError());
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(ctx_, options.certFile.c_str()) != 1)
    return fail("server certificate " + options.certFile + ": " + OpenSslError());
  if (SSL_CTX_use_PrivateKey_file(ctx_, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    return fail("server key " + options.keyFile + ": " + OpenSslError());
  if (SSL_CTX_check_private_key(ctx_) != 1) return fail("server key does not match its certificate");
  if (SSL_CTX_load_verify_locations(ctx_, options.caFile.c_str(), nullptr) != 1)
    return fail("client CA " + options.caFile + ": " + OpenSslError());
  // This list only tells clients which issuers are accepted; verification uses the locations
  // loaded above. The context takes ownership of the list, so it is not freed here.
  STACK_OF(X509_NAME)* caNames = SSL_load_client_CA_file(options.caFile.c_str());
  if (caNames) SSL_CTX_set_client_CA_list(ctx_, caNames);
  // The second flag is what turns away a client without a certificate; with SSL_VERIFY_PEER alone
  // it would be let in.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  // No session is kept for resumption, so each new connection goes through the full handshake.
  SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_options(ctx_, SSL_OP_NO_TICKET);

  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  // Lets the port be bound again soon after a restart, while old connections are still in
  // TIME_WAIT.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(options.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return fail("bind 127.0.0.1:" + std::to_string(options.port) + ": " + std::strerror(errno));
  if (listen(listenFd_, 64) != 0) return fail(std::string("listen: ") + std::strerror(errno));
  socklen_t len = sizeof addr;
  // With port 0 the system picks the port, so the real one is read back from the socket.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because the thread uses the socket, the context and the options at once.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TlsServer::Stop() {
  // Only the first call does the work, so the destructor may follow an explicit Stop.
  if (stopping_.exchange(true)) return;
  if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
  // The descriptor is closed only after the join; closed earlier, its number could be reused while
  // the accept loop still polls it.
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) close(listenFd_), listenFd_ = -1;
  std::vector<Connection> conns;
  {
    std::lock_guard<std::mutex> lock(connMutex_);
    // The shutdown wakes threads blocked on their sockets. The accept thread is gone by now, so no
    // connection can be added after the swap.
    for (auto& c : conns_) shutdown(c.fd, SHUT_RDWR);
    conns.swap(conns_);
  }
  // Every connection thread ends here: none outlives the server.
  for (auto& c : conns) {
    if (c.thread.joinable()) c.thread.join();
    close(c.fd);
  }
  if (ctx_) SSL_CTX_free(ctx_), ctx_ = nullptr;
}

void TlsServer::JoinFinished() {
  // The caller must hold connMutex_. The flag is the last thing a thread sets, so the join hardly
  // waits.
  for (auto it = conns_.begin(); it != conns_.end();) {
    if (it->done->load()) {
      it->thread.join();
      close(it->fd);
      it = conns_.erase(it);
    } else {
      ++it;
    }
  }
}

void TlsServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 200 ms limit lets the loop notice stopping_ and collect finished threads even when
    // nobody connects.
    int rc = poll(&p, 1, 200);
    {
      std::lock_guard<std::mutex> lock(connMutex_);
      JoinFinished();
    }
    if (rc <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) break;
      continue;
    }
    std::lock_guard<std::mutex> lock(connMutex_);
    if (static_cast<int>(conns_.size()) >= options_.maxConnections) {
      close(fd);  // more than the server serves at once
      continue;
    }
    Connection c;
    c.fd = fd;
    // The flag is shared because the Connection record is moved into the vector and may move again
    // as it grows or shrinks, while the thread still needs the flag.
    c.done = std::make_shared<std::atomic<bool>>(false);
    c.thread = std::thread([this, fd, done = c.done] {
      Serve(fd);
      // The descriptor is closed by whoever joins: Stop may still shut it down.
      done->store(true);
    });
    conns_.push_back(std::move(c));
  }
}

void TlsServer::Serve(int fd) {
  const auto timeout = std::chrono::milliseconds(options_.requestTimeoutMs);
  // Covers the handshake, which runs before Conn and its deadline exist.
  ArmTimeouts(fd, SteadyClock::now() + timeout);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  SSL* ssl = SSL_new(ctx_);
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) != 1) {
    SSL_free(ssl);
    return;
  }
  Peer peer;
  // Numbers the completed handshakes; all requests on one connection carry the same number.
  peer.connection = ++handshakes_;
  if (X509* cert = SSL_get1_peer_certificate(ssl)) {
    // The call above returned a reference of its own, which the peer now holds and releases
    // through X509_free.
    peer.cert.reset(cert, X509_free);
    peer.cnpj = CertificateCnpj(cert);
    char* s = X509_NAME_oneline(X509_get_subject_name(cert), nullptr, 0);
    if (s) peer.subject = s, OPENSSL_free(s);
  }
  Conn conn(ssl, fd);
  bool keepAlive = true;
  bool reset = false;
  while (keepAlive && !stopping_) {
    // The headers and the body of one request arrive within the time-out, however slowly they trickle.
    conn.SetDeadline(SteadyClock::now() + timeout);
    HttpRequest req;
    std::string line;
    if (!conn.ReadLine(line, kMaxHeader)) break;
    // Blank lines before a request are skipped, and the deadline starts afresh.
    if (line.empty()) continue;
    auto parts = SplitWords(line);
    if (parts.size() != 3) break;
    req.method = parts[0];
    req.target = parts[1];
    req.version = parts[2];
    std::size_t headerBytes = 0;
    bool bad = false;
    while (true) {
      if (!conn.ReadLine(line, kMaxHeader)) {
        bad = true;
        break;
      }
      if (line.empty()) break;
      headerBytes += line.size();
      if (headerBytes > kMaxHeader) {
        bad = true;
        break;
      }
      std::size_t c = line.find(':');
      if (c == std::string::npos) continue;
      req.headers.emplace_back(Trim(line.substr(0, c)), Trim(line.substr(c + 1)));
    }
    if (bad) break;
    std::string connection = ToLower(req.Header("Connection"));
    // HTTP/1.1 stays open unless told to close; any other version closes unless it asks for
    // keep-alive.
    keepAlive = req.version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
    // The client may hold its body back until this go-ahead, so it has to be sent before the body
    // is read.
    if (ToLower(req.Header("Expect")) == "100-continue" && !conn.Write("HTTP/1.1 100 Continue\r\n\r\n")) break;
    int refused = 0;  // 400 malformed framing, 413 body over the limit
    if (ToLower(req.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
      while (true) {
        std::size_t size = 0;
        if (!conn.ReadLine(line, 1024)) {
          bad = true;
          break;
        }
        if (!ParseChunkSize(line, size)) {
          refused = 400;
          break;
        }
        if (size == 0) {
          // Trailer lines are read up to the blank line; left in the buffer, they would be taken
          // for the next request.
          while (conn.ReadLine(line, kMaxHeader) && !line.empty()) {
          }
          break;
        }
        // Subtracting avoids an overflow that adding could cause, and the body never exceeds the
        // limit, so the result does not wrap. With a limit of 1000 and 900 bytes read, a chunk of
        // 101 is refused.
        if (size > options_.maxBody - req.body.size()) {
          refused = 413;
          break;
        }
        // Each chunk's data ends with its own line break, so the line read after it must be empty.
        if (!conn.ReadExact(req.body, size) || !conn.ReadLine(line, 16)) {
          bad = true;
          break;
        }
        if (!line.empty()) {
          refused = 400;
          break;
        }
      }
    } else {
      std::size_t length = 0;
      if (!ParseLength(req.Header("Content-Length"), length)) refused = 400;
      else if (length > options_.maxBody) refused = 413;
      else if (!conn.ReadExact(req.body, length)) bad = true;
    }
    // A refused request gets a status; a connection that ended or ran out of time is dropped
    // without one.
    if (refused) {
      WriteStatus(conn, refused);
      break;
    }
    if (bad) break;

    HttpResponse resp = handler_(req, peer);
    if (resp.kind == HttpResponse::Kind::Reset) {
      linger lg{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
      // Skips SSL_shutdown, which would send an orderly goodbye first. The reset itself goes out
      // when the joining thread closes the descriptor.
      reset = true;
      break;  // closing with a zero linger sends a reset
    }
    if (resp.kind == HttpResponse::Kind::Hang) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(resp.hangMs);
      // Waits in slices of at most 100 ms so that Stop is noticed. The peek leaves data unread,
      // and no response is ever written.
      while (!stopping_ && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (poll(&p, 1, 100) > 0) {
          char tmp[1];
          if (recv(fd, tmp, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) break;  // the client gave up
        }
      }
      break;
    }
    if (resp.kind == HttpResponse::Kind::Close) break;
    std::string head = "HTTP/1.1 " + std::to_string(resp.status) + " " + Reason(resp.status) + "\r\n";
    if (!resp.contentType.empty()) head += "Content-Type: " + resp.contentType + "\r\n";
    head += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    if (resp.kind == HttpResponse::Kind::Cut) {
      // The header announces the full length but only half the body follows, 500 of 1000 bytes, so
      // the client sees a truncated response.
      conn.Write(head + resp.body.substr(0, resp.body.size() / 2));
      break;
    }
    if (!conn.Write(head + resp.body)) break;
  }
  if (!reset) SSL_shutdown(ssl);
  SSL_free(ssl);
}

}  // namespace authority
