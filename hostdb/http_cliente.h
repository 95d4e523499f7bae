#pragma once
// The HTTP client of the web-server road: form posts over libcurl.
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/exception.h"

namespace hostdb {

// A failed post: no connection, a time-out, or an HTTP error status.
class EHttpError : public rtl::Exception {
public:
  EHttpError(std::string message, int statusCode = 0, std::string body = {})
      : rtl::Exception(std::move(message)), status_(statusCode), body_(std::move(body)) {}
  const char* ClassName() const noexcept override { return "EHttpError"; }
  int StatusCode() const { return status_; }
  const std::string& Body() const { return body_; }  // the answer of an HTTP error status

private:
  int status_;
  std::string body_;
};

// The form body: each "name=value" line followed by "&"; in the value, a
// blank becomes "+", ASCII letters and digits stay, every other byte of its
// Windows-1252 form becomes "%" and two upper-case hexadecimal digits.
std::string CodificarFormulario(const std::vector<std::string>& linhas);

struct TProxyHttp {
  std::string Host;
  int32_t Port = 0;
  std::string User;  // empty: no proxy authentication
  std::string Password;
};

class THttpCliente {
public:
  // Clears the proxy (server empty, port 0, no authentication).
  void LimparProxy() { proxy_ = {}; }
  void SetProxy(const TProxyHttp& proxy) { proxy_ = proxy; }
  const TProxyHttp& Proxy() const { return proxy_; }
  // Inactivity limit of a request in milliseconds; 0 waits without limit.
  int32_t ReadTimeout = 0;
  // Limits of the connection and of the whole request, in milliseconds: a
  // server that never answers gives an error instead of holding the caller.
  int32_t ConnectTimeout = 10000;
  int32_t Timeout = 120000;

  // Posts the lines as an application/x-www-form-urlencoded body and returns
  // the answer's bytes. Raises EHttpError on failure or an HTTP error status.
  std::string PostarFormulario(const std::string& url, const std::vector<std::string>& linhas);

private:
  TProxyHttp proxy_;
};

}  // namespace hostdb
