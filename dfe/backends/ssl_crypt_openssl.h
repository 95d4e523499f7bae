#pragma once
// TDFeOpenSSL: the certificate back-end on OpenSSL (SSLCryptLib = cryOpenSSL).
// Loads the certificate from PKCS#12 data or a PKCS#12 file (never from a
// store), fills the certificate record and computes digests and RSA
// signatures.
#include "dfe/backends/certificado_openssl.h"
#include "dfe/dfe_ssl_classes.h"

namespace dfe {

class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
  explicit TDFeOpenSSL(TDFeSSL* ADFeSSL);
  ~TDFeOpenSSL() override;

  const char* ClassName() const override { return "TDFeOpenSSL"; }

  X509* ContextoCertificado() override;  // loads the certificate when needed
  EVP_PKEY* ChavePrivada() override;
  std::string CalcHash(std::string_view Dados, TSSLDgst Digest, bool ComAssinatura) override;
  bool ValidarHash(std::string_view Dados, TSSLDgst Digest, std::string_view Hash,
                   bool EhAssinatura) override;
  void CarregarCertificado() override;
  void DescarregarCertificado() override;
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

private:
  const EVP_MD* Digest(TSSLDgst Digest) const;

  TCertificadoOpenSSL FCertificado;
};

}  // namespace dfe
