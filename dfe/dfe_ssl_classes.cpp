/*
 * Supplies the shared behaviour of the certificate, transport and signature back-ends: parsing of
 * certificate names, loading on demand, and text edits on the XML around a signature. Operations
 * that need a real library throw here, so a concrete back-end overrides those it offers. The
 * certificate getters load through the virtual CarregarCertificado and then read the record it
 * filled. For signatures, a derived class can insert the empty template, have it signed and then
 * tidy the result. Text positions count from 1, and 0 means not found.
 */
#include "dfe/dfe_ssl_classes.h"

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/dfe_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/text.h"

namespace dfe {

using foundation::EVstDFeException;

// ---------------------------------------------------------------------------
// TDadosCertificado

void TDadosCertificado::Clear() {
  HashSHA1.clear();
  NomeEmissor.clear();
  CNPJTitular.clear();
  ValidoAte = 0;
  // Both source texts must be emptied with the names derived from them: the setters ignore an
  // unchanged text, so reloading the same certificate would otherwise leave the names blank.
  textoEmissor_.clear();
  NumeroSerie.clear();
  NomeTitular.clear();
  textoTitular_.clear();
  TipoCertificado = tcSemTipo;
  CertificadoDER.clear();
}

// Splits a subject such as "CN=ACME:12345678000195" into name and document. Here inicio is 4 and
// the colon is at 8, so the name is the 4 characters "ACME" and the document starts at 9. With no
// colon the name runs to the first comma, or to the end of the text, and CNPJTitular stays empty.
void TDadosCertificado::SetTextoTitular(std::string_view v) {
  if (v == textoTitular_) return;
  textoTitular_ = std::string(v);

  NomeTitular.clear();
  CNPJTitular.clear();
  const int pCN = rtl::Pos("CN=", textoTitular_);
  if (pCN == 0) return;
  const int inicio = pCN + 3;
  int fim = rtl::Pos(":", textoTitular_, inicio);
  const int pDoisPontos = fim;
  if (fim == 0) fim = rtl::Pos(",", textoTitular_, inicio);
  if (fim == 0) fim = rtl::Length(textoTitular_) + 1;
  NomeTitular = rtl::Copy(textoTitular_, inicio, fim - inicio);

  if (pDoisPontos == 0) return;
  // Fourteen characters hold a whole CNPJ; for an 11-digit CPF the surplus, such as ",OU", is
  // dropped by KeepDigits.
  std::string doc = rtl::KeepDigits(rtl::Copy(textoTitular_, pDoisPontos + 1, 14));
  // Each check returns an empty message on success, so the number is discarded only when it passes
  // neither as CNPJ nor as CPF.
  if (!foundation::ValidarCNPJMsg(doc).empty() && !foundation::ValidarCPFMsg(doc).empty())
    doc.clear();
  CNPJTitular = doc;
}

// The name ends before "RFB", else at the first comma, else at the end of the text. In "CN=AC
// TESTE RFB v5" the marker is at 13, so 9 characters are copied from 4 and Trim removes the blank
// left at the end.
void TDadosCertificado::SetTextoEmissor(std::string_view v) {
  if (v == textoEmissor_) return;
  textoEmissor_ = std::string(v);

  NomeEmissor.clear();
  const int pCN = rtl::Pos("CN=", textoEmissor_);
  if (pCN == 0) return;
  const int inicio = pCN + 3;
  int fim = rtl::Pos("RFB", textoEmissor_, inicio);
  if (fim == 0) fim = rtl::Pos(",", textoEmissor_, inicio);
  if (fim == 0) fim = rtl::Length(textoEmissor_) + 1;
  NomeEmissor = rtl::Trim(rtl::Copy(textoEmissor_, inicio, fim - inicio));
}

// ---------------------------------------------------------------------------
// TDFeSSLCryptClass

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}
TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

void TDFeSSLCryptClass::RaiseNaoSuportado(std::string_view operacao) const {
  throw EVstDFeException("\"" + std::string(operacao) + "\" não suportado em: " + ClassName());
}

X509* TDFeSSLCryptClass::ContextoCertificado() { return nullptr; }
EVP_PKEY* TDFeSSLCryptClass::ChavePrivada() { return nullptr; }

// Without an owner there is no PFX to forward, so the result is empty rather than an error.
std::string TDFeSSLCryptClass::DadosPFXCertificado() {
  return FpDFeSSL ? FpDFeSSL->DadosPFX() : std::string();
}

void TDFeSSLCryptClass::Clear() {
  FpDadosCertificado.Clear();
  FpListaCertificados.Clear();
}

// No return is needed after the raise, here and in the similar stubs, because the helper is
// declared noreturn.
std::string TDFeSSLCryptClass::CalcHash(std::string_view, TSSLDgst, bool) {
  RaiseNaoSuportado("CalcHash");
}

