/*
 * Loads a certificate, with its private key and chain when the source is PKCS#12, and reads its
 * fields, computes digests, signs, verifies and exports it again through OpenSSL. A load first
 * releases what the object held and stores the new pointers only on success, so a failed load
 * leaves it empty. The object owns those pointers and hands them over on a move. Digest kinds are
 * turned into OpenSSL digests by free functions that load the providers once per process. Signing
 * needs the private key, while verifying uses the public key inside the certificate.
 */
#include "dfe/backends/certificado_openssl.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <mutex>

#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace dfe {

namespace {

// Input is fed to OpenSSL in pieces of this many bytes; the result does not depend on the piece
// size. 70000 bytes go in as 32768, 32768 and 4464.
constexpr size_t kBloco = 32768;

// Two digits per byte, high half first and with no separator, so leading zeros stay: bytes 01 AF
// give "01AF".
std::string ParaHexa(const unsigned char* p, size_t n) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    r.push_back(kHex[p[i] >> 4]);
    r.push_back(kHex[p[i] & 0x0F]);
  }
  return r;
}

using TBio = std::unique_ptr<BIO, decltype(&BIO_free_all)>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// BIO_get_mem_data points into the BIO's own buffer, so the text is copied before the caller frees
// the BIO.
std::string LerBio(BIO* bio) {
  char* p = nullptr;
  const long n = BIO_get_mem_data(bio, &p);
  return n > 0 && p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

std::string TextoDoNome(const X509_NAME* nome) {
  if (!nome) return {};
  TBio bio(BIO_new(BIO_s_mem()), &BIO_free_all);
  if (!bio) return {};
  // RDNs separated by ", ", multi-valued ones by " + ", values as UTF-8.
  X509_NAME_print_ex(bio.get(), nome, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT);
  return LerBio(bio.get());
}

// The flags must match the Init call made on ctx; with both false it is a plain digest. Empty
// input makes no update call and returns true, so the digest or signature of empty data can still
// be finished.
bool Alimentar(EVP_MD_CTX* ctx, std::string_view dados, bool assinando, bool verificando) {
  for (size_t p = 0; p < dados.size(); p += kBloco) {
    const size_t n = std::min(kBloco, dados.size() - p);
    const int ok = assinando     ? EVP_DigestSignUpdate(ctx, dados.data() + p, n)
                   : verificando ? EVP_DigestVerifyUpdate(ctx, dados.data() + p, n)
                                 : EVP_DigestUpdate(ctx, dados.data() + p, n);
    if (ok != 1) return false;
  }
  return true;
}

}  // namespace

void GarantirProvedoresOpenSSL() {
  static std::once_flag once;
  // call_once makes concurrent first callers wait until the loads are done.
  std::call_once(once, [] {
    // Loading any provider explicitly stops the default one from loading by
    // itself, so both are loaded. They are unloaded at exit, before the
    // library's own clean-up (which was registered earlier, so runs later).
    struct TProvedores {
      OSSL_PROVIDER* padrao = nullptr;
      OSSL_PROVIDER* legado = nullptr;
      ~TProvedores() {
        if (legado) OSSL_PROVIDER_unload(legado);
        if (padrao) OSSL_PROVIDER_unload(padrao);
      }
    };
    OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
    // A provider that fails to load leaves errors queued, which would otherwise be reported as the
    // cause of a later failure.
    ERR_clear_error();
    // Constructed after the loads on purpose: they register the library's clean-up, and exit
    // handlers run in reverse order.
    static TProvedores provedores;
    provedores.padrao = padrao;
    provedores.legado = legado;
  });
}

const EVP_MD* DigestOpenSSL(TSSLDgst Digest) {
  // Fetched once and kept for the process: the implicit fetch behind
  // EVP_sha1() and the others, repeated on every use, costs several times
  // the digest of a small document and goes through the method store's lock.
  struct TDigests {
    const EVP_MD* sha1;
    const EVP_MD* sha256;
    const EVP_MD* sha512;
  };
  // A local static is initialised once even under concurrent first calls. The fetched digests are
  // never freed, so callers may keep the returned pointer.
  static const TDigests digests = [] {
    GarantirProvedoresOpenSSL();
    const auto buscar = [](const char* nome, const EVP_MD* implicito) -> const EVP_MD* {
      const EVP_MD* md = EVP_MD_fetch(nullptr, nome, nullptr);
      ERR_clear_error();
      // When the fetch fails, the implicit digest object stands in, so the three entries are not
      // left null by a failed fetch.
      return md ? md : implicito;
    };
    return TDigests{buscar("SHA1", EVP_sha1()), buscar("SHA256", EVP_sha256()),
                    buscar("SHA512", EVP_sha512())};
  }();
  switch (Digest) {
    case dgstSHA:
    case dgstSHA1:
      return digests.sha1;
    case dgstSHA256:
      return digests.sha256;
    case dgstSHA512:
      return digests.sha512;
    default:
      // Assinar and CalcularDigest answer a null digest with false, and Verificar with -1.
      return nullptr;
  }
}

