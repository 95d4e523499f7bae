#pragma once
// Base classes of the three back-ends of TDFeSSL (certificate and crypto,
// HTTP transport, XML signature), the certificate record that every
// certificate back-end fills in the same order, and its list.
//
// A back-end is created by its TDFeSSL with itself as owner and never
// outlives it. An operation a back-end does not offer raises
// foundation::EVstDFeException with the operation's name in double quotes,
// " não suportado em: " and the run-time class name (ClassName()).
#include <openssl/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dfe/dfe_ssl_types.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace dfe {

class TDFeSSL;

enum TTipoCertificado : uint8_t {
  tcSemTipo = 0,  // not determined
  tcArquivo = 1,  // A1: private key held in software
  tcCartao = 2,   // A3: private key on a smart card or token
};

// The certificate record. Setting TextoTitular derives NomeTitular and
// CNPJTitular; setting TextoEmissor derives NomeEmissor (each only when the
// value changes). The other fields are plain.
class TDadosCertificado {
public:
  TDadosCertificado() { Clear(); }
  void Clear();

  std::string HashSHA1;          // SHA-1 thumbprint, upper-case hex pairs
  std::string NomeEmissor;       // certifying authority's name, from the issuer text
  std::string CNPJTitular;       // CNPJ (14) or CPF (11) digits of the holder; "" when not found
  rtl::TDateTime ValidoAte = 0;  // end of validity, local time
  const std::string& TextoEmissor() const { return textoEmissor_; }
  void SetTextoEmissor(std::string_view v);
  std::string NumeroSerie;  // serial, upper-case hex pairs, most significant first
  std::string NomeTitular;  // holder's name, from the subject text
  const std::string& TextoTitular() const { return textoTitular_; }
  void SetTextoTitular(std::string_view v);
  TTipoCertificado TipoCertificado = tcSemTipo;
  std::string CertificadoDER;  // DER in base64

private:
  std::string textoEmissor_;
  std::string textoTitular_;
};

class TListaCertificados : public rtl::TCollectionOf<TDadosCertificado> {
public:
  TDadosCertificado& Novo() { return New(); }
};

// ---------------------------------------------------------------------------
// Certificate and crypto back-end.
class TDFeSSLCryptClass {
public:
  explicit TDFeSSLCryptClass(TDFeSSL* ADFeSSL);
  virtual ~TDFeSSLCryptClass();
  TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
  TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

  virtual const char* ClassName() const { return "TDFeSSLCryptClass"; }

  // The native certificate handle: the loaded X.509 certificate (owned by
  // the back-end, valid until it unloads); null in the base.
  virtual X509* ContextoCertificado();
  // The private key of the loaded certificate (owned by the back-end, valid
  // until it unloads); null in the base and when the certificate has none.
  // Transports hand it to TLS from memory.
  virtual EVP_PKEY* ChavePrivada();
  // PKCS#12 bytes of the certificate; the base returns the owner's DadosPFX.
  virtual std::string DadosPFXCertificado();
  // Empties the record and the list.
  virtual void Clear();
  // Raw digest of Dados, or with ComAssinatura the RSA signature of that
  // digest with the certificate's private key (big-endian).
  virtual std::string CalcHash(std::string_view Dados, TSSLDgst Digest, bool ComAssinatura);
  // Whether the digest of Dados occurs inside Hash, or with EhAssinatura
  // whether Hash is a valid signature of Dados by the certificate's key.
  virtual bool ValidarHash(std::string_view Dados, TSSLDgst Digest, std::string_view Hash,
                           bool EhAssinatura);
  virtual void CarregarCertificado();     // base: sets CertificadoCarregado
  virtual void DescarregarCertificado();  // base: Clear, then clears CertificadoCarregado
  virtual std::string SelecionarCertificado();
  virtual void LerCertificadosStore();
  virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

  void GarantirCertificado();       // loads when not loaded
  void GarantirDadosCertificado();  // loads when the record has no serial number
  rtl::TDateTime ValidadeCertificado();
  std::string CNPJCertificado();

