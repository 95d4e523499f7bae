#pragma once
// TDFeSSLXmlSignLibXml2: the XML-signature back-end on libxml2
// (SSLXmlSignLib = xsLibXml2). It writes the enveloped XML-DSig signature of
// every document and event (inclusive Canonical XML 1.0, RSA with the digest
// of TDFeSSL::SSLDgst, SHA-1 unless set, the certificate in KeyInfo),
// validates documents against their XSD schema and checks signatures.
//
// The XML work is done here; digests and RSA go through the owner's
// CalcHash and ValidarHash (the certificate back-end). Each step (parse,
// canonicalise, digest, sign, verify) reports its own error.
//
// Input is parsed with no network access, no DTD and no entity expansion;
// a document with a DOCTYPE is refused. Parsed schemas are kept per file for
// the life of the process.
#include <string>

#include "dfe/dfe_ssl_classes.h"

namespace dfe {

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
  explicit TDFeSSLXmlSignLibXml2(TDFeSSL* ADFeSSL);

  const char* ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }

  // Signs the element whose Id (AtributoId, "Id" when empty) is the first
  // one in the text, or docElement when there is none, and appends the
  // Signature as the last child of the root element, replacing any earlier
  // one. Line breaks are removed from the input before the digest is
  // computed; the result has none. Raises EVstDFeException on any failure.
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& SignatureNode,
                      const std::string& SelectionNamespaces, const std::string& IdSignature,
                      const std::string& AtributoId) override;

  // Validates against the schema file; false with the message (the library's
  // last error as "code - text") when invalid. Raises nothing of its own.
  bool Validar(const std::string& ConteudoXML, const std::string& ArquivoSchema,
               std::string& MensagemErro) override;

  // Checks that the signed element and SignedInfo were not altered after
  // signing, against the certificate carried in the signature itself. This
  // proves integrity only: the certificate is not checked against any trust
  // anchor, so a true answer says nothing about who signed. Raises only when
  // the signature element cannot be located; other failures come back as
  // false with the message. Unloads the owner's certificate.
  bool ValidarAssinatura(const std::string& ConteudoXML, std::string& MensagemErro,
                         const std::string& infElement = "", const std::string& SignatureNode = "",
                         const std::string& SelectionNamespaces = "") override;

protected:
  // Sets the signature element's name to "Signature" and its namespace to
  // the XML-DSig namespace (each only when different).
  virtual void ForcarNoAssinatura(std::string& SignatureNode, std::string& SelectionNamespaces);
};

}  // namespace dfe
