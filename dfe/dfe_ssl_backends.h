#pragma once
// Registry of the back-ends that TDFeSSL creates by kind.
//
// The back-ends built into the library register themselves in
// RegistrarBackEndsDoSistema (dfe/backends/ssl_backends.cpp), which the
// registry runs once before its first use: a new back-end adds its line there.
// A registration replaces the factory of that kind and returns the previous
// one, so a test can install a double and put the original back.
// A kind with no factory is refused by the TDFeSSL setter.
#include <functional>
#include <memory>

#include "dfe/dfe_ssl_classes.h"
#include "dfe/dfe_ssl_types.h"

namespace dfe {

using TFabricaSSLCrypt = std::function<std::unique_ptr<TDFeSSLCryptClass>(TDFeSSL*)>;
using TFabricaSSLHttp = std::function<std::unique_ptr<TDFeSSLHttpClass>(TDFeSSL*)>;
using TFabricaSSLXmlSign = std::function<std::unique_ptr<TDFeSSLXmlSignClass>(TDFeSSL*)>;

TFabricaSSLCrypt RegistrarSSLCrypt(TSSLCryptLib kind, TFabricaSSLCrypt fabrica);
TFabricaSSLHttp RegistrarSSLHttp(TSSLHttpLib kind, TFabricaSSLHttp fabrica);
TFabricaSSLXmlSign RegistrarSSLXmlSign(TSSLXmlSignLib kind, TFabricaSSLXmlSign fabrica);

// The factory of a kind; empty when none is registered.
TFabricaSSLCrypt FabricaSSLCrypt(TSSLCryptLib kind);
TFabricaSSLHttp FabricaSSLHttp(TSSLHttpLib kind);
TFabricaSSLXmlSign FabricaSSLXmlSign(TSSLXmlSignLib kind);

// Defined in dfe/backends/ssl_backends.cpp.
void RegistrarBackEndsDoSistema();

}  // namespace dfe