// Keep this mapping in step with DigestOpenSSL, so that both accept the same kinds.
std::string_view NomeDigestOpenSSL(TSSLDgst Digest) {
  switch (Digest) {
    case dgstSHA:
    case dgstSHA1:
      return "sha1";
    case dgstSHA256:
      return "sha256";
    case dgstSHA512:
      return "sha512";
    default:
      return {};
  }
}

unsigned long UltimoErroOpenSSL() {
  // Peeking takes the newest error, whereas ERR_get_error, used in TextosErrosOpenSSL, removes the
  // oldest. Calling this function first therefore leaves no texts to collect.
  const unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  return e;
}

std::string TextosErrosOpenSSL() {
  std::string out;
  unsigned long e;
  while ((e = ERR_get_error()) != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!out.empty()) out += "; ";
    out += buf;
  }
  return out;
}

// ---------------------------------------------------------------------------

TCertificadoOpenSSL::TCertificadoOpenSSL(TCertificadoOpenSSL&& o) noexcept
    : cert_(o.cert_), chave_(o.chave_), cadeia_(o.cadeia_) {
  // The source gives up ownership; otherwise its destructor would free the same objects a second
  // time.
  o.cert_ = nullptr;
  o.chave_ = nullptr;
  o.cadeia_ = nullptr;
}

TCertificadoOpenSSL& TCertificadoOpenSSL::operator=(TCertificadoOpenSSL&& o) noexcept {
  // Without this test a self-assignment would free the objects and then keep pointers to them.
  if (this != &o) {
    Liberar();
    cert_ = o.cert_;
    chave_ = o.chave_;
    cadeia_ = o.cadeia_;
    o.cert_ = nullptr;
    o.chave_ = nullptr;
    o.cadeia_ = nullptr;
  }
  return *this;
}

// The free functions accept null, so this can run on an empty object or repeatedly. pop_free
// releases the certificates in the chain as well as the stack itself.
void TCertificadoOpenSSL::Liberar() {
  EVP_PKEY_free(chave_);
  chave_ = nullptr;
  X509_free(cert_);
  cert_ = nullptr;
  if (cadeia_) sk_X509_pop_free(cadeia_, X509_free);
  cadeia_ = nullptr;
}

TResultadoPKCS12 TCertificadoOpenSSL::CarregarPKCS12(std::string_view Dados, const char* Senha) {
  GarantirProvedoresOpenSSL();
  Liberar();
  erro_ = 0;
  // The size limit keeps the cast to long exact where long has 32 bits, as on Windows.
  if (Dados.empty() || Dados.size() > static_cast<size_t>(INT32_MAX))
    return TResultadoPKCS12::DadosInvalidos;

  // The d2i functions advance the pointer they are given, hence a separate variable.
  const auto* p = reinterpret_cast<const unsigned char*>(Dados.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(Dados.size()));
  if (!p12) {
    erro_ = UltimoErroOpenSSL();
    return TResultadoPKCS12::DadosInvalidos;
  }
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> guarda(p12, &PKCS12_free);

  const char* senha = Senha ? Senha : "";
  // The integrity check tells a wrong password apart from damaged content.
  if (PKCS12_mac_present(p12)) {
    // PKCS#12 derives different keys from an empty password and from no password at all. With an
    // empty Senha both forms are tried, so a file made either way passes.
    const bool ok = PKCS12_verify_mac(p12, senha, -1) == 1 ||
                    (*senha == '\0' && PKCS12_verify_mac(p12, nullptr, 0) == 1);
    if (!ok) {
      erro_ = UltimoErroOpenSSL();
      return TResultadoPKCS12::SenhaErrada;
    }
  }

  EVP_PKEY* chave = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* cadeia = nullptr;
  // The results go to locals first, so the members change only once every check has passed.
  if (PKCS12_parse(p12, senha, &chave, &cert, &cadeia) != 1) {
    erro_ = UltimoErroOpenSSL();
    EVP_PKEY_free(chave);
    X509_free(cert);
    if (cadeia) sk_X509_pop_free(cadeia, X509_free);
    return TResultadoPKCS12::FalhaImportacao;
  }
  if (!cert) {
    EVP_PKEY_free(chave);
    if (cadeia) sk_X509_pop_free(cadeia, X509_free);
    return TResultadoPKCS12::SemCertificado;
  }
  // Ownership passes to the object here, and Liberar releases the three later.
  cert_ = cert;
  chave_ = chave;
  cadeia_ = cadeia;
  return TResultadoPKCS12::Ok;
}

