#pragma once
// Small helpers of the certificate and signing layer: the reversible
// password scramble, XML declaration tests and secret buffers that are wiped
// when released.
#include <string>
#include <string_view>

namespace dfe {

// Each byte of `texto` XOR the key's bytes, cycling; applying it twice with
// the same key restores the text. An empty key leaves the text unchanged.
std::string XorScramble(std::string_view texto, std::string_view chave);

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
