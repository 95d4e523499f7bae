// The back-ends built into the library, by kind. Each back-end of
// dfe/backends adds its registration here; TDFeSSL creates them through the
// registry of dfe/dfe_ssl_backends.h.
#include "dfe/backends/ssl_crypt_capi.h"
#include "dfe/backends/ssl_crypt_capicom.h"
#include "dfe/backends/ssl_crypt_openssl.h"
#include "dfe/backends/ssl_http_transportes.h"
#include "dfe/backends/ssl_xmlsign_libxml2.h"
#include "dfe/backends/ssl_xmlsign_msxml.h"
#include "dfe/dfe_ssl_backends.h"

namespace dfe {

void RegistrarBackEndsDoSistema() {
  // Certificate back-ends.
  RegistrarSSLCrypt(cryOpenSSL, [](TDFeSSL* o) { return std::make_unique<TDFeOpenSSL>(o); });
  RegistrarSSLCrypt(cryWinCrypt, [](TDFeSSL* o) { return std::make_unique<TDFeWinCrypt>(o); });
  RegistrarSSLCrypt(cryCapicom, [](TDFeSSL* o) { return std::make_unique<TDFeCapicom>(o); });

  RegistrarTransportesHttp();  // httpWinINet, httpWinHttp, httpOpenSSL, httpIndy

  // XML signers.
  RegistrarSSLXmlSign(xsLibXml2,
                      [](TDFeSSL* o) { return std::make_unique<TDFeSSLXmlSignLibXml2>(o); });
  RegistrarSSLXmlSign(xsMsXml, [](TDFeSSL* o) { return std::make_unique<TDFeSSLXmlSignMsXml>(o); });
  RegistrarSSLXmlSign(xsMsXmlCapicom,
                      [](TDFeSSL* o) { return std::make_unique<TDFeSSLXmlSignMsXmlCapicom>(o); });
}

}  // namespace dfe