bool TCertificadoOpenSSL::CarregarDER(std::string_view DER) {
  Liberar();
  if (DER.empty() || DER.size() > static_cast<size_t>(INT32_MAX)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(DER.data());
  cert_ = d2i_X509(nullptr, &p, static_cast<long>(DER.size()));
  if (!cert_) ERR_clear_error();
  return cert_ != nullptr;
}

bool TCertificadoOpenSSL::CarregarDERBase64(const std::string& DERBase64) {
  std::string der;
  try {
    der = rtl::DecodeBase64(DERBase64);
  } catch (const rtl::Exception&) {
    // Text that cannot be decoded also empties the object, just as an invalid certificate does in
    // CarregarDER.
    Liberar();
    return false;
  }
  return CarregarDER(der);
}

std::string TCertificadoOpenSSL::NumeroSerie() const {
  const ASN1_INTEGER* s = cert_ ? X509_get0_serialNumber(cert_) : nullptr;
  if (!s) return {};
  return ParaHexa(ASN1_STRING_get0_data(s), static_cast<size_t>(ASN1_STRING_length(s)));
}

std::string TCertificadoOpenSSL::HashSHA1() const {
  if (!cert_) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // The thumbprint covers the whole DER certificate: 20 bytes, hence 40 hex digits.
  if (X509_digest(cert_, EVP_sha1(), md, &n) != 1) {
    ERR_clear_error();
    return {};
  }
  return ParaHexa(md, n);
}

std::string TCertificadoOpenSSL::TextoTitular() const {
  return cert_ ? TextoDoNome(X509_get_subject_name(cert_)) : std::string();
}

std::string TCertificadoOpenSSL::TextoEmissor() const {
  return cert_ ? TextoDoNome(X509_get_issuer_name(cert_)) : std::string();
}

// Returns 0 without a certificate or when the date cannot be converted. In std::tm years count
// from 1900 and months from 0, so 125 and 11 mean December 2025.
rtl::TDateTime TCertificadoOpenSSL::ValidoAteLocal() const {
  const ASN1_TIME* t = cert_ ? X509_get0_notAfter(cert_) : nullptr;
  std::tm tm{};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  rtl::TDateTime utc = 0;
  if (!rtl::TryEncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                              tm.tm_min, tm.tm_sec, 0, utc))
    return 0;
  // The offset of the instant itself, so the repeated hour after daylight saving ends is right.
  return utc + rtl::GetClock().UtcOffsetMinutes(utc) / rtl::kMinsPerDay;
}

std::string TCertificadoOpenSSL::DERBase64() const {
  if (!cert_) return {};
  unsigned char* der = nullptr;
  // Given a null pointer, i2d allocates the buffer itself, and it must be released with
  // OPENSSL_free.
  const int n = i2d_X509(cert_, &der);
  if (n <= 0) {
    ERR_clear_error();
    return {};
  }
  std::string r = rtl::EncodeBase64(std::string_view(reinterpret_cast<char*>(der), static_cast<size_t>(n)));
  OPENSSL_free(der);
  return r;
}

std::string TCertificadoOpenSSL::CNPJDaExtensao() const {
  if (!cert_) return {};
  auto* nomes = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(cert_, NID_subject_alt_name, nullptr, nullptr));
  if (!nomes) {
    ERR_clear_error();
    return {};
  }
  std::string cnpj, cpf;
  bool achouCNPJ = false, achouCPF = false;
  // A CNPJ ends the search at once. A CPF is remembered, but the search goes on because a later
  // CNPJ takes precedence; further CPF entries are skipped.
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && !achouCNPJ; ++i) {
    const GENERAL_NAME* gn = sk_GENERAL_NAME_value(nomes, i);
    if (gn->type != GEN_OTHERNAME || !gn->d.otherName || !gn->d.otherName->value) continue;
    char oid[64];
    // The final 1 asks for the dotted number even where OpenSSL knows a name for the identifier,
    // as the comparisons need.
    if (OBJ_obj2txt(oid, sizeof oid, gn->d.otherName->type_id, 1) <= 0) continue;
    const std::string_view id(oid);
    if (id != "2.16.76.1.3.3" && (id != "2.16.76.1.3.1" || achouCPF)) continue;
    const ASN1_TYPE* v = gn->d.otherName->value;
    // For these types the value union does not hold a string, so asn1_string must not be read.
    if (v->type == V_ASN1_BOOLEAN || v->type == V_ASN1_NULL || v->type == V_ASN1_OBJECT ||
        !v->value.asn1_string)
      continue;
    const ASN1_STRING* s = v->value.asn1_string;
    std::string valor(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                      static_cast<size_t>(ASN1_STRING_length(s)));
    const size_t zero = valor.find('\0');
    if (zero != std::string::npos) valor.resize(zero);
    valor = rtl::Trim(valor);
    if (id == "2.16.76.1.3.3") {
      cnpj = rtl::Copy(valor, 1, 14);
      achouCNPJ = true;
    } else {
      // Copy counts from 1: "0101198012345678909" gives "12345678909".
      cpf = rtl::Copy(valor, 9, 11);  // after the 8-digit birth date
      achouCPF = true;
    }
  }
  GENERAL_NAMES_free(nomes);
  return achouCNPJ ? cnpj : cpf;
}

