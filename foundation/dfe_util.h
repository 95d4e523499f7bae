#pragma once
// Document utilities shared by the signers and the web-service template: the
// empty XML-DSig template, the Id of the element to sign, the signed test.
#include <string>
#include <string_view>

#include "foundation/ssl_dgst.h"

namespace foundation {

// One-line enveloped Signature element with empty DigestValue,
// SignatureValue and (when IncluirX509) X509Certificate, for the signer to
// fill. URI is the Id of the signed element without "#" (empty: URI="").
// AtributosSignature is written right after the namespace declaration.
std::string GerarSignatureTemplate(std::string_view URI, bool IncluirX509 = true,
                                   std::string_view AtributosSignature = "",
                                   TSSLDgst Digest = dgstSHA1);

// The double-quoted value after the first NomeAtributo + "=" ("Id" when
// empty); empty when absent. Raises EVstDFeException when the quotes are missing.
std::string ExtrairURI(std::string_view XML, std::string_view NomeAtributo = "");

// True when the XML holds an element whose name begins with "signature" (any case).
bool PossuiAssinaturaXML(std::string_view XML);

}  // namespace foundation