bool TDFeSSLCryptClass::ValidarHash(std::string_view, TSSLDgst, std::string_view, bool) {
  RaiseNaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::CarregarCertificado() { FpCertificadoCarregado = true; }

// Clear is virtual, so an override's cleanup runs here as well. Clear alone leaves the loaded flag
// set, and GarantirCertificado would then not load again.
void TDFeSSLCryptClass::DescarregarCertificado() {
  Clear();
  FpCertificadoCarregado = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() { RaiseNaoSuportado("SelecionarCertificado"); }
void TDFeSSLCryptClass::LerCertificadosStore() { RaiseNaoSuportado("LerCertificadosStore"); }
bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) {
  RaiseNaoSuportado("CarregarCertificadoPublico");
}

// Relies on CarregarCertificado setting FpCertificadoCarregado; an override that leaves it false
// is called again on every use.
void TDFeSSLCryptClass::GarantirCertificado() {
  if (!FpCertificadoCarregado) CarregarCertificado();
}

void TDFeSSLCryptClass::GarantirDadosCertificado() {
  // An empty serial number marks an unfilled record. The load still depends on the flag: if it is
  // already set, the record stays as it is and the getters return 0 or an empty text.
  if (FpDadosCertificado.NumeroSerie.empty()) GarantirCertificado();
}

rtl::TDateTime TDFeSSLCryptClass::ValidadeCertificado() {
  GarantirDadosCertificado();
  return FpDadosCertificado.ValidoAte;
}

std::string TDFeSSLCryptClass::CNPJCertificado() {
  GarantirDadosCertificado();
  return FpDadosCertificado.CNPJTitular;
}

// ---------------------------------------------------------------------------
// TDFeSSLHttpClass

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}
TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

void TDFeSSLHttpClass::RaiseNaoImplementado(std::string_view metodo) const {
  throw EVstDFeException("Método \"" + std::string(metodo) + "\" não implementado em: " +
                         ClassName());
}

// Creates the base class whatever the run-time type, so a transport that did not override this
// would hand out an object whose Enviar throws.
std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::CriarNovaInstancia(TDFeSSL* ADFeSSL) const {
  return std::make_unique<TDFeSSLHttpClass>(ADFeSSL);
}

int32_t TDFeSSLHttpClass::HTTPResultCode() const { return 0; }
int32_t TDFeSSLHttpClass::InternalErrorCode() const { return 0; }

void TDFeSSLHttpClass::ConfigurarHTTP(const std::string&, const std::string&, const std::string&) {
  RaiseNaoImplementado("ConfigurarHTTP");
}

std::string TDFeSSLHttpClass::Enviar(const std::string&, const std::string&, const std::string&,
                                     const std::string&) {
  RaiseNaoImplementado("Enviar");
}

void TDFeSSLHttpClass::Abortar() {}

void TDFeSSLHttpClass::Cancelar() {
  // The flag is set before aborting, so a send interrupted by Abortar can already see that the
  // cancellation is permanent. It is atomic because the send may run on another thread.
  FpCancelado = true;
  Abortar();
}

// ---------------------------------------------------------------------------
// TDFeSSLXmlSignClass

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}
TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