void TCertificadoOpenSSL::PreencherDados(TDadosCertificado& Dados) const {
  Dados.NumeroSerie = NumeroSerie();
  Dados.HashSHA1 = HashSHA1();
  Dados.SetTextoTitular(TextoTitular());
  // Consulted after the subject text has been set, and only if CNPJTitular is still empty, so a
  // value already there wins over the extension.
  if (Dados.CNPJTitular.empty()) Dados.CNPJTitular = CNPJDaExtensao();
  Dados.ValidoAte = ValidoAteLocal();
  Dados.SetTextoEmissor(TextoEmissor());
  Dados.CertificadoDER = DERBase64();
}

bool TCertificadoOpenSSL::ChaveEmHardware() const {
  if (!chave_) return false;
  // A key with no provider counts as not being in hardware; so does one from OpenSSL's own
  // providers, named below.
  const OSSL_PROVIDER* prov = EVP_PKEY_get0_provider(chave_);
  if (!prov) return false;
  const std::string_view nome = OSSL_PROVIDER_get0_name(prov);
  return nome != "default" && nome != "legacy" && nome != "fips" && nome != "base";
}

// Saida receives raw bytes, not hex: 20 for SHA-1, 32 for SHA-256. It is cleared first, so it
// stays empty on failure.
bool TCertificadoOpenSSL::CalcularDigest(std::string_view Dados, const EVP_MD* md,
                                         std::string& Saida) {
  Saida.clear();
  TMdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || !md || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
  if (!Alimentar(ctx.get(), Dados, false, false)) return false;
  unsigned char buf[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), buf, &n) != 1) return false;
  Saida.assign(reinterpret_cast<char*>(buf), n);
  return true;
}

bool TCertificadoOpenSSL::Assinar(std::string_view Dados, const EVP_MD* md,
                                  std::string& Saida) const {
  Saida.clear();
  if (!chave_ || !md) return false;
  TMdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, chave_) != 1) return false;
  if (!Alimentar(ctx.get(), Dados, true, false)) return false;
  size_t n = 0;
  // The first Final call only asks for the largest possible size. The second writes the signature
  // and sets n to its real length, which the last resize applies.
  if (EVP_DigestSignFinal(ctx.get(), nullptr, &n) != 1) return false;
  Saida.resize(n);
  if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(Saida.data()), &n) != 1) {
    Saida.clear();
    return false;
  }
  Saida.resize(n);
  return true;
}

int TCertificadoOpenSSL::Verificar(std::string_view Dados, const EVP_MD* md,
                                   std::string_view Assinatura) const {
  EVP_PKEY* pub = cert_ ? X509_get0_pubkey(cert_) : nullptr;
  if (!pub || !md) return -1;
  TMdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, pub) != 1) return -1;
  if (!Alimentar(ctx.get(), Dados, false, true)) return -1;
  // A negative result, such as for a malformed signature, is reported as 0 like a mismatch; -1 is
  // kept for failures before this point.
  const int r = EVP_DigestVerifyFinal(
      ctx.get(), reinterpret_cast<const unsigned char*>(Assinatura.data()), Assinatura.size());
  ERR_clear_error();
  return r == 1 ? 1 : 0;
}

std::string TCertificadoOpenSSL::ExportarPKCS12(const char* Senha) const {
  if (!cert_ || !chave_) return {};
  // The zeros select the library's default algorithms and iteration counts.
  PKCS12* p12 = PKCS12_create(Senha ? Senha : "", nullptr, chave_, cert_, cadeia_, 0, 0, 0, 0, 0);
  if (!p12) return {};
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(p12, &der);
  PKCS12_free(p12);
  if (n <= 0) return {};
  std::string r(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  // The buffer holds the private key, protected only by the password, so it is wiped before being
  // freed.
  OPENSSL_clear_free(der, static_cast<size_t>(n));
  return r;
}

}  // namespace dfe
