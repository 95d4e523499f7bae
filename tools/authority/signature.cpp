/*
 * Checks an enveloped XML signature that sits beside the element it signs, and a bare RSA-SHA1
 * value over a text. The XML check goes through the signature's shape, then the KeyInfo
 * certificate against the trusted roots, then the digest and signature value with that
 * certificate's key. The first step that fails sets its code and reason and ends the check; a
 * cStat still 0 at the end means valid. InitXmlSec must have succeeded earlier, because its flag
 * is read without a lock; the bare check needs OpenSSL alone.
 */
#include "signature.h"

#include <openssl/evp.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <cctype>
#include <mutex>

#include "server.h"
#include "util.h"
#include "xml.h"

namespace authority {

namespace {
// The outcome is kept because the once block runs a single time: a later call gets the same answer
// and error, and a failed start is not tried again.
std::once_flag g_init_once;
bool g_init_ok = false;
std::string g_init_error;

// Takes the place of libxmlsec1's default error reporter. It is installed last, so errors during
// initialisation still go through the default one.
void QuietErrors(const char*, int, const char*, const char*, const char*, int, const char*) {}

constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char* kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
}  // namespace

bool InitXmlSec(std::string* error) {
  std::call_once(g_init_once, [] {
    if (xmlSecInit() < 0) {
      g_init_error = "xmlSecInit failed";
      return;
    }
    if (xmlSecCheckVersion() != 1) {
      g_init_error = "libxmlsec1 version mismatch";
      return;
    }
    if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
      g_init_error = "libxmlsec1 crypto initialisation failed";
      return;
    }
    xmlSecErrorsSetCallback(QuietErrors);
    g_init_ok = true;
  });
  if (!g_init_ok && error) *error = g_init_error;
  return g_init_ok;
}

void ShutdownXmlSec() {
  if (!g_init_ok) return;
  xmlSecCryptoShutdown();
  xmlSecCryptoAppShutdown();
  xmlSecShutdown();
}

// The form the layouts demand: one reference to the signed element's Id, the enveloped and the
// C14N transforms, SHA-1 and RSA-SHA1, the certificate in KeyInfo.
static std::string CheckForm(xmlNode* sig, const std::string& id) {
  xmlNode* si = Child(sig, "SignedInfo");
  if (!si) return "no SignedInfo";
  if (Attr(Child(si, "CanonicalizationMethod"), "Algorithm") != kC14N) return "canonicalisation is not C14N 1.0";
  if (Attr(Child(si, "SignatureMethod"), "Algorithm") != kRsaSha1) return "signature method is not RSA-SHA1";
  auto refs = Children(si, "Reference");
  if (refs.size() != 1) return "not exactly one Reference";
  // An Id of NFe1 needs the URI #NFe1. The empty Id is refused first, since a bare # would
  // otherwise compare equal.
  if (id.empty() || Attr(refs[0], "URI") != "#" + id) return "Reference URI is not the signed element's Id";
  auto transforms = Children(Child(refs[0], "Transforms"), "Transform");
  // The order counts: the Signature element must be taken out while the input is still a node set,
  // before C14N turns it into bytes.
  if (transforms.size() != 2 || Attr(transforms[0], "Algorithm") != kEnveloped ||
      Attr(transforms[1], "Algorithm") != kC14N)
    return "transforms are not enveloped-signature and C14N";
  if (Attr(Child(refs[0], "DigestMethod"), "Algorithm") != kSha1) return "digest method is not SHA-1";
  if (!Child(Child(Child(sig, "KeyInfo"), "X509Data"), "X509Certificate")) return "no X509Certificate in KeyInfo";
  return {};
}

// The certificate of the signature's KeyInfo, checked as the layouts' codes say.
static X509Ptr SignerCertificate(xmlNode* sig, X509_STORE* trusted, SignatureResult& r) {
  auto fail = [&](int code, std::string detail) {
    r.cStat = code;
    r.detail = std::move(detail);
    return X509Ptr();
  };
  std::string text = Text(Child(Child(Child(sig, "KeyInfo"), "X509Data"), "X509Certificate"));
  std::string compact;
  // Line breaks and indentation inside the base64 text are dropped before decoding. The cast keeps
  // isspace defined for bytes above 127, which are negative where char is signed.
  for (char ch : text)
    if (!std::isspace(static_cast<unsigned char>(ch))) compact += ch;
  auto der = Base64Decode(compact);
  if (!der || der->empty()) return fail(290, "KeyInfo certificate is not base64");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der->data());
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der->size())));
  if (!cert) return fail(290, "KeyInfo certificate cannot be read");
  if (!trusted) return fail(293, "no trusted roots");
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  // The last argument passes no intermediate certificates, so those of the chain have to be in the
  // trusted store; extra ones in the KeyInfo are not used.
  if (!ctx || X509_STORE_CTX_init(ctx, trusted, cert.get(), nullptr) != 1) {
    X509_STORE_CTX_free(ctx);
    return fail(293, "cannot check the KeyInfo certificate's chain");
  }
  const bool chained = X509_verify_cert(ctx) == 1;
  const int error = X509_STORE_CTX_get_error(ctx);
  X509_STORE_CTX_free(ctx);
  if (!chained) {
    if (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID)
      return fail(291, "KeyInfo certificate outside its validity");
    return fail(293, std::string("KeyInfo certificate not trusted: ") + X509_verify_cert_error_string(error));
  }
  r.signerCnpj = CertificateCnpj(cert.get());
  if (r.signerCnpj.empty()) return fail(292, "KeyInfo certificate without CNPJ");
  return cert;
}