void TDFeSSLXmlSignClass::RaiseNaoSuportado(std::string_view operacao) const {
  throw EVstDFeException("\"" + std::string(operacao) + "\" não suportado em: " + ClassName());
}

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&,
                                         const std::string&, const std::string&,
                                         const std::string&, const std::string&,
                                         const std::string&) {
  throw EVstDFeException(std::string(ClassName()) + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string&) {
  RaiseNaoSuportado("Validar");
}

bool TDFeSSLXmlSignClass::ValidarAssinatura(const std::string&, std::string&, const std::string&,
                                            const std::string&, const std::string&) {
  RaiseNaoSuportado("ValidarAssinatura");
}

// Places the template as the last child of docElement. With "<a><b/></a>" and "a", the end tag is
// at 8, so the first 7 characters are kept, followed by the template and "</a>". An empty
// AtributoId means "Id", and without an owner the digest is SHA-1.
std::string TDFeSSLXmlSignClass::InserirTemplateAssinatura(const std::string& ConteudoXML,
                                                           bool IncluirX509,
                                                           const std::string& docElement,
                                                           const std::string& IdSignature,
                                                           const std::string& AtributoId) {
  const std::string uri =
      foundation::ExtrairURI(ConteudoXML, AtributoId.empty() ? std::string("Id") : AtributoId);
  const std::string fimElemento = "</" + docElement + ">";
  const int p = rtl::LastPos(fimElemento, ConteudoXML);
  if (p == 0) throw EVstDFeException("Não encontrei final do elemento: " + fimElemento);
  const TSSLDgst digest = FpDFeSSL ? FpDFeSSL->SSLDgst : dgstSHA1;
  return rtl::Copy(ConteudoXML, 1, p - 1) +
         foundation::GerarSignatureTemplate(uri, IncluirX509, IdSignature, digest) + fimElemento;
}

std::string TDFeSSLXmlSignClass::AjustarAssinatura(const std::string& ConteudoXML,
                                                   const std::string& CertificadoBase64) {
  // A declaration is kept only when XmlEhUTF8 accepts the text; otherwise it is removed.
  std::string xml = XmlEhUTF8(ConteudoXML) ? ConteudoXML : RemoverDeclaracaoXML(ConteudoXML);
  xml = rtl::StringReplace(xml, "\n", "");
  xml = rtl::StringReplace(xml, "\r", "");

  // Anchors the edits to the last signature, so certificates of earlier signatures are left alone.
  // Everything changed below lies after pSig, which therefore remains valid.
  const int pSig = rtl::LastPos("<SignatureValue>", xml);
  if (pSig > 0) {
    // Replaces what lies between the start tag found after the signature
    // value and the last end tag; false when the pair is not there.
    auto substituirEntre = [&](const std::string& inicio, const std::string& fim,
                               const std::string& conteudo) {
      const int i = rtl::Pos(inicio, xml, pSig);
      const int f = rtl::LastPos(fim, xml);
      // Also refuses an end tag that comes before the end of the start tag, which would make the
      // two copies overlap.
      if (i == 0 || f == 0 || f < i + rtl::Length(inicio)) return false;
      const int de = i + rtl::Length(inicio);
      xml = rtl::Copy(xml, 1, de - 1) + conteudo + rtl::Copy(xml, f);
      return true;
    };
    if (!CertificadoBase64.empty()) {
      // Replaces all the X509Data content, leaving a single certificate; if that element is
      // missing, it is built inside KeyInfo. With neither pair present the XML is unchanged.
      if (!substituirEntre("<X509Data>", "</X509Data>",
                           "<X509Certificate>" + CertificadoBase64 + "</X509Certificate>"))
        substituirEntre("<KeyInfo>", "</KeyInfo>",
                        "<X509Data><X509Certificate>" + CertificadoBase64 +
                            "</X509Certificate></X509Data>");
    } else {
      const int i = rtl::Pos("<X509Certificate>", xml, pSig);
      if (i > 0) {
        const int f = rtl::LastPos("<X509Certificate>", xml);
        // Deletes from the first certificate up to the last one, so only the last remains. With
        // start tags at 200, 900 and 1600, 1400 characters go; with a single one i equals f and
        // nothing is removed.
        rtl::Delete(xml, i, f - i);
      }
    }
  }

  const int iSig = rtl::LastPos("<SignatureValue>", xml);
  if (iSig > 0) {
    const int fKey = rtl::Pos("</KeyInfo>", xml, iSig);
    if (fKey > 0) {
      // Blanks are removed only from the signature value up to the end of KeyInfo; the signed
      // content before it must keep its own.
      const std::string trecho = rtl::StringReplace(rtl::Copy(xml, iSig, fKey - iSig), " ", "");
      xml = rtl::Copy(xml, 1, iSig - 1) + trecho + rtl::Copy(xml, fKey);
    }
  }
  return xml;
}

// Reads what follows the namespace in the first SignatureMethod, trying both XML-DSig namespaces
// since "rsa-sha1" belongs to the older one and "rsa-sha256" to the newer. The tag must match
// literally, with one space and double quotes. A missing name and an unknown one, such as
// "rsa-sha384", both throw, with different messages.
TSSLDgst TDFeSSLXmlSignClass::DigestDaAssinatura(const std::string& ConteudoXML) {
  auto algoritmo = [&](const std::string& prefixo) {
    const std::string marca = "<SignatureMethod Algorithm=\"" + prefixo;
    const int p = rtl::Pos(marca, ConteudoXML);
    if (p == 0) return std::string();
    const int inicio = p + rtl::Length(marca);
    const int fim = rtl::Pos("\"", ConteudoXML, inicio);
    if (fim == 0) return std::string();
    return rtl::Copy(ConteudoXML, inicio, fim - inicio);
  };
  std::string nome = algoritmo("http://www.w3.org/2000/09/xmldsig#");
  if (nome.empty()) nome = algoritmo("http://www.w3.org/2001/04/xmldsig-more#");
  nome = rtl::LowerCase(nome);
  if (nome.empty())
    throw EVstDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  if (nome == "rsa-sha1") return dgstSHA1;
  if (nome == "rsa-sha256") return dgstSHA256;
  if (nome == "rsa-sha512") return dgstSHA512;
  throw EVstDFeException("Digest Algorithm, \"" + nome + "\" não suportado");
}

}  // namespace dfe
