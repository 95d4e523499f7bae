#pragma once
// A signature block with fixed values, and the text its writer makes of
// them, for tests that pin a signed message's text without signing it.
#include <string>

#include "foundation/signature_block.h"

namespace vst_test {

inline void AssinaturaFixa(foundation::TSignatureBlock& s, const std::string& Id) {
  s.URI = Id;
  s.DigestValue = "Zm9vYmFyZm9vYmFyZm9vYmFyMTI=";
  s.SignatureValue = "c2lnbmF0dXJl";
  s.X509Certificate = "Y2VydGlmaWNhZG8=";
}

inline std::string TextoAssinaturaFixa(const std::string& Id) {
  return R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo>)"
         R"(<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>)"
         R"(<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/><Reference URI="#)" +
         Id +
         R"("><Transforms><Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>)"
         R"(<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>)"
         R"(<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><DigestValue>)"
         R"(Zm9vYmFyZm9vYmFyZm9vYmFyMTI=</DigestValue></Reference></SignedInfo><SignatureValue>c2lnbmF0dXJl)"
         R"(</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydGlmaWNhZG8=</X509Certificate>)"
         R"(</X509Data></KeyInfo></Signature>)";
}

}  // namespace vst_test
