/*
 * Turns the settings enums into their value names for messages. Overload resolution picks the
 * table by enum type, and the shared Nome helper indexes it with the ordinal. Each table must
 * therefore follow the order of its enum: a value added or moved in one has to be added or moved
 * in the other. The returned views point to string literals, so they stay valid for the whole run.
 */
#include "dfe/dfe_ssl_types.h"

#include <array>

namespace dfe {

namespace {
// The sign is tested before the cast, as a negative value would become a huge index. With 6 names,
// 5 gives the last one, while 6 and -1 give an empty view.
template <size_t N>
std::string_view Nome(const std::array<std::string_view, N>& nomes, int v) {
  return v >= 0 && static_cast<size_t>(v) < N ? nomes[static_cast<size_t>(v)] : std::string_view();
}
}  // namespace

std::string_view GetEnumName(TSSLLib v) {
  // The size is written out, so a surplus name fails to compile, but a missing one silently leaves
  // an empty view at the end.
  static constexpr std::array<std::string_view, 6> n{"libNone",        "libOpenSSL",  "libCapicom",
                                                     "libCapicomSoap", "libWinCrypt", "libCustom"};
  return Nome(n, v);
}
std::string_view GetEnumName(TSSLCryptLib v) {
  static constexpr std::array<std::string_view, 4> n{"cryNone", "cryOpenSSL", "cryCapicom",
                                                     "cryWinCrypt"};
  return Nome(n, v);
}
std::string_view GetEnumName(TSSLHttpLib v) {
  static constexpr std::array<std::string_view, 5> n{"httpNone", "httpWinINet", "httpWinHttp",
                                                     "httpOpenSSL", "httpIndy"};
  return Nome(n, v);
}
std::string_view GetEnumName(TSSLXmlSignLib v) {
  static constexpr std::array<std::string_view, 5> n{"xsNone", "xsXmlSec", "xsMsXml",
                                                     "xsMsXmlCapicom", "xsLibXml2"};
  return Nome(n, v);
}
std::string_view GetEnumName(TSSLDgst v) {
  // This order has to match foundation::TSSLDgst, which is declared outside the settings header.
  // dgstSHA and dgstSHA1 keep separate names although both mean SHA-1.
  static constexpr std::array<std::string_view, 8> n{"dgstMD2", "dgstMD4",  "dgstMD5",
                                                     "dgstRMD160", "dgstSHA", "dgstSHA1",
                                                     "dgstSHA256", "dgstSHA512"};
  return Nome(n, v);
}
std::string_view GetEnumName(TSSLStoreLocation v) {
  static constexpr std::array<std::string_view, 5> n{"slMemory", "slLocalMachine", "slCurrentUser",
                                                     "slActiveDirectory", "slSmartCard"};
  return Nome(n, v);
}
std::string_view GetEnumName(TSSLType v) {
  static constexpr std::array<std::string_view, 7> n{"LT_all",     "LT_SSLv2",   "LT_SSLv3",
                                                     "LT_TLSv1",   "LT_TLSv1_1", "LT_TLSv1_2",
                                                     "LT_SSHv2"};
  return Nome(n, v);
}
std::string_view GetEnumName(TFormatoHash v) {
  static constexpr std::array<std::string_view, 3> n{"fhHexa", "fhBase64", "fhBinario"};
  return Nome(n, v);
}

}  // namespace dfe
