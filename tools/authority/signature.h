// Verification of the enveloped XML signatures of the national layouts with libxmlsec1.
#pragma once

#include <libxml/tree.h>
#include <openssl/x509.h>

#include <string>

namespace authority {

// Initialises libxmlsec1 once per process (before any thread serves requests).
bool InitXmlSec(std::string* error);
void ShutdownXmlSec();

struct SignatureResult {
  // 0 valid; 298 not the layouts' form; 290 the KeyInfo certificate unreadable, 291 expired or
  // not yet valid, 292 without CNPJ, 293 not chained to a trusted root; 297 does not verify
  int cStat = 0;
  std::string digestValue;  // DigestValue of the signature's reference, as written
  std::string signerCnpj;   // CNPJ of the certificate that signed (when it verified)
  std::string signerDer;    // that certificate, DER (when it verified)
  std::string detail;       // what went wrong, for the request log
};

// Verifies the Signature that follows the signed element (infNFe, infEvento, infInut, infMDFe)
// under the same parent, with the certificate its KeyInfo carries, which must chain to one of
// the trusted roots. The element's document must have its Id attributes registered (RegisterIds).
SignatureResult VerifyEnvelopedSignature(xmlNode* signedElement, X509_STORE* trusted);

// True when signatureBase64 is the RSA-SHA1 signature of text by the key of the DER certificate.
bool VerifyRsaSha1(const std::string& text, const std::string& signatureBase64, const std::string& certificateDer);

}  // namespace authority
