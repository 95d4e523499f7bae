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
  int cStat = 0;            // 0 valid; 298 not the layouts' form; 297 does not verify
  std::string digestValue;  // DigestValue of the signature's reference, as written
  std::string detail;       // what went wrong, for the request log
};

// Verifies the Signature that follows the signed element (infNFe, infEvento, infInut, infMDFe)
// under the same parent, with the public key of the given certificate. The element's document
// must have its Id attributes registered (RegisterIds).
SignatureResult VerifyEnvelopedSignature(xmlNode* signedElement, X509* signer);

}  // namespace authority
