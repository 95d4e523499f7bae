/*
 * Signs XML documents with an enveloped XML-DSig signature, checks such signatures and validates
 * documents against a schema, all on libxml2 trees. Both signing classes describe their key and
 * messages in a TModoAssinatura and hand it to AssinarDocumento, which prepares the text, parses
 * it with Carregar, selects the Signature node and has TObjetoAssinatura fill it. Checking follows
 * the same loading and selection path, then compares the document with the certificate found in
 * its KeyInfo. The owner, FpDFeSSL, supplies certificate, key operations and expected namespace.
 * Signing reports failure by raising, whereas the two checks return false with a message.
 */
#include "dfe/backends/ssl_xmlsign_msxml.h"

#include <libxml/schemasInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <utility>

#include "dfe/backends/certificado_openssl.h"
#include "dfe/backends/ssl_crypt_capicom.h"
#include "dfe/backends/xml_lib.h"
#include "dfe/dfe_ssl.h"
#include "foundation/dfe_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace dfe {

using foundation::EVstDFeException;

namespace {

// EhDSig compares this with the namespace a node resolves to, so a Signature is recognised
// whatever prefix the document gives it.
constexpr const char* kNsDSig = "http://www.w3.org/2000/09/xmldsig#";
// xmlns:ds= and the XML-DSig namespace in double quotes: 45 characters.
constexpr std::string_view kDeclaracaoDs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
// AssinarDocumento also compares the caller's path with this text: any other path makes it insert
// a template even when the document already has a signature.
constexpr const char* kNoPadrao = ".//ds:Signature";
// The leading dot keeps the search inside the context node, which ValidarAssinatura sets to the
// chosen Signature.
constexpr const char* kCaminhoCertificado = ".//ds:KeyInfo/ds:X509Data/ds:X509Certificate";

// Accepted both as CanonicalizationMethod and as a Transform. The variant that keeps comments has
// a different URI and is therefore refused.
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

constexpr const char* kErroDigestNaoConfere = "DigestValue não confere. Conteúdo de \"%s\" foi alterado";
constexpr const char* kErroSignatureNaoConfere =
    "SignatureValue não confere. A assinatura não corresponde ao Certificado do XML";
constexpr const char* kErroSchemaIndefinido = "Erro indefinido, ao validar o Documento com o Schema";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Null becomes an empty string, so library results can be passed in without a test.
std::string TextoDe(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

std::string SemQuebrasDeLinha(std::string texto) {
  std::erase_if(texto, [](char c) { return c == '\r' || c == '\n'; });
  return texto;
}

std::string SemBrancos(std::string texto) {
  std::erase_if(texto, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  return texto;
}

// The library returns a copy that must be released with xmlFree. A null node yields an empty
// string, which lets callers pass the result of FilhoDSig directly.
std::string Conteudo(xmlNodePtr no) {
  xmlChar* c = xmlNodeGetContent(no);
  std::string r = TextoDe(c);
  xmlFree(c);
  return r;
}

// A missing attribute, an empty one and a null node all give an empty string. Where the difference
// matters, as with URI, the caller must test with xmlHasProp first.
std::string Atributo(xmlNodePtr no, const char* nome) {
  xmlChar* v = xmlGetNoNsProp(no, X(nome));
  std::string r = TextoDe(v);
  xmlFree(v);
  return r;
}

// Blanks are dropped first because base64 in XML may be wrapped or indented. An empty result
// counts as failure, so an absent or empty element can never pass as a decoded value.
bool Decodificar(xmlNodePtr no, std::string& bytes) {
  try {
    bytes = rtl::DecodeBase64(SemBrancos(Conteudo(no)));
  } catch (const rtl::Exception&) {
    return false;
  }
  return !bytes.empty();
}

// The default signature node and the ds prefix declared first.
void AplicarPadroes(std::string& SignatureNode, std::string& SelectionNamespaces) {
  if (SignatureNode.empty()) SignatureNode = kNoPadrao;
  // The ds declaration goes first because LerPrefixos keeps the first binding of a prefix. A
  // different ds later in the caller's text then has no effect, and the default paths keep their
  // meaning.
  if (SelectionNamespaces.empty())
    SelectionNamespaces = std::string(kDeclaracaoDs);
  else if (SelectionNamespaces.compare(0, kDeclaracaoDs.size(), kDeclaracaoDs) != 0)
    SelectionNamespaces = std::string(kDeclaracaoDs) + " " + SelectionNamespaces;
}

// ---- selection ----

using TPrefixos = std::vector<std::pair<std::string, std::string>>;

// The prefixes of a SelectionNamespaces text: declarations xmlns:p="uri" (or
// with single quotes) separated by blanks; a default declaration xmlns="uri"
// is accepted and has no use in XPath 1.0. False when malformed.
bool LerPrefixos(const std::string& texto, TPrefixos& prefixos) {
  // Position of the next unread character; each pass of the loop consumes one declaration. For
  // xmlns:ds="u" xmlns:a='v' the result is (ds, u) and (a, v).
  size_t p = 0;
  auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (true) {
    while (p < texto.size() && branco(texto[p])) ++p;
    // The one successful exit, reached only between declarations; an empty text is therefore valid
    // and adds nothing.
    if (p >= texto.size()) return true;
    if (texto.compare(p, 5, "xmlns") != 0) return false;
    p += 5;
    std::string prefixo;
    if (p < texto.size() && texto[p] == ':') {
      // In xmlns:ds="u" the colon is at 5 and the equals sign at 8, so the prefix is the 2
      // characters from 6, ds.
      const size_t igual = texto.find('=', p);
      if (igual == std::string::npos) return false;
      prefixo = texto.substr(p + 1, igual - p - 1);
      // The search for the equals sign may run past a malformed name into a later declaration; a
      // blank, colon or quote in the prefix reveals that.
      if (prefixo.empty() || prefixo.find_first_of(" \t\r\n:\"'") != std::string::npos)
        return false;
      p = igual;
    }
    if (p >= texto.size() || texto[p] != '=') return false;
    ++p;
    if (p >= texto.size() || (texto[p] != '"' && texto[p] != '\'')) return false;
    const char aspa = texto[p];
    // The value ends at the same kind of quote that opened it, so the other kind may appear
    // inside.
    const size_t fim = texto.find(aspa, p + 1);
    if (fim == std::string::npos) return false;
    const std::string uri = texto.substr(p + 1, fim - p - 1);
    p = fim + 1;
    if (p < texto.size() && !branco(texto[p])) return false;
    if (prefixo.empty()) continue;
    // The first declaration of a prefix wins; AplicarPadroes relies on this.
    bool repetido = false;
    for (const auto& [pr, u] : prefixos) repetido = repetido || pr == prefixo;
    if (!repetido) prefixos.emplace_back(prefixo, uri);
  }
}

// Installed to keep the library from printing errors about an invalid expression; the caller just
// gets no node.
void IgnorarErroXPath(void*, xmlErrorPtr) {}

// The first node in document order that the expression selects from the
// context node; null when none or when the expression is not valid.
xmlNodePtr SelecionarNo(xmlDocPtr doc, xmlNodePtr contexto, const std::string& expressao,
                        const TPrefixos& prefixos) {
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  if (!ctx) return nullptr;
  ctx->error = IgnorarErroXPath;
  ctx->node = contexto;
  for (const auto& [prefixo, uri] : prefixos)
    xmlXPathRegisterNs(ctx, X(prefixo.c_str()), X(uri.c_str()));
  xmlXPathObjectPtr r = xmlXPathEvalExpression(X(expressao.c_str()), ctx);
  xmlNodePtr no = nullptr;
  // An invalid expression gives a null result, and one that yields a number, string or boolean has
  // another type; both end as no node.
  if (r && r->type == XPATH_NODESET && r->nodesetval && r->nodesetval->nodeNr > 0) {
    // XPath evaluation does not promise a sorted set, so without this the entry at index 0 might
    // not be the first in the document.
    xmlXPathNodeSetSort(r->nodesetval);
    no = r->nodesetval->nodeTab[0];
  }
  // Frees the set but not the elements in it, which belong to the document; a returned element
  // stays valid as long as the document does.
  xmlXPathFreeObject(r);
  xmlXPathFreeContext(ctx);
  return no;
}

// ---- the signature object ----

bool EhDSig(xmlNodePtr no, const char* nome) {
  // Matches local name and namespace, never the prefix. Null is accepted and answers false.
  return no && no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, X(nome)) && no->ns &&
         xmlStrEqual(no->ns->href, X(kNsDSig));
}

// Looks at direct children only, so an element of the same name nested deeper is not taken. A null
// parent gives null, which allows chained lookups.
xmlNodePtr FilhoDSig(xmlNodePtr pai, const char* nome) {
  for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
    if (EhDSig(c, nome)) return c;
  return nullptr;
}

// The first element, in document order, whose attribute of that name holds the id.
xmlNodePtr ElementoPorId(xmlDocPtr doc, const std::string& atributo, const std::string& id) {
  return xmllib::ParaCadaElemento(xmlDocGetRootElement(doc), [&](xmlNodePtr n) {
    xmlChar* v = xmlGetNoNsProp(n, X(atributo.c_str()));
    const bool eh = v && xmlStrEqual(v, X(id.c_str()));
    xmlFree(v);
    return eh;
  });
}

// The digests a signature may name, as a DigestMethod and as an RSA SignatureMethod.
struct TAlgoritmoDigest {
  TSSLDgst Digest;
  const char* Metodo;
  const char* AssinaturaRSA;
};
constexpr TAlgoritmoDigest kAlgoritmosDigest[] = {
    {dgstSHA1, "http://www.w3.org/2000/09/xmldsig#sha1", "http://www.w3.org/2000/09/xmldsig#rsa-sha1"},
    {dgstSHA256, "http://www.w3.org/2001/04/xmlenc#sha256",
     "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"},
    {dgstSHA512, "http://www.w3.org/2001/04/xmlenc#sha512",
     "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512"},
};

// The member pointer selects which URI column to compare: the rsa-sha256 URI gives dgstSHA256
// against AssinaturaRSA but matches nothing against Metodo. An empty text, as from a missing
// element, matches no row, and d is left untouched on failure.
bool DigestDoAlgoritmo(const std::string& algoritmo, const char* TAlgoritmoDigest::*coluna,
                       TSSLDgst& d) {
  for (const TAlgoritmoDigest& a : kAlgoritmosDigest) {
    if (algoritmo == a.*coluna) {
      d = a.Digest;
      return true;
    }
  }
  return false;
}

bool Digest(std::string_view dados, TSSLDgst d, std::string& saida) {
  return TCertificadoOpenSSL::CalcularDigest(dados, DigestOpenSSL(d), saida);
}

// A Signature element of a document, signed or checked as it says: its
// references (the whole document, or an element by its Id attribute), the
// enveloped and inclusive C14N 1.0 transforms, and the digest and RSA
// algorithms it names. Anything else is refused.
class TObjetoAssinatura {
public:
  // The document is borrowed and must outlive this object. DefinirAssinatura has to succeed before
  // Assinar or Verificar is called.
  TObjetoAssinatura(xmlDocPtr doc, std::string atributoId)
      : doc_(doc), atributoId_(std::move(atributoId)) {}

  // Accepts only an XML-DSig Signature element.
  bool DefinirAssinatura(xmlNodePtr no) {
    assinatura_ = EhDSig(no, "Signature") ? no : nullptr;
    return assinatura_ != nullptr;
  }
  xmlNodePtr Assinatura() const { return assinatura_; }

  // Fills every DigestValue and the SignatureValue and writes the key's
  // certificates into KeyInfo.
  bool Assinar(const TChaveAssinaturaMsXml& chave, std::string& erro) {
    // Computes the reference digests before anything is written into the tree; the steps below
    // depend on that order.
    if (!LerSignedInfo(erro)) return false;
    for (TReferencia& r : referencias_)
      xmlNodeSetContent(r.DigestValue, X(rtl::EncodeBase64(r.Digerido).c_str()));
    std::string canonico, valor;
    // SignedInfo is canonicalised only now because the RSA signature covers the DigestValue texts
    // just written. Doing it earlier would sign the template's old values.
    if (!CanonizarSignedInfo(canonico, erro)) return false;
    xmlNodePtr noValor = FilhoDSig(assinatura_, "SignatureValue");
    if (!noValor) {
      erro = "SignatureValue";
      return false;
    }
    // An unset function, a failed call and an empty signature are all treated as the same failure.
    if (!chave.Assinar || !chave.Assinar(canonico, digestAssinatura_, valor) || valor.empty()) {
      erro = "RSA";
      return false;
    }
    // SignatureValue and KeyInfo lie outside SignedInfo, so filling them now does not change the
    // bytes that were signed.
    xmlNodeSetContent(noValor, X(rtl::EncodeBase64(valor).c_str()));
    EscreverCertificados(noValor, chave.Certificados);
    return true;
  }

  // Whether every reference and the signature value agree with the document
  // and the certificate; erro says what does not. Each reference must name the
  // one element a reader takes (xmllib::ElementoReferenciado).
  bool Verificar(const TCertificadoOpenSSL& certificado, const std::string& nomeAssinado,
                 std::string& erro) {
    // Must be set before LerSignedInfo, since CalcularReferencia picks its element lookup by this
    // flag. It is not cleared again.
    verificando_ = true;
    nomeAssinado_ = nomeAssinado;
    if (!LerSignedInfo(erro)) return false;
    for (const TReferencia& r : referencias_) {
      std::string informado;
      // The comparison is between raw digest bytes, so the way the base64 text is wrapped does not
      // matter.
      if (!Decodificar(r.DigestValue, informado) || informado != r.Digerido) {
        erro = rtl::StringReplace(kErroDigestNaoConfere, "%s",
                                  nomeAssinado.empty() ? r.Nome : nomeAssinado, rtl::rfNone);
        return false;
      }
    }
    std::string canonico, valor;
    if (!CanonizarSignedInfo(canonico, erro)) return false;
    // Matching digests only show that the content agrees with SignedInfo; this step ties
    // SignedInfo to the certificate's key. Only a result of 1 is accepted, and a missing or
    // undecodable SignatureValue gives the same message as a wrong one.
    if (!Decodificar(FilhoDSig(assinatura_, "SignatureValue"), valor) ||
        certificado.Verificar(canonico, DigestOpenSSL(digestAssinatura_), valor) != 1) {
      erro = kErroSignatureNaoConfere;
      return false;
    }
    return true;
  }

private:
  struct TReferencia {
    // Points into the document and is not owned; Assinar writes to it and Verificar reads from it.
    xmlNodePtr DigestValue = nullptr;
    std::string Nome;      // of what it covers, for messages: its Id, or the root's name
    std::string Digerido;  // the digest of what the reference covers
  };

  // Shared by signing and checking, so both accept the same algorithms. Leaves signedInfo_,
  // digestAssinatura_ and referencias_ ready for the caller, and stops at the first problem.
  bool LerSignedInfo(std::string& erro) {
    referencias_.clear();
    signedInfo_ = FilhoDSig(assinatura_, "SignedInfo");
    if (!signedInfo_) {
      erro = "SignedInfo não encontrado";
      return false;
    }
    const std::string c14n = Atributo(FilhoDSig(signedInfo_, "CanonicalizationMethod"), "Algorithm");
    if (c14n != kC14N) {
      erro = "Algoritmo de canonicalização não suportado: \"" + c14n + "\"";
      return false;
    }
    const std::string metodo = Atributo(FilhoDSig(signedInfo_, "SignatureMethod"), "Algorithm");
    if (!DigestDoAlgoritmo(metodo, &TAlgoritmoDigest::AssinaturaRSA, digestAssinatura_)) {
      erro = "Algoritmo de assinatura não suportado: \"" + metodo + "\"";
      return false;
    }
    for (xmlNodePtr c = signedInfo_->children; c; c = c->next) {
      if (!EhDSig(c, "Reference")) continue;
      TReferencia r;
      if (!CalcularReferencia(c, r, erro)) return false;
      referencias_.push_back(std::move(r));
    }
    // With no reference the loops in Assinar and Verificar would have nothing to do, and a
    // signature covering no content would go through.
    if (referencias_.empty()) {
      erro = "Reference não encontrado";
      return false;
    }
    return true;
  }

  bool CalcularReferencia(xmlNodePtr referencia, TReferencia& r, std::string& erro) {
    // Atributo returns an empty string for both a missing and an empty URI, but an empty URI means
    // the whole document, so absence has to be ruled out here.
    if (!xmlHasProp(referencia, X("URI"))) {
      erro = "Reference sem URI";
      return false;
    }
    const std::string uri = Atributo(referencia, "URI");
    xmlNodePtr elemento = nullptr;
    if (uri.empty()) {
      // The root is never null here, because Carregar discards a document that has none.
      elemento = xmlDocGetRootElement(doc_);
      r.Nome = TextoDe(elemento->name);
    } else if (uri[0] == '#' && uri.size() > 1) {
      // For "#A1" the name is "A1". A lone "#" or a URI of another form, such as "a.xml", skips
      // both branches and is refused below as not found.
      r.Nome = uri.substr(1);
      // Checking uses the stricter lookup, which sets its own message; signing takes the first
      // element whose attribute holds the id.
      if (verificando_) {
        elemento = xmllib::ElementoReferenciado(assinatura_, uri, atributoId_, nomeAssinado_, erro);
        if (!elemento) return false;
      } else {
        elemento = ElementoPorId(doc_, atributoId_, r.Nome);
      }
    }
    if (!elemento) {
      erro = "Elemento da referência \"" + uri + "\" não encontrado";
      return false;
    }

    // Transforms are reduced to this one flag. Canonicalisation is applied below in any case, so
    // listing it changes nothing, and with no Transforms element the Signature is not left out.
    bool envelopada = false;
    if (xmlNodePtr transforms = FilhoDSig(referencia, "Transforms")) {
      for (xmlNodePtr t = transforms->children; t; t = t->next) {
        if (t->type != XML_ELEMENT_NODE) continue;
        // Any element other than a ds:Transform yields an empty algorithm and is refused, while
        // text and comments between transforms are skipped.
        const std::string algoritmo = EhDSig(t, "Transform") ? Atributo(t, "Algorithm") : "";
        if (algoritmo == kEnveloped) {
          envelopada = true;
        } else if (algoritmo != kC14N) {
          erro = "Transformação não suportada: \"" + algoritmo + "\"";
          return false;
        }
      }
    }
    const std::string metodo = Atributo(FilhoDSig(referencia, "DigestMethod"), "Algorithm");
    TSSLDgst digest = dgstSHA1;
    if (!DigestDoAlgoritmo(metodo, &TAlgoritmoDigest::Metodo, digest)) {
      erro = "Algoritmo de digest não suportado: \"" + metodo + "\"";
      return false;
    }
    r.DigestValue = FilhoDSig(referencia, "DigestValue");
    if (!r.DigestValue) {
      erro = "DigestValue não encontrado";
      return false;
    }
    std::string canonico;
    // With the enveloped transform the Signature is left out of the canonical text. Otherwise
    // writing the digest and signature values into it would change the very content being
    // digested.
    if (!xmllib::Canonizar(doc_, {elemento, envelopada ? assinatura_ : nullptr}, canonico) ||
        !Digest(canonico, digest, r.Digerido)) {
      erro = "Erro ao aplicar transformação C14N";
      return false;
    }
    return true;
  }

  // SignedInfo is canonicalised in place, not as a detached copy, because inclusive C14N also
  // writes namespace declarations inherited from ancestors.
  bool CanonizarSignedInfo(std::string& saida, std::string& erro) {
    if (!xmllib::Canonizar(doc_, {signedInfo_, nullptr}, saida)) {
      erro = "Erro ao aplicar transformação C14N";
      return false;
    }
    return true;
  }

  // KeyInfo holds one X509Data with the certificates, in place of what it held.
  void EscreverCertificados(xmlNodePtr noValor, const std::vector<std::string>& certificados) {
    // With no certificates to write, the existing KeyInfo is left exactly as it was.
    if (certificados.empty()) return;
    xmlNsPtr ns = assinatura_->ns;
    xmlNodePtr keyInfo = FilhoDSig(assinatura_, "KeyInfo");
    // XML-DSig fixes the order of the children, with KeyInfo after SignatureValue, hence the
    // insertion as its next sibling.
    if (!keyInfo) {
      keyInfo = xmlNewDocNode(doc_, ns, X("KeyInfo"), nullptr);
      xmlAddNextSibling(noValor, keyInfo);
    }
    while (xmlNodePtr c = keyInfo->children) {
      // A node must be unlinked before it is freed, or the parent would keep a dangling pointer;
      // unlinking also moves children on to the next node, which ends the loop.
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    xmlNodePtr dados = xmlNewChild(keyInfo, ns, X("X509Data"), nullptr);
    for (const std::string& c : certificados) xmlNewChild(dados, ns, X("X509Certificate"), X(c.c_str()));
  }

  xmlDocPtr doc_;
  std::string atributoId_;
  bool verificando_ = false;
  std::string nomeAssinado_;
  xmlNodePtr assinatura_ = nullptr;
  xmlNodePtr signedInfo_ = nullptr;
  // Taken from SignatureMethod and used for SignedInfo only; each reference names its own digest,
  // which may differ.
  TSSLDgst digestAssinatura_ = dgstSHA1;
  std::vector<TReferencia> referencias_;
};

// A document as the checks load it, with the parser's first error when it
// was refused (the one that MSXML's parseError reports).
struct TCarga {
  // Owns the parsed tree, so the TCarga must stay alive while any node pointer from it is in use.
  xmllib::TLeituraXml Leitura;
  bool TemErro = false;
  int Codigo = 0;
  int Linha = 0;
  int Coluna = 0;
  std::string Motivo;
};

TCarga Carregar(const std::string& xml) {
  TCarga carga;
  // The handler installed below receives the address of a local variable, so the previous handler
  // and its context are saved here and put back right after parsing.
  void* contextoAnterior = xmlStructuredErrorContext;
  xmlStructuredErrorFunc anterior = xmlStructuredError;
  xmlSetStructuredErrorFunc(&carga, [](void* dados, xmlErrorPtr e) {
    auto* c = static_cast<TCarga*>(dados);
    // Warnings are ignored, and only the first error is kept, because later ones are often
    // consequences of it.
    if (!e || c->TemErro || e->level < XML_ERR_ERROR) return;
    c->TemErro = true;
    c->Codigo = e->code;
    c->Linha = e->line;
    // For parser errors libxml2 stores the column in int2.
    c->Coluna = e->int2;
    c->Motivo = TextoDe(reinterpret_cast<const xmlChar*>(e->message));
  });
  carga.Leitura = xmllib::LerXml(xml);
  xmlSetStructuredErrorFunc(contextoAnterior, anterior);
  // Turns a tree without a root element into a failed load, so callers that find Doc set can rely
  // on a root.
  if (carga.Leitura.Doc && !xmlDocGetRootElement(carga.Leitura.Doc.get())) {
    carga.Leitura.Doc.reset();
    carga.Leitura.Falha = xmllib::TFalhaLeitura::XmlInvalido;
  }
  // The DOCTYPE message replaces whatever the parser reported; the reader's own detail is used
  // only when no parser error was caught.
  if (carga.Leitura.Falha == xmllib::TFalhaLeitura::Doctype)
    carga.Motivo = "declaração DOCTYPE não é aceita";
  else if (carga.Motivo.empty())
    carga.Motivo = carga.Leitura.Detalhe;
  while (!carga.Motivo.empty() && (carga.Motivo.back() == '\n' || carga.Motivo.back() == '\r'))
    carga.Motivo.pop_back();
  return carga;
}

std::string ErroDeCarga(const TCarga& c) {
  return "Não foi possível carregar o arquivo.\r\nErr: " + rtl::IntToStr(c.Codigo) +
         ", Lin: " + rtl::IntToStr(c.Linha) + ", Pos: " + rtl::IntToStr(c.Coluna) + " - " +
         c.Motivo;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDFeSSLXmlSignMsXml

TDFeSSLXmlSignMsXml::TDFeSSLXmlSignMsXml(TDFeSSL* ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

std::string TDFeSSLXmlSignMsXml::AssinarDocumento(
    const std::string& ConteudoXML, const std::string& docElement,
    const std::string& SignatureNode, const std::string& SelectionNamespaces,
    const std::string& IdSignature, const std::string& AtributoId, const TModoAssinatura& Modo) {
  xmllib::InicializarLibXml2();
  std::string noAssinatura = SignatureNode;
  std::string prefixos = SelectionNamespaces;
  AplicarPadroes(noAssinatura, prefixos);

  // The result carries no line break, so none may be signed.
  std::string xml = SemQuebrasDeLinha(ConteudoXML);
  // With the default path an existing signature serves as the template and is filled again. The
  // insertion works on text, so it has to come before parsing.
  if (!foundation::PossuiAssinaturaXML(xml) || noAssinatura != kNoPadrao)
    xml = InserirTemplateAssinatura(xml, false, docElement, IdSignature, AtributoId);

  const TCarga carga = Carregar(xml);
  if (!carga.Leitura.Doc) throw EVstDFeException("Não foi possível carregar XML\r\n" + xml);
  xmlDocPtr doc = carga.Leitura.Doc.get();

  TPrefixos declarados;
  if (!LerPrefixos(prefixos, declarados))
    throw EVstDFeException("SelectionNamespaces inválido: " + prefixos);

  TObjetoAssinatura assinatura(doc, AtributoId.empty() ? std::string("Id") : AtributoId);
  // The search starts at the document node, not the root, so that a Signature that is itself the
  // root can also be selected.
  if (!assinatura.DefinirAssinatura(
          SelecionarNo(doc, reinterpret_cast<xmlNodePtr>(doc), noAssinatura, declarados)))
    throw EVstDFeException(Modo.ErroNoAssinatura);

  // The key is requested only once the Signature node is known to exist; CriarChave may raise its
  // own, more specific message.
  const TChaveAssinaturaMsXml chave = Modo.CriarChave();
  std::string erro;
  if (!assinatura.Assinar(chave, erro)) throw EVstDFeException("Assinatura Falhou.");

  const std::string certificado =
      Modo.CertificadoDoRegistro ? FpDFeSSL->DadosCertificado().CertificadoDER : std::string();
  return AjustarAssinatura(xmllib::SalvarXml(doc, false), certificado);
}

std::string TDFeSSLXmlSignMsXml::Assinar(const std::string& ConteudoXML,
                                         const std::string& docElement, const std::string&,
                                         const std::string& SignatureNode,
                                         const std::string& SelectionNamespaces,
                                         const std::string& IdSignature,
                                         const std::string& AtributoId) {
  TDFeSSL& ssl = *FpDFeSSL;
  // Comes first because the code below reads the owner's key and certificate data.
  ssl.GarantirCertificado();

  TModoAssinatura modo;
  modo.ErroNoAssinatura = "Erro ao encontrar nó para Assinatura";
  modo.CertificadoDoRegistro = true;
  // The key of the certificate back-end's certificate.
  modo.CriarChave = [&ssl] {
    if (!ssl.ChavePrivadaCertificado())
      throw EVstDFeException("Falha ao obter a Chave Privada do Certificado para Assinatura.");
    TChaveAssinaturaMsXml chave;
    chave.Assinar = [&ssl](std::string_view dados, TSSLDgst digest, std::string& saida) {
      // An exception from the owner becomes false, which AssinarDocumento reports as a failed
      // signature. The output is binary, since TObjetoAssinatura does the base64 encoding itself.
      try {
        saida = ssl.CalcHash(dados, digest, fhBinario, true);
      } catch (const rtl::Exception&) {
        return false;
      }
      return true;
    };
    chave.Certificados = {ssl.DadosCertificado().CertificadoDER};
    return chave;
  };
  return AssinarDocumento(ConteudoXML, docElement, SignatureNode, SelectionNamespaces, IdSignature,
                          AtributoId, modo);
}

bool TDFeSSLXmlSignMsXml::Validar(const std::string& ConteudoXML, const std::string& ArquivoSchema,
                                  std::string& MensagemErro) {
  xmllib::InicializarLibXml2();
  MensagemErro.clear();
  const TCarga carga = Carregar(ConteudoXML);
  if (!carga.Leitura.Doc) {
    MensagemErro = ErroDeCarga(carga);
    return false;
  }

  // The schema is added under the owner's namespace, which must be its own.
  xmllib::TFalhaSchema falha = xmllib::TFalhaSchema::Nenhuma;
  // The shared pointer is held until the function returns, keeping the schema alive while the
  // validation context refers to it.
  const std::shared_ptr<const xmllib::TSchemaXml> schema =
      xmllib::SchemaDoArquivo(ArquivoSchema, falha);
  if (!schema) {
    MensagemErro = "Erro: Schema inválido: " + ArquivoSchema;
    return false;
  }
  const std::string& ns = FpDFeSSL->NameSpaceURI;
  // A schema without a target namespace reads as empty here, so it is accepted only when the
  // owner's NameSpaceURI is empty too.
  if (TextoDe(schema->Schema()->targetNamespace) != ns) {
    MensagemErro = "O Schema " + ArquivoSchema + " não é do namespace \"" + ns + "\"";
    return false;
  }

  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema->Schema());
  if (!vctx) {
    MensagemErro = kErroSchemaIndefinido;
    return false;
  }
  struct TPrimeiroErro {
    bool tem = false;
    std::string motivo;
  } primeiro;
  xmlSchemaSetValidStructuredErrors(
      vctx,
      [](void* dados, xmlErrorPtr e) {
        auto* p = static_cast<TPrimeiroErro*>(dados);
        // Later errors are ignored, so the message names the first violation found.
        if (!e || p->tem) return;
        p->tem = true;
        p->motivo = TextoDe(reinterpret_cast<const xmlChar*>(e->message));
        while (!p->motivo.empty() && (p->motivo.back() == '\n' || p->motivo.back() == '\r'))
          p->motivo.pop_back();
      },
      &primeiro);
  const int resultado = xmlSchemaValidateDoc(vctx, carga.Leitura.Doc.get());
  xmlSchemaFreeValidCtxt(vctx);
  // libxml2 returns 0 for a valid document, a positive code for an invalid one and -1 for an
  // internal error. The last may come without a message, hence the generic text.
  if (resultado == 0) return true;
  MensagemErro = primeiro.tem ? primeiro.motivo : std::string(kErroSchemaIndefinido);
  return false;
}

bool TDFeSSLXmlSignMsXml::ValidarAssinatura(const std::string& ConteudoXML,
                                            std::string& MensagemErro,
                                            const std::string& infElement,
                                            const std::string& SignatureNode,
                                            const std::string& SelectionNamespaces) {
  MensagemErro.clear();
  std::string noAssinatura = SignatureNode;
  std::string prefixos = SelectionNamespaces;
  AplicarPadroes(noAssinatura, prefixos);
  xmllib::InicializarLibXml2();

  const TCarga carga = Carregar(ConteudoXML);
  if (!carga.Leitura.Doc) {
    MensagemErro = "Não foi possível carregar o arquivo.";
    return false;
  }
  xmlDocPtr doc = carga.Leitura.Doc.get();
  TPrefixos declarados;
  if (!LerPrefixos(prefixos, declarados)) {
    MensagemErro = "SelectionNamespaces inválido: " + prefixos;
    return false;
  }

  TObjetoAssinatura assinatura(doc, "Id");
  if (!assinatura.DefinirAssinatura(
          SelecionarNo(doc, reinterpret_cast<xmlNodePtr>(doc), noAssinatura, declarados))) {
    MensagemErro = "Não foi possível ler o nó de Assinatura (" + noAssinatura + ")";
    return false;
  }
  // Searching from the chosen Signature avoids picking up the certificate of another signature in
  // the same document; the first one in document order is used.
  xmlNodePtr noCertificado =
      SelecionarNo(doc, assinatura.Assinatura(), kCaminhoCertificado, declarados);
  if (!noCertificado) {
    MensagemErro = "Erro ao ler <X509Data> da Assinatura";
    return false;
  }
  std::string der;
  TCertificadoOpenSSL certificado;
  // The key comes from the document itself, so a true answer means that content and certificate
  // agree, not that the signer is known.
  if (!Decodificar(noCertificado, der) || !certificado.CarregarDER(der)) {
    MensagemErro = "Erro obter a Chave Publica de <X509Certificate>";
    return false;
  }
  std::string erro;
  // infElement goes along both for the element lookup and as the name shown in a digest mismatch;
  // when it is empty, the message uses the reference's own name.
  if (!assinatura.Verificar(certificado, infElement, erro)) {
    MensagemErro = "Erro ao verificar assinatura do arquivo: " + erro;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// TDFeSSLXmlSignMsXmlCapicom

TDFeSSLXmlSignMsXmlCapicom::TDFeSSLXmlSignMsXmlCapicom(TDFeSSL* ADFeSSL)
    : TDFeSSLXmlSignMsXml(ADFeSSL) {}

std::string TDFeSSLXmlSignMsXmlCapicom::Assinar(const std::string& ConteudoXML,
                                                const std::string& docElement, const std::string&,
                                                const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces,
                                                const std::string& IdSignature,
                                                const std::string& AtributoId) {
  TDFeSSL& ssl = *FpDFeSSL;
  auto* capicom = dynamic_cast<TDFeCapicom*>(&ssl.SSLCryptClass());
  // This variant needs the CAPICOM certificate and store, which the general crypt interface does
  // not offer, so any other back-end is refused before a certificate is loaded.
  if (!capicom) throw EVstDFeException("Erro de configuração. SSLCryptClass não é TDFeCapicom");
  ssl.GarantirCertificado();

  TModoAssinatura modo;
  modo.ErroNoAssinatura = "É preciso carregar o template antes de assinar.";
  // AjustarAssinatura then receives an empty certificate instead of the owner's.
  modo.CertificadoDoRegistro = false;
  // The key of the CAPICOM certificate; KeyInfo gets the memory store's certificates.
  modo.CriarChave = [capicom] {
    const TCertificadoCapicom* cert = capicom->CertificadoCapicom();
    if (!cert || !cert->TemChavePrivada()) throw EVstDFeException("Erro ao criar a chave do CSP.");
    TChaveAssinaturaMsXml chave;
    // Signs with the certificate's own core instead of the owner's CalcHash. The captured pointer
    // must stay valid until AssinarDocumento has used the key.
    chave.Assinar = [cert](std::string_view dados, TSSLDgst digest, std::string& saida) {
      return cert->Nucleo().Assinar(dados, DigestOpenSSL(digest), saida);
    };
    // Store items are numbered from 1: a Count of 2 adds Item(1) and Item(2). With no store the
    // list stays empty, and EscreverCertificados leaves KeyInfo untouched.
    if (const TStoreCapicom* store = capicom->StoreCapicom())
      for (int i = 1; i <= store->Count(); ++i)
        chave.Certificados.push_back(store->Item(i)->Nucleo().DERBase64());
    return chave;
  };
  return AssinarDocumento(ConteudoXML, docElement, SignatureNode, SelectionNamespaces, IdSignature,
                          AtributoId, modo);
}

}  // namespace dfe
