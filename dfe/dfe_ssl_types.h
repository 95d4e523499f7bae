#pragma once
// Settings of the certificate, signing and posting façade (TDFeSSL) and of its
// back-ends. Names and order are the system's own: the configuration stores
// and forwards them by ordinal.
#include <cstdint>
#include <string_view>

#include "foundation/ssl_dgst.h"

namespace dfe {

// Default cap of an answer body: far above the largest real answer (a
// distribution lot of fifty compressed documents is a few hundred kilobytes).
inline constexpr int64_t kTamanhoMaximoRespostaPadrao = 16 * 1024 * 1024;

enum TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom };
enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
// The digest kind is the fiscal layer's (the signature template chooses its
// identifiers by it). Only dgstSHA/dgstSHA1 (both SHA-1), dgstSHA256 and
// dgstSHA512 are accepted by the certificate back-ends: the template knows no
// other algorithm.
using foundation::TSSLDgst;
using enum foundation::TSSLDgst;
enum TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
// TLS protocol choice of the transports.
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_SSHv2 };
// Form of the result of CalcHash.
enum TFormatoHash { fhHexa, fhBase64, fhBinario };

// The value names, as messages quote them ("dgstSHA256", "LT_SSHv2"); "" out of range.
std::string_view GetEnumName(TSSLLib v);
std::string_view GetEnumName(TSSLCryptLib v);
std::string_view GetEnumName(TSSLHttpLib v);
std::string_view GetEnumName(TSSLXmlSignLib v);
std::string_view GetEnumName(TSSLDgst v);
std::string_view GetEnumName(TSSLStoreLocation v);
std::string_view GetEnumName(TSSLType v);
std::string_view GetEnumName(TFormatoHash v);

}  // namespace dfe
