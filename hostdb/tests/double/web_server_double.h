#pragma once
// A stand-in for the host's web server on 127.0.0.1: it decodes the form of
// each post, runs the statement on the Firebird database it names and
// answers with a data packet (compressed when asked), or its error page.
// Every request is recorded. It also serves as a plain HTTP proxy: a request
// with an absolute address is answered as if it had been forwarded.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostdb::test {

struct RecordedRequest {
  std::string method;
  std::string target;  // as in the request line
  std::string path;    // the path part of the target
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::map<std::string, std::string> form;     // decoded (UTF-8)
};

// The form body decoded: "+" a blank, "%XX" a Windows-1252 byte.
std::map<std::string, std::string> DecodeForm(const std::string& body);

class WebServerDouble {
public:
  WebServerDouble();
  ~WebServerDouble();
  WebServerDouble(const WebServerDouble&) = delete;
  WebServerDouble& operator=(const WebServerDouble&) = delete;

  std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
  int Port() const { return port_; }

  // Login answers: "true" for this user and password, else "false".
  std::string LoginUser = "SYSDBA";
  std::string LoginPassword = "masterkey";
  // When set, answers every request with this status and body instead.
  void SetFixedAnswer(int status, std::string body);
  void ClearFixedAnswer();

  std::vector<RecordedRequest> Requests() const;
  RecordedRequest LastRequest() const;

  // The page the host's web server shows for a failed statement.
  static std::string ErrorPage(const std::string& message);

private:
  void Serve();
  void Handle(int fd);
  std::pair<int, std::string> Answer(const RecordedRequest& request);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  bool fixed_ = false;
  int fixedStatus_ = 200;
  std::string fixedBody_;
};

}  // namespace hostdb::test
