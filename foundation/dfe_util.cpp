/*
 * Works on the XML as plain text, with no parser: it composes the unsigned signature piece by
 * piece in one string, and finds attribute values and signature elements by searching. One digest
 * value steers both the signature and the digest algorithm. The value ExtrairURI returns has no
 * "#", which is the form GerarSignatureTemplate expects.
 */
#include "foundation/dfe_util.h"

#include "foundation/vst_dfe_exception.h"
#include "rtl/text.h"

namespace foundation {

namespace {

constexpr std::string_view kDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

std::string_view MetodoAssinatura(TSSLDgst d) {
  switch (d) {
    case dgstSHA256: return "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
    case dgstSHA512: return "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
    // A digest without a case of its own falls back to SHA-1, here and in MetodoDigest; the two
    // switches must cover the same values, or the signature would name one hash and the reference
    // another.
    default: return "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
  }
}

std::string_view MetodoDigest(TSSLDgst d) {
  switch (d) {
    case dgstSHA256: return "http://www.w3.org/2001/04/xmlenc#sha256";
    case dgstSHA512: return "http://www.w3.org/2001/04/xmlenc#sha512";
    default: return "http://www.w3.org/2000/09/xmldsig#sha1";
  }
}

void Vazio(std::string& s, std::string_view nome, std::string_view algoritmo) {
  s += "<";
  s += nome;
  s += " Algorithm=\"";
  s += algoritmo;
  s += "\" />";
}

}  // namespace

std::string GerarSignatureTemplate(std::string_view URI, bool IncluirX509,
                                   std::string_view AtributosSignature, TSSLDgst Digest) {
  std::string s;
  s.reserve(900);
  s += "<Signature xmlns=\"";
  s += kDSigNamespace;
  s += "\"";
  s += AtributosSignature;
  s += "><SignedInfo>";
  Vazio(s, "CanonicalizationMethod", kC14N);
  Vazio(s, "SignatureMethod", MetodoAssinatura(Digest));
  s += "<Reference URI=\"";
  // "NFe1" gives URI="#NFe1"; an empty one must stay without the "#", since in XML-DSig URI=""
  // means the whole document.
  if (!URI.empty()) {
    s += "#";
    s += URI;
  }
  s += "\"><Transforms>";
  Vazio(s, "Transform", kEnveloped);
  Vazio(s, "Transform", kC14N);
  s += "</Transforms>";
  Vazio(s, "DigestMethod", MetodoDigest(Digest));
  s += "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo>";
  if (IncluirX509) s += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  s += "</KeyInfo></Signature>";
  return s;
}

std::string ExtrairURI(std::string_view XML, std::string_view NomeAtributo) {
  const std::string nome = NomeAtributo.empty() ? std::string("Id") : std::string(NomeAtributo);
  const int p = rtl::Pos(nome + "=", XML);
  if (p == 0) return "";
  const int q1 = rtl::Pos("\"", XML, p + 2);
  if (q1 == 0) throw EVstDFeException("Não encontrei inicio do URI: aspas inicial");
  const int q2 = rtl::Pos("\"", XML, q1 + 1);
  if (q2 == 0) throw EVstDFeException("Não encontrei inicio do URI: aspas final");
  // Positions count from 1: in Id="NFe1" the quotes stand at 4 and 9, so 4 characters are copied
  // from position 5.
  return rtl::Copy(XML, q1 + 1, q2 - q1 - 1);
}

bool PossuiAssinaturaXML(std::string_view XML) {
  return rtl::Pos("<signature", rtl::LowerCase(XML)) > 0;
}

}  // namespace foundation
