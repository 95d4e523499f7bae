/*
 * Plays the web server for client tests: a small HTTP server on a loopback port that records each
 * request and answers logins and SQL from a real Firebird database. One thread accepts connections
 * and handles them one after another, while the test reads the recorded requests and sets answers
 * from its own thread; mutex_ guards what the two share. A request is parsed, its form decoded and
 * recorded, and then Answer chooses the reply, in which a fixed answer goes before everything
 * else.
 */
#include "web_server_double.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <stdexcept>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace hostdb::test {

// Splits at & and = before decoding, so an encoded %26 stays inside its value: a=1%2B1&b=x+y gives
// a "1+1" and b "x y". A part without = becomes a name with an empty value, and a repeated name
// keeps its last value.
std::map<std::string, std::string> DecodeForm(const std::string& body) {
  std::map<std::string, std::string> form;
  for (const std::string& part : rtl::Split(body, '&')) {
    if (part.empty()) continue;
    size_t eq = part.find('=');
    std::string name = part.substr(0, eq);
    std::string raw = eq == std::string::npos ? "" : part.substr(eq + 1), value;
    for (size_t i = 0; i < raw.size(); ++i) {
      // A percent sign with fewer than two characters after it is kept as it stands.
      if (raw[i] == '+') value += ' ';
      else if (raw[i] == '%' && i + 2 < raw.size()) {
        value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else value += raw[i];
    }
    // The bytes arrive as Windows-1252, so %C7 is one byte that becomes the two-byte UTF-8 form of
    // Ç.
    form[name] = rtl::Win1252ToUtf8(value);
  }
  return form;
}

WebServerDouble::WebServerDouble() {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 16) != 0)
    throw std::runtime_error("web server double: bind");
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, when the socket listens and port_ is known.
  thread_ = std::thread([this] { Serve(); });
}

WebServerDouble::~WebServerDouble() {
  // An idle Serve loop sees the flag within its 50 ms poll. The socket is closed after the join,
  // so the thread never polls a closed descriptor.
  stop_ = true;
  thread_.join();
  close(listenFd_);
}

std::string WebServerDouble::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void WebServerDouble::SetFixedAnswer(int status, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  fixed_ = true;
  fixedStatus_ = status;
  fixedBody_ = std::move(body);
}

void WebServerDouble::ClearFixedAnswer() {
  std::lock_guard<std::mutex> lock(mutex_);
  fixed_ = false;
}

std::vector<RecordedRequest> WebServerDouble::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, which stays valid while further requests arrive.
  return requests_;
}

RecordedRequest WebServerDouble::LastRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.empty() ? RecordedRequest{} : requests_.back();
}

std::string WebServerDouble::ErrorPage(const std::string& message) {
  return "<HTML><HEAD><TITLE>Zendro.Net</TITLE></HEAD><BODY>\r\n"
         "<p align=center><strong><font face=Arial color=#990000 size=6>" + message +
         "</font></strong></p>\r\n</BODY></HTML>";
}

void WebServerDouble::Serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    Handle(fd);
    close(fd);
  }
}

void WebServerDouble::Handle(int fd) {
  std::string data;
  char buffer[8192];
  size_t headerEnd;
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    data.append(buffer, static_cast<size_t>(n));
  }
  RecordedRequest r;
  // Splitting at the line feed leaves a carriage return on each line, which Trim removes.
  std::vector<std::string> lines = rtl::Split(data.substr(0, headerEnd), '\n');
  std::vector<std::string> first = rtl::Split(rtl::Trim(lines[0]), ' ');
  if (first.size() >= 2) {
    r.method = first[0];
    r.target = first[1];
  }
  r.path = r.target;
  if (size_t scheme = r.path.find("://"); scheme != std::string::npos) {
    size_t slash = r.path.find('/', scheme + 3);
    r.path = slash == std::string::npos ? "/" : r.path.substr(slash);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t colon = lines[i].find(':');
    if (colon == std::string::npos) continue;
    // Names are stored in lower case, so lookups such as content-length work however the client
    // spells them.
    r.headers[rtl::LowerCase(rtl::Trim(lines[i].substr(0, colon)))] = rtl::Trim(lines[i].substr(colon + 1));
  }
  size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
  // The reads that found the header end may have brought part of the body along; the loop fetches
  // just the rest.
  r.body = data.substr(headerEnd + 4);
  while (r.body.size() < length) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    r.body.append(buffer, static_cast<size_t>(n));
  }
  r.form = DecodeForm(r.body);
  {
    // Recorded before the answer is sent, so a test that has its reply finds the request in the
    // list.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(r);
  }
  auto [status, body] = Answer(r);
  std::string response = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                         "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body;
  size_t sent = 0;
  while (sent < response.size()) {
    // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
}

std::pair<int, std::string> WebServerDouble::Answer(const RecordedRequest& r) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fixed_) return {fixedStatus_, fixedBody_};
  }
  auto field = [&](const char* name) {
    auto it = r.form.find(name);
    return it == r.form.end() ? std::string() : it->second;
  };
  if (rtl::EndsText("/login", r.path))
    return {200, field("u") == LoginUser && field("p") == LoginPassword ? "true" : "false"};
  if (!rtl::EndsText("/sql", r.path)) return {404, "not found"};
  try {
    TQuorIBDatabase db;
    // The settings file may have web server mode switched on for the client under test; this side
    // must ignore it and attach directly.
    db.UseRegProps = false;
    db.DatabaseName = field("db");
    db.Params.Add("user_name=" + field("u"));
    db.Params.Add("password=" + field("p"));
    TQuorIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    TQuorIBQuery q;
    q.Database = &db;
    q.Transaction = &tr;
    q.SetSQLText(field("q"));
    std::string statement = rtl::LowerCase(rtl::Trim(field("q")));
    if (!rtl::StartsStr("select ", statement)) {
      // A writing statement needs its own transaction and the Commit, or the change would be lost
      // with these local components.
      tr.SetActive(true);
      q.ExecSQL();
      tr.Commit();
      return {200, "OK"};
    }
    q.Open();
    std::string packet = q.XMLData();
    if (field("z") != "true") return {200, packet};
    // compressBound gives the largest possible size; compress then sets size to the real one and
    // the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(packet.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(packet.data()),
             static_cast<uLong>(packet.size()));
    packed.resize(size);
    return {200, packed};
  } catch (const std::exception& e) {
    // A database error still travels with status 200, so the client has to recognise it by the
    // page and not by the status.
    return {200, rtl::Utf8ToWin1252(ErrorPage(e.what()))};
  }
}

}  // namespace hostdb::test
