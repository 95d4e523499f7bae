#pragma once
// TDFeSSL: the one object through which a document component reaches
// certificates, XML signatures, schema validation, digests and the network.
// The work is done by three exchangeable back-ends (dfe_ssl_classes.h), each
// chosen by one setting; the back-ends are created through the registry of
// dfe_ssl_backends.h.
//
// Every send of every TDFeSSL of the process is serialised by one
// process-wide lock, held for the whole transport call.
#include <openssl/types.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/dfe_ssl_classes.h"
#include "dfe/dfe_ssl_types.h"
#include "rtl/datetime.h"

namespace dfe {

// Hook that may replace signing: when it changes ConteudoXML, that text is
// the signed result and the signature back-end is not called.
using TDFeSSLAntesDeAssinar = std::function<void(
    std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
    const std::string& SignatureNode, const std::string& SelectionNamespaces,
    const std::string& IdSignature)>;

class TDFeSendThread;

class TDFeSSL {
public:
  TDFeSSL();
  virtual ~TDFeSSL();
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  virtual const char* ClassName() const { return "TDFeSSL"; }

  // Resets every setting to its default (the three back-end kinds to none)
  // and replaces the back-ends with the abstract bases.
  void Clear();

  // ---- back-ends; each setter replaces the back-end object ----
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib v);

  TSSLType SSLType = LT_all;  // TLS protocol of the transports
  TSSLDgst SSLDgst = dgstSHA1;  // digest of XML signatures
  TSSLStoreLocation StoreLocation = slCurrentUser;
  std::string StoreName = "My";

  // ---- certificate; a change unloads a loaded certificate ----
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& v);  // also clears DadosPFX
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const std::string& v);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  // Stored without blanks, upper-cased and trimmed; also clears DadosPFX.
  void SetNumeroSerie(const std::string& v);
  // The password (or smart-card PIN) is held scrambled; Senha() returns a
  // clear copy, which the caller should not keep.
  // Raises SegredoIlegivel() while it is set.
  std::string Senha() const;
  void SetSenha(const std::string& v);
  // Why a secret of the component's configuration (the certificate's or the
  // proxy's password) could not be read where it is stored. While it is set,
  // loading the certificate, signing and sending raise EVstDFeException with
  // it, before anything is done; "" clears it. Setting it unloads the certificate.
  const std::string& SegredoIlegivel() const { return FSegredoIlegivel; }
  void SetSegredoIlegivel(std::string v);

  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  int32_t TimeOut = 5000;         // milliseconds; bounds the whole send
  bool TimeOutPorThread = false;  // enforce TimeOut with a worker thread
  // Largest answer body taken, in bytes; a longer answer fails the send.
  int64_t TamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;
  // PEM bundle of the roots the authorities' servers chain to (the
  // ICP-Brasil roots), trusted besides the system's store. Empty: the
  // process-wide bundle (SetArquivoCAsHTTPS), else the system's store alone.
  std::string ArquivoCAs;
  std::string NameSpaceURI;
  bool UseCertificateHTTP = true;  // present the certificate as TLS client certificate
  TDFeSSLAntesDeAssinar AntesDeAssinar;

  // ---- operations ----
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& SignatureNode = "",
                      const std::string& SelectionNamespaces = "",
                      const std::string& IdSignature = "", const std::string& AtributoId = "");
  // Posts ConteudoXML to URL; returns the answer body. An empty MimeType is
  // "application/soap+xml; charset=utf-8". Only https addresses are accepted.
  std::string Enviar(std::string& ConteudoXML, const std::string& URL,
                     const std::string& SoapAction, std::string MimeType = "");
  bool Validar(const std::string& ConteudoXML, const std::string& ArquivoSchema,
               std::string& MensagemErro);
  // The stream is read from position 0 to its end; nullptr raises "Stream inválido".
  std::string CalcHash(std::istream* Stream, TSSLDgst Digest, TFormatoHash Formato = fhBase64,
                       bool ComAssinatura = false);
  std::string CalcHash(std::string_view Texto, TSSLDgst Digest, TFormatoHash Formato = fhBase64,
                       bool ComAssinatura = false);
  // Hash holds raw bytes: the digest, or with EhAssinatura the signature.
  bool ValidarHash(std::istream* Stream, TSSLDgst Digest, std::string_view Hash,
                   bool EhAssinatura = false);
  bool ValidarHash(std::string_view Texto, TSSLDgst Digest, std::string_view Hash,
                   bool EhAssinatura = false);

  void GarantirCertificado();
  void DescarregarCertificado();
  virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
  // Raises when the document's CNPJ is not of the certificate holder's company.
  void ConferirCNPJCertificado(std::string_view CNPJDocumento);

  // ---- read-only ----
  rtl::TDateTime ValidadeCertificado();
  std::string CNPJCertificado();
  bool CertificadoCarregado() const;
  X509* ContextoCertificado();            // loads the certificate when needed
  EVP_PKEY* ChavePrivadaCertificado();   // loads the certificate when needed; null when none
  TDadosCertificado& DadosCertificado();
  int32_t HTTPResultCode() const;     // of the last send
  int32_t InternalErrorCode() const;  // of the last send

  TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
  TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
  TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }

private:
  void DescarregarSeCarregado();
  std::string EnviarPorThread(const std::string& ConteudoXML, const std::string& URL,
                              const std::string& SoapAction, const std::string& MimeType);
  void AguardarThreads();

  TSSLCryptLib FSSLCryptLib = cryNone;
  TSSLHttpLib FSSLHttpLib = httpNone;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
  std::string FArquivoPFX;
  std::string FDadosPFX;
  std::string FNumeroSerie;
  std::string FSenha;  // scrambled with FK
  std::string FK;      // scramble key: time of day "hhnnsszzz"
  std::string FSegredoIlegivel;

  std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
  std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
  std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;

  // Codes of the last send made by a worker (the worker's own transport).
  bool FUltimoEnvioPorThread = false;
  int32_t FHTTPResultCodeThread = 0;
  int32_t FInternalErrorCodeThread = 0;
  // Workers stopped by the caller that may still be finishing; joined on
  // destruction so none outlives this object.
  std::vector<std::shared_ptr<TDFeSendThread>> FThreads;
};

}  // namespace dfe
