/*
 * Keeps one certificate, with its key when there is one, and computes digests and signatures with
 * it. CarregarCertificado brings file contents and in-memory data to the same place, the façade's
 * DadosPFX, and imports from there with the façade's password. Signing and verifying load on
 * demand, while a plain digest needs no certificate. Each load starts by unloading, so a failure
 * leaves nothing from the earlier certificate in FCertificado.
 */
#include "dfe/backends/ssl_crypt_openssl.h"

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/exception.h"
#include "rtl/files.h"

namespace dfe {

using foundation::EVstDFeException;

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL* ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) { Clear(); }

TDFeOpenSSL::~TDFeOpenSSL() { FCertificado.Liberar(); }

X509* TDFeOpenSSL::ContextoCertificado() {
  GarantirCertificado();
  return FCertificado.Certificado();
}

// Does not load anything, unlike ContextoCertificado: the result is null while no key is in hand.
EVP_PKEY* TDFeOpenSSL::ChavePrivada() { return FCertificado.Chave(); }

const EVP_MD* TDFeOpenSSL::Digest(TSSLDgst Digest) const {
  const std::string_view nome = NomeDigestOpenSSL(Digest);
  // Only the digests the signature layout names are offered.
  if (nome.empty())
    throw EVstDFeException("Digest " + std::string(GetEnumName(Digest)) + " não suportado em " +
                           ClassName());
  const EVP_MD* md = DigestOpenSSL(Digest);
  if (!md) throw EVstDFeException("Erro ao carregar Digest: " + std::string(nome));
  return md;
}

std::string TDFeOpenSSL::CalcHash(std::string_view Dados, TSSLDgst Digest, bool ComAssinatura) {
  const EVP_MD* md = this->Digest(Digest);
  // The test is for the key, not the certificate. After CarregarCertificadoPublico, which may
  // leave a certificate without a key, a signature request therefore loads the configured PKCS#12
  // and replaces the public certificate.
  if (ComAssinatura && !FCertificado.Chave()) CarregarCertificado();

  std::string r;
  if (ComAssinatura) {
    if (!FCertificado.Chave())
      throw EVstDFeException("Chave privada do Certificado não encontrada");
    if (!FCertificado.Assinar(Dados, md, r))
      throw EVstDFeException("Erro ao assinar com a chave privada do Certificado");
  } else if (!FCertificado.CalcularDigest(Dados, md, r)) {
    throw EVstDFeException("Erro ao calcular Digest: " + std::string(NomeDigestOpenSSL(Digest)));
  }
  return r;
}

bool TDFeOpenSSL::ValidarHash(std::string_view Dados, TSSLDgst Digest, std::string_view Hash,
                              bool EhAssinatura) {
  const EVP_MD* md = this->Digest(Digest);
  if (EhAssinatura) {
    // A certificate already in hand is used as it is, so a signature can be checked against one
    // given by CarregarCertificadoPublico. Any result of Verificar other than 1 counts as not
    // valid.
    if (!FCertificado.TemCertificado()) CarregarCertificado();
    return FCertificado.Verificar(Dados, md, Hash) == 1;
  }
  std::string calculado;
  if (!FCertificado.CalcularDigest(Dados, md, calculado))
    throw EVstDFeException("Erro ao calcular Digest: " + std::string(NomeDigestOpenSSL(Digest)));
  return Hash.find(calculado) != std::string_view::npos;
}

void TDFeOpenSSL::CarregarCertificado() {
  DescarregarCertificado();
  TDFeSSL& ssl = *FpDFeSSL;
  if (ssl.ArquivoPFX().empty() && ssl.DadosPFX().empty()) {
    if (ssl.NumeroSerie().empty())
      throw EVstDFeException(
          "Certificado não informado.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\"");
    throw EVstDFeException(
        "TDFeOpenSSL não suporta carga de Certificado pelo número de série.\r\n"
        "Utilize \"ArquivoPFX\" ou \"DadosPFX\"");
  }

  // An existing file takes precedence over DadosPFX; a configured file that does not exist falls
  // back to DadosPFX when that is filled.
  const bool lerArquivo = !ssl.ArquivoPFX().empty() && rtl::FileExists(ssl.ArquivoPFX());
  if (!lerArquivo && ssl.DadosPFX().empty())
    throw EVstDFeException("Arquivo: " + ssl.ArquivoPFX() +
                           " não encontrado, e DadosPFX não informado");
  if (lerArquivo) {
    std::string dados;
    try {
      dados = rtl::ReadFileBytes(ssl.ArquivoPFX());
    } catch (const rtl::Exception&) {
      throw EVstDFeException("Arquivo: " + ssl.ArquivoPFX() +
                             " não encontrado, e DadosPFX não informado");
    }
    // The import below reads DadosPFX in both cases, so the file contents are handed to the façade
    // first.
    ssl.SetDadosPFX(dados);
    LimparSegredo(dados);
  }
  if (ssl.DadosPFX().empty()) throw EVstDFeException("Erro ao Carregar Certificado");

  TResultadoPKCS12 r;
  {
    std::string senha = ssl.Senha();
    r = FCertificado.CarregarPKCS12(ssl.DadosPFX(), senha.c_str());
    LimparSegredo(senha);
  }
  // Damaged data and a wrong password get different texts. A container without a certificate is
  // reported with the password text.
  switch (r) {
    case TResultadoPKCS12::Ok:
      break;
    case TResultadoPKCS12::DadosInvalidos:
    case TResultadoPKCS12::FalhaImportacao:
      throw EVstDFeException(
          "Erro ao ler informações do Certificado.\r\nDadosPFX informado não são válidos");
    case TResultadoPKCS12::SenhaErrada:
    case TResultadoPKCS12::SemCertificado:
      throw EVstDFeException(
          "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
  }
  // Cleared first so that no field of the previous certificate survives where the new one has no
  // value.
  FpDadosCertificado.Clear();
  FCertificado.PreencherDados(FpDadosCertificado);
  // The base class is called last, after the steps that can raise on bad input.
  TDFeSSLCryptClass::CarregarCertificado();
}

void TDFeOpenSSL::DescarregarCertificado() {
  FCertificado.Liberar();
  TDFeSSLCryptClass::DescarregarCertificado();
}

// Returns false, with the previous certificate already unloaded, when the text cannot be read as a
// certificate.
bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  DescarregarCertificado();
  if (!FCertificado.CarregarDERBase64(DadosX509Base64)) return false;
  FpDadosCertificado.Clear();
  FCertificado.PreencherDados(FpDadosCertificado);
  return true;
}

}  // namespace dfe
