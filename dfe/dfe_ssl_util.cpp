/*
 * Stateless text helpers for certificates and signing: scrambling a password, printing bytes as
 * hexadecimal, recognising and cutting an XML declaration, and wiping secrets.
 */
#include "dfe/dfe_ssl_util.h"

#include <openssl/crypto.h>

#include "rtl/datetime.h"
#include "rtl/text.h"

namespace dfe {

std::string ParaHexa(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(bytes.size() * 2);
  // As unsigned char, bytes from 0x80 up stay positive, so c >> 4 remains within the 16 digits;
  // 0xAF gives "AF".
  for (unsigned char c : bytes) {
    r.push_back(kHex[c >> 4]);
    r.push_back(kHex[c & 0x0F]);
  }
  return r;
}

std::string XorScramble(std::string_view texto, std::string_view chave) {
  std::string r(texto);
  if (chave.empty()) return r;
  for (size_t i = 0; i < r.size(); ++i) {
    const char k = chave[i % chave.size()];
    // With key "1" (0x31), "a" (0x61) becomes "P" (0x50), and a second pass turns it back.
    if (r[i] != k) r[i] = static_cast<char>(r[i] ^ k);
  }
  return r;
}

std::string ChaveHoraDoDia() { return rtl::FormatDateTime("hhnnsszzz", rtl::Now()); }

bool XmlEhUTF8(std::string_view xml) {
  const std::string inicio = rtl::LowerCase(xml.substr(0, 50));
  if (inicio.find("<?xml") == std::string::npos) return false;
  return inicio.find("encoding=\"utf-8\"") != std::string::npos ||
         inicio.find("encoding='utf-8'") != std::string::npos;
}

std::string ObtemDeclaracaoXML(std::string_view xml) {
  const std::string_view s = rtl::TrimLeftView(xml);
  if (s.substr(0, 5) != "<?xml") return {};
  const size_t e = s.find("?>");
  if (e == std::string_view::npos) return {};
  return std::string(s.substr(0, e + 2));
}

std::string RemoverDeclaracaoXML(std::string_view xml) {
  const std::string decl = ObtemDeclaracaoXML(xml);
  if (decl.empty()) return std::string(xml);
  // Only blanks can precede decl, so this finds the declaration itself; those blanks stay in the
  // result.
  const size_t p = xml.find(decl);
  return std::string(xml.substr(0, p)) + std::string(xml.substr(p + decl.size()));
}

void LimparSegredo(std::string& s) {
  // Must precede clear(), which sets the size to zero.
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

}  // namespace dfe
