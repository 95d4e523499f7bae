#pragma once
// The XML-signature back-ends of the MSXML kinds: TDFeSSLXmlSignMsXml
// (SSLXmlSignLib = xsMsXml) and TDFeSSLXmlSignMsXmlCapicom (xsMsXmlCapicom).
//
// MSXML is a layer of ours over libxml2 and the OpenSSL core: the document is
// read by the safe parser of xml_lib, nodes are chosen by XPath with the
// prefixes that SelectionNamespaces declares, and the signature object signs
// the Signature element it is given as that element says (its references,
// transforms and algorithms), with the canonical form of xml_lib. Unlike the
// libxml2 signer, an existing signature at the default node is signed again in
// place, and the template is put before the end tag of docElement.
//
// The two signers differ only in where the key comes from: the plain one
// signs with the private key of the owner's certificate back-end, the CAPICOM
// one with the key of the CAPICOM certificate (TDFeCapicom) and writes the
// certificates of its memory store.
//
// Line breaks are removed from the input before it is signed, since the
// result carries none. COM needs no initialisation here.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/dfe_ssl_classes.h"

namespace dfe {

// The signing key as the MSXML signature object receives it.
struct TChaveAssinaturaMsXml {
  // Signs the bytes with the digest; false on failure.
  std::function<bool(std::string_view Dados, TSSLDgst Digest, std::string& Assinatura)> Assinar;
  // Base64 DER certificates written into KeyInfo (the signature object's store).
  std::vector<std::string> Certificados;
};

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass {
public:
  explicit TDFeSSLXmlSignMsXml(TDFeSSL* ADFeSSL);

  const char* ClassName() const override { return "TDFeSSLXmlSignMsXml"; }

  // Signs the Signature element that SignatureNode selects (".//ds:Signature"
  // by default), inserting the template first when the XML has no signature
  // or SignatureNode is not the default. Raises EVstDFeException.
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& SignatureNode,
                      const std::string& SelectionNamespaces, const std::string& IdSignature,
                      const std::string& AtributoId) override;

  // Validates against the schema file, added under the owner's NameSpaceURI;
  // false with the reason of the first error. Raises nothing of its own.
  bool Validar(const std::string& ConteudoXML, const std::string& ArquivoSchema,
               std::string& MensagemErro) override;

  // Checks the references and the signature value of the selected Signature
  // element against the certificate it carries. This proves integrity only:
  // the certificate is not checked against any trust anchor. Reports through
  // the result and the message; the owner's certificate is not touched.
  bool ValidarAssinatura(const std::string& ConteudoXML, std::string& MensagemErro,
                         const std::string& infElement = "", const std::string& SignatureNode = "",
                         const std::string& SelectionNamespaces = "") override;

protected:
  // What the two signers do differently.
  struct TModoAssinatura {
    std::string ErroNoAssinatura;  // raised when SignatureNode selects no Signature element
    // Creates the key once the signature node is known; raises its own text.
    std::function<TChaveAssinaturaMsXml()> CriarChave;
    bool CertificadoDoRegistro;  // AjustarAssinatura gets the record's certificate (else "")
  };

  // The common steps: defaults, template, loading, selection, key, signing and
  // tidying. The caller has ensured the certificate.
  std::string AssinarDocumento(const std::string& ConteudoXML, const std::string& docElement,
                               const std::string& SignatureNode,
                               const std::string& SelectionNamespaces,
                               const std::string& IdSignature, const std::string& AtributoId,
                               const TModoAssinatura& Modo);
};

class TDFeSSLXmlSignMsXmlCapicom : public TDFeSSLXmlSignMsXml {
public:
  explicit TDFeSSLXmlSignMsXmlCapicom(TDFeSSL* ADFeSSL);

  const char* ClassName() const override { return "TDFeSSLXmlSignMsXmlCapicom"; }

  // As the MSXML signer, with the key of the CAPICOM certificate; the owner's
  // certificate back-end must be a TDFeCapicom.
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& SignatureNode,
                      const std::string& SelectionNamespaces, const std::string& IdSignature,
                      const std::string& AtributoId) override;
};

}  // namespace dfe