  TDadosCertificado& DadosCertificado() { return FpDadosCertificado; }
  TListaCertificados& ListaCertificados() { return FpListaCertificados; }
  bool CertificadoCarregado() const { return FpCertificadoCarregado; }
  TDFeSSL* DFeSSL() const { return FpDFeSSL; }

protected:
  [[noreturn]] void RaiseNaoSuportado(std::string_view operacao) const;

  TDadosCertificado FpDadosCertificado;
  TListaCertificados FpListaCertificados;
  TDFeSSL* FpDFeSSL;
  bool FpCertificadoCarregado = false;
};

// ---------------------------------------------------------------------------
// HTTP transport. Abortar and Cancelar may be called from another thread
// while Enviar runs on the same object (the send worker of TDFeSSL): they
// must be safe to call then and must not destroy anything the running send
// uses.
class TDFeSSLHttpClass {
public:
  explicit TDFeSSLHttpClass(TDFeSSL* ADFeSSL);
  virtual ~TDFeSSLHttpClass();
  TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
  TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

  virtual const char* ClassName() const { return "TDFeSSLHttpClass"; }
  // A new transport of this object's own class with the given owner (the
  // send worker makes its own this way). Every transport overrides it.
  virtual std::unique_ptr<TDFeSSLHttpClass> CriarNovaInstancia(TDFeSSL* ADFeSSL) const;

  virtual int32_t HTTPResultCode() const;     // base: 0
  virtual int32_t InternalErrorCode() const;  // base: 0
  virtual void ConfigurarHTTP(const std::string& URL, const std::string& SoapAction,
                              const std::string& MimeType);
  virtual std::string Enviar(const std::string& ConteudoXML, const std::string& URL,
                             const std::string& SoapAction, const std::string& MimeType);
  virtual void Abortar();  // base: nothing
  // Cuts a send in progress short as Abortar does and stays in force for the
  // rest of this object's life: every later send fails the way an aborted one
  // does, without sending anything. Base: marks the object cancelled, then
  // Abortar.
  virtual void Cancelar();
  bool Cancelado() const { return FpCancelado; }

  TDFeSSL* DFeSSL() const { return FpDFeSSL; }

protected:
  [[noreturn]] void RaiseNaoImplementado(std::string_view metodo) const;

  TDFeSSL* FpDFeSSL;
  std::atomic<bool> FpCancelado{false};
};

// ---------------------------------------------------------------------------
// XML-signature back-end.
class TDFeSSLXmlSignClass {
public:
  explicit TDFeSSLXmlSignClass(TDFeSSL* ADFeSSL);
  virtual ~TDFeSSLXmlSignClass();
  TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
  TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

  virtual const char* ClassName() const { return "TDFeSSLXmlSignClass"; }

  virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& SignatureNode,
                              const std::string& SelectionNamespaces,
                              const std::string& IdSignature, const std::string& AtributoId);
  virtual bool Validar(const std::string& ConteudoXML, const std::string& ArquivoSchema,
                       std::string& MensagemErro);
  virtual bool ValidarAssinatura(const std::string& ConteudoXML, std::string& MensagemErro,
                                 const std::string& infElement = "",
                                 const std::string& SignatureNode = "",
                                 const std::string& SelectionNamespaces = "");

  TDFeSSL* DFeSSL() const { return FpDFeSSL; }

protected:
  // The XML up to the last "</docElement>", the empty signature template and
  // that end tag; anything after the end tag is dropped.
  std::string InserirTemplateAssinatura(const std::string& ConteudoXML, bool IncluirX509,
                                        const std::string& docElement,
                                        const std::string& IdSignature = "",
                                        const std::string& AtributoId = "");
  // Tidies a signed XML: no line breaks, one certificate element, no blanks
  // between SignatureValue and the end of KeyInfo.
  static std::string AjustarAssinatura(const std::string& ConteudoXML,
                                       const std::string& CertificadoBase64);
  // The digest kind of the SignatureMethod written in the XML.
  static TSSLDgst DigestDaAssinatura(const std::string& ConteudoXML);

  [[noreturn]] void RaiseNaoSuportado(std::string_view operacao) const;

  TDFeSSL* FpDFeSSL;
};

}  // namespace dfe
