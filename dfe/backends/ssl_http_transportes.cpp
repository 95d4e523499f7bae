#include "dfe/backends/ssl_http_transportes.h"

#include "dfe/backends/ssl_http_openssl.h"
#include "dfe/backends/ssl_http_soap.h"
#include "dfe/backends/ssl_http_winhttp.h"
#include "dfe/dfe_ssl_backends.h"

namespace dfe {

void RegistrarTransportesHttp() {
  RegistrarSSLHttp(httpIndy, [](TDFeSSL* s) { return std::make_unique<TDFeHttpIndy>(s); });
  RegistrarSSLHttp(httpOpenSSL, [](TDFeSSL* s) { return std::make_unique<TDFeHttpOpenSSL>(s); });
  // TDFeHttpWinHttp picks the WinINet or the WinHTTP style from the owner's setting.
  RegistrarSSLHttp(httpWinINet, [](TDFeSSL* s) { return std::make_unique<TDFeHttpWinHttp>(s); });
  RegistrarSSLHttp(httpWinHttp, [](TDFeSSL* s) { return std::make_unique<TDFeHttpWinHttp>(s); });
}

}  // namespace dfe