SignatureResult VerifyEnvelopedSignature(xmlNode* signedElement, X509_STORE* trusted) {
  SignatureResult r;
  xmlNode* sig = nullptr;
  for (xmlNode* c = FirstElement(signedElement ? signedElement->parent : nullptr); c; c = NextElement(c))
    if (IsElement(c, "Signature", kNsDsig)) sig = c;
  if (!sig) {
    r.cStat = 298;
    r.detail = "no Signature";
    return r;
  }
  r.digestValue = Trim(Text(Child(Child(Child(sig, "SignedInfo"), "Reference"), "DigestValue")));
  if (std::string form = CheckForm(sig, Attr(signedElement, "Id")); !form.empty()) {
    r.cStat = 298;
    r.detail = form;
    return r;
  }
  if (!g_init_ok) {
    r.cStat = 297;
    r.detail = "libxmlsec1 not initialised";
    return r;
  }
  X509Ptr signer = SignerCertificate(sig, trusted, r);
  if (!signer) return r;
  EVP_PKEY* pkey = X509_get_pubkey(signer.get());
  if (!pkey) {
    r.cStat = 297;
    r.detail = "certificate without public key";
    return r;
  }
  // On success the key data takes over pkey, and xmlSecKeySetValue then hands the data to the key,
  // so each failure branch frees just what has no owner yet.
  xmlSecKeyDataPtr data = xmlSecOpenSSLEvpKeyAdopt(pkey);
  if (!data) {
    EVP_PKEY_free(pkey);
    r.cStat = 297;
    r.detail = "cannot use the certificate's key";
    return r;
  }
  xmlSecKeyPtr key = xmlSecKeyCreate();
  if (!key || xmlSecKeySetValue(key, data) < 0) {
    if (key) xmlSecKeyDestroy(key);
    xmlSecKeyDataDestroy(data);
    r.cStat = 297;
    r.detail = "cannot build the verification key";
    return r;
  }
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
  ctx->signKey = key;  // owned by the context from here on
  // Once something is enabled, the context refuses whatever is not, so libxmlsec1 itself holds to
  // the algorithms that CheckForm looked for. Digest and signature methods count as transforms
  // too, which is why SHA-1 and RSA-SHA1 are listed.
  ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
  xmlSecDSigCtxEnableReferenceTransform(ctx, xmlSecTransformEnvelopedId);
  xmlSecDSigCtxEnableReferenceTransform(ctx, xmlSecTransformInclC14NId);
  xmlSecDSigCtxEnableReferenceTransform(ctx, xmlSecTransformSha1Id);
  xmlSecDSigCtxEnableSignatureTransform(ctx, xmlSecTransformInclC14NId);
  xmlSecDSigCtxEnableSignatureTransform(ctx, xmlSecTransformRsaSha1Id);
  int rc = xmlSecDSigCtxVerify(ctx, sig);
  // There are two ways to fail: a negative rc means that processing broke off, while a mismatch
  // can leave rc at 0 and show in status alone.
  bool ok = rc >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
  xmlSecDSigCtxDestroy(ctx);
  if (!ok) {
    r.cStat = 297;
    // SignerCertificate filled this before the key was put to use; no signer is named for a
    // signature that does not match.
    r.signerCnpj.clear();
    r.detail = rc < 0 ? "signature could not be processed" : "digest or signature value does not match";
    return r;
  }
  unsigned char* der = nullptr;
  const int size = i2d_X509(signer.get(), &der);
  if (size > 0) r.signerDer.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
  OPENSSL_free(der);
  return r;
}

// Hashes text byte for byte, with no canonicalisation, and does not look at the certificate's
// dates or issuer, so true says only that the key matches.
bool VerifyRsaSha1(const std::string& text, const std::string& signatureBase64, const std::string& certificateDer) {
  auto signature = Base64Decode(signatureBase64);
  if (!signature || signature->empty() || certificateDer.empty()) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(certificateDer.data());
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(certificateDer.size())));
  EVP_PKEY* pkey = cert ? X509_get_pubkey(cert.get()) : nullptr;
  if (!pkey) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The comparison with 1 is needed because a mismatch gives 0 but an error can give a negative
  // value, which would count as true.
  const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, pkey) == 1 &&
                  EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                                   reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

}  // namespace authority
