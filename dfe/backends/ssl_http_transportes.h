#pragma once
// Registers the HTTP transports of the library (httpIndy, httpOpenSSL,
// httpWinINet, httpWinHttp) in the back-end registry of TDFeSSL.
namespace dfe {
void RegistrarTransportesHttp();
}
