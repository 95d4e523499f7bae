#pragma once
// Small helpers of the certificate and signing layer: the reversible
// password scramble, XML declaration tests and secret buffers that are wiped
// when released.
#include <string>
#include <string_view>

namespace dfe {

// Each byte of `texto` XOR the key's bytes, cycling, except that a byte equal
// to its key byte stays as it is (the result holds no zero byte; the INI form's
// older values were written so). Applying it twice with the same key restores
// a text without zero bytes. An empty key leaves the text unchanged.
std::string XorScramble(std::string_view texto, std::string_view chave);
// The key a password is scrambled with in memory: the time of day when it is
// set, "hhnnsszzz".
std::string ChaveHoraDoDia();

// Two upper-case hexadecimal digits per byte.
std::string ParaHexa(std::string_view bytes);
// Whether the XML declaration within the first 50 characters declares UTF-8.
bool XmlEhUTF8(std::string_view xml);
// The XML declaration "<?xml ... ?>" that starts the text (after blanks), or "".
std::string ObtemDeclaracaoXML(std::string_view xml);
// The text without the declaration that starts it.
std::string RemoverDeclaracaoXML(std::string_view xml);

// Overwrites the bytes (OPENSSL_cleanse) and empties the text.
void LimparSegredo(std::string& s);

// A text holding a secret (password, PIN) that is wiped when it goes away.
class TTextoSecreto {
public:
  TTextoSecreto() = default;
  ~TTextoSecreto() { LimparSegredo(texto_); }
  TTextoSecreto(const TTextoSecreto&) = delete;
  TTextoSecreto& operator=(const TTextoSecreto&) = delete;
  TTextoSecreto(TTextoSecreto&& o) noexcept : texto_(o.texto_) { LimparSegredo(o.texto_); }
  TTextoSecreto& operator=(TTextoSecreto&&) = delete;

  std::string& Texto() { return texto_; }
  const std::string& Texto() const { return texto_; }
  const char* c_str() const { return texto_.c_str(); }
  bool empty() const { return texto_.empty(); }

private:
  std::string texto_;
};

}  // namespace dfe
