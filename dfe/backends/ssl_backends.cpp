// The back-ends built into the library, by kind. Each back-end of
// dfe/backends adds its registration here; TDFeSSL creates them through the
// registry of dfe/dfe_ssl_backends.h.
#include "dfe/dfe_ssl_backends.h"

namespace dfe {

void RegistrarBackEndsDoSistema() {
  // Certificate back-ends.
  // (TDFeOpenSSL and TDFeWinCrypt are registered below once they are built.)

  // HTTP transports: httpWinINet, httpWinHttp, httpOpenSSL, httpIndy.

  // XML signers: xsLibXml2.
}

}  // namespace dfe
