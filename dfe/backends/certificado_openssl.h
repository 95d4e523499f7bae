#pragma once
// The OpenSSL certificate core that both certificate back-ends (TDFeOpenSSL
// and the CryptoAPI layer TDFeWinCrypt) are built on: PKCS#12 loading (the
// current AES form and the legacy RC2/3DES form), the certificate's fields,
// digests and RSA signatures.
#include <openssl/types.h>
#include <openssl/x509.h>

#include <string>
#include <string_view>

#include "dfe/dfe_ssl_classes.h"
#include "dfe/dfe_ssl_types.h"
#include "rtl/datetime.h"

namespace dfe {

// Loads OpenSSL's "default" and "legacy" providers once per process (the
// legacy one reads PKCS#12 files exported by Windows; it may be absent).
void GarantirProvedoresOpenSSL();

// The OpenSSL digest of a kind; null for the kinds the layout does not
// allow (MD2, MD4, MD5, RIPEMD-160). dgstSHA is SHA-1.
const EVP_MD* DigestOpenSSL(TSSLDgst Digest);
// The OpenSSL name of an allowed kind ("sha1", "sha256", "sha512"), or "".
std::string_view NomeDigestOpenSSL(TSSLDgst Digest);

// The last OpenSSL error code of this thread (0 when none), and the queue emptied.
unsigned long UltimoErroOpenSSL();
// The texts of this thread's OpenSSL errors, oldest first, joined by "; " ("" when
// none), and the queue emptied.
std::string TextosErrosOpenSSL();

enum class TResultadoPKCS12 {
  Ok,
  DadosInvalidos,   // not PKCS#12 data, or damaged
  SenhaErrada,      // the integrity check fails with the password given
  FalhaImportacao,  // passes the check but cannot be read (damaged, or an algorithm not available)
  SemCertificado,   // read, but holds no certificate
};

class TCertificadoOpenSSL {
public:
  TCertificadoOpenSSL() = default;
  ~TCertificadoOpenSSL() { Liberar(); }
  TCertificadoOpenSSL(const TCertificadoOpenSSL&) = delete;
  TCertificadoOpenSSL& operator=(const TCertificadoOpenSSL&) = delete;
  TCertificadoOpenSSL(TCertificadoOpenSSL&& o) noexcept;
  TCertificadoOpenSSL& operator=(TCertificadoOpenSSL&& o) noexcept;

  // Replaces what is held by the certificate and key of the PKCS#12 data.
  TResultadoPKCS12 CarregarPKCS12(std::string_view Dados, const char* Senha);
  // Replaces what is held by a DER certificate (no key); false when invalid.
  bool CarregarDER(std::string_view DER);
  // The same from its Base64 text; false when the text or the certificate is invalid.
  bool CarregarDERBase64(const std::string& DERBase64);
  void Liberar();
  // The OpenSSL error code of the last failed load (0 when none).
  unsigned long CodigoErro() const { return erro_; }

  bool TemCertificado() const { return cert_ != nullptr; }
  X509* Certificado() const { return cert_; }
  EVP_PKEY* Chave() const { return chave_; }
  STACK_OF(X509)* Cadeia() const { return cadeia_; }

  // ---- fields (certificate required) ----
  std::string NumeroSerie() const;    // serial bytes, upper-case hex pairs
  std::string HashSHA1() const;       // thumbprint, upper-case hex pairs
  std::string TextoTitular() const;   // subject, "C=BR, O=..., CN=..."
  std::string TextoEmissor() const;   // issuer, same form
  rtl::TDateTime ValidoAteLocal() const;  // notAfter, converted from UTC to local time
  std::string DERBase64() const;
  // CNPJ (first 14 characters) from the otherName 2.16.76.1.3.3 of the
  // subject alternative name, else CPF (11 characters from the ninth) from
  // 2.16.76.1.3.1; "" when neither is there.
  std::string CNPJDaExtensao() const;
  // Fills the record from NumeroSerie on, in the record's order (the caller
  // has cleared it and set TipoCertificado).
  void PreencherDados(TDadosCertificado& Dados) const;
  // Whether the private key is held outside the built-in software providers.
  bool ChaveEmHardware() const;

  // ---- crypto; false on an OpenSSL failure ----
  static bool CalcularDigest(std::string_view Dados, const EVP_MD* md, std::string& Saida);
  bool Assinar(std::string_view Dados, const EVP_MD* md, std::string& Saida) const;  // key required
  // 1 valid, 0 invalid, -1 failure.
  int Verificar(std::string_view Dados, const EVP_MD* md, std::string_view Assinatura) const;
  // PKCS#12 (AES) of the key, the certificate and the chain; "" on failure.
  std::string ExportarPKCS12(const char* Senha) const;

private:
  X509* cert_ = nullptr;
  EVP_PKEY* chave_ = nullptr;
  STACK_OF(X509)* cadeia_ = nullptr;
  unsigned long erro_ = 0;
};

}  // namespace dfe
