#include "dfe/backends/ssl_xmlsign_libxml2.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "dfe/backends/certificado_openssl.h"
#include "dfe/backends/xml_lib.h"
#include "dfe/backends/xml_texto.h"
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/dfe_util.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace dfe {

using foundation::EVstDFeException;

namespace {

constexpr const char* kNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

constexpr const char* kErroLeitura = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
constexpr const char* kErroDoctype =
    "Erro: Falha ao interpretar o XML \"xmlParseDoc\": declaração DOCTYPE não é aceita";
constexpr const char* kErroRaiz = "Erro: Falha ao localizar o nó Raiz";
constexpr const char* kErroNoAssinatura = "Erro: Falha ao localizar o nó de Assinatura";
constexpr const char* kErroC14N = "Erro ao aplicar transformação C14N";
constexpr const char* kErroNenhumElemento = "Nenhum elemento encontrado";
constexpr const char* kErroDigestValue = "Node DigestValue não encontrado";
constexpr const char* kErroSignatureValue = "Node SignatureValue não encontrado";
constexpr const char* kErroX509 = "X509Certificate não encontrado";
constexpr const char* kErroCertificadoXml = "Erro ao ler o Certificado do XML (X509Certificate)";
constexpr const char* kErroSchemaIndefinido = "Erro indefinido, ao validar o Documento com o Schema";
constexpr const char* kErroContextoValidacao = "Erro: Não foi possivel criar um contexto para o Schema";
constexpr const char* kErroSchemaInvalido = "Erro: Schema inválido";
constexpr const char* kErroContextoSchema =
    "Error: não foi possivel criar um contexto de validação para o Schema";
constexpr const char* kErroDigestNaoConfere = "DigestValue não confere. Conteúdo de \"%s\" foi alterado";
constexpr const char* kErroSignatureNaoConfere =
    "SignatureValue não confere. A assinatura não corresponde ao Certificado do XML";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string TextoDe(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

std::string ConteudoDe(xmlNodePtr no) {
  xmlChar* c = xmlNodeGetContent(no);
  std::string r = TextoDe(c);
  xmlFree(c);
  return r;
}

// The name after its first ":" (the local part of a prefixed name).
std::string NomeLocal(const std::string& nome) {
  const size_t p = nome.find(':');
  return p == std::string::npos ? nome : nome.substr(p + 1);
}

std::string TextoDaFalha(const xmllib::TLeituraXml& leitura) {
  return leitura.Falha == xmllib::TFalhaLeitura::Doctype ? kErroDoctype : kErroLeitura;
}

// ---- parse ----

xmllib::TXmlDoc LerOuFalhar(std::string_view xml) {
  xmllib::TLeituraXml leitura = xmllib::LerXml(xml);
  if (!leitura.Doc || !xmlDocGetRootElement(leitura.Doc.get()))
    throw EVstDFeException(TextoDaFalha(leitura));
  return std::move(leitura.Doc);
}

// ---- locating nodes ----

// An element of that name and, when the namespace is given, of that namespace.
bool Corresponde(xmlNodePtr no, const std::string& nome, const std::string& ns) {
  if (!no || no->type != XML_ELEMENT_NODE || !xmlStrEqual(no->name, X(nome.c_str()))) return false;
  if (ns.empty()) return true;
  return no->ns && no->ns->href && xmlStrEqual(no->ns->href, X(ns.c_str()));
}

// The node itself when it matches, else the first match among its
// descendants in document order; null when none or when the name is blank.
xmlNodePtr LocalizarNo(xmlNodePtr no, const std::string& nome, const std::string& ns) {
  if (!no || rtl::Trim(nome).empty()) return nullptr;
  if (Corresponde(no, nome, ns)) return no;
  xmlNodePtr n = no->children;
  while (n && n != no) {
    if (Corresponde(n, nome, ns)) return n;
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n != no && !n->next) n = n->parent;
    if (n != no) n = n->next;
  }
  return nullptr;
}

// The existing signature: searched beside the signed element (its parent's
// last child and its following siblings), then at the end of the root. Null
// with the message when there is none.
xmlNodePtr ProcurarAssinatura(xmlDocPtr doc, const std::string& noAssinatura,
                              const std::string& elementoAssinado, const std::string& ns,
                              const char*& erro) {
  xmlNodePtr raiz = xmlDocGetRootElement(doc);
  erro = kErroRaiz;
  if (!raiz) return nullptr;

  xmlNodePtr inicio = raiz;
  const std::string nomeAssinado = NomeLocal(elementoAssinado);
  if (!nomeAssinado.empty()) {
    inicio = LocalizarNo(raiz, nomeAssinado, "");
    if (!inicio) return nullptr;
    if (inicio->parent && inicio->parent->type == XML_ELEMENT_NODE) inicio = inicio->parent;
  }

  // Only elements can match, so the last element child stands for the last
  // child (an indented document ends its children with blanks).
  auto procurar = [&](xmlNodePtr base) -> xmlNodePtr {
    xmlNodePtr ultimo = xmlLastElementChild(base);
    if (Corresponde(ultimo, noAssinatura, ns)) return ultimo;
    for (xmlNodePtr s = base->next; s; s = s->next)
      if (Corresponde(s, noAssinatura, ns)) return s;
    return nullptr;
  };
  xmlNodePtr achado = procurar(inicio);
  if (!achado) achado = procurar(raiz);
  erro = achado ? nullptr : kErroNoAssinatura;
  return achado;
}

xmlNodePtr LocalizarAssinatura(xmlDocPtr doc, const std::string& noAssinatura,
                               const std::string& elementoAssinado, const std::string& ns) {
  const char* erro = nullptr;
  xmlNodePtr achado = ProcurarAssinatura(doc, noAssinatura, elementoAssinado, ns, erro);
  if (!achado) throw EVstDFeException(erro);
  return achado;
}

// The element whose signature is made or checked: of that local name and,
// when several share it, the one whose Id attribute is the reference; the
// first of that name when none carries it.
xmlNodePtr ElementoAssinado(xmlDocPtr doc, const std::string& nome, const std::string& id,
                            const std::string& atributoId) {
  const std::string local = NomeLocal(nome);
  xmlNodePtr raiz = xmlDocGetRootElement(doc);
  if (!raiz || local.empty()) return nullptr;
  xmlNodePtr primeiro = nullptr;
  xmlNodePtr achado = xmllib::ParaCadaElemento(raiz, [&](xmlNodePtr n) {
    if (!xmlStrEqual(n->name, X(local.c_str()))) return false;
    if (id.empty()) return true;
    if (!primeiro) primeiro = n;
    xmlChar* valor = xmlGetProp(n, X(atributoId.c_str()));
    const bool eh = valor && xmlStrEqual(valor, X(id.c_str()));
    xmlFree(valor);
    return eh;
  });
  return achado ? achado : primeiro;
}

// ---- canonicalise ----

std::string CanonizarElemento(xmlDocPtr doc, xmlNodePtr elemento, xmlNodePtr excluido) {
  if (!elemento) throw EVstDFeException(kErroNenhumElemento);
  std::string canonico, erro;
  if (!xmllib::Canonizar(doc, {elemento, excluido}, canonico, &erro))
    throw EVstDFeException(erro.empty() ? std::string(kErroC14N) : std::string(kErroC14N) + ": " + erro);
  return canonico;
}

// ---- template ----

// The template's elements become the last children of the root element;
// returns the last one appended.
xmlNodePtr AnexarTemplate(xmlDocPtr doc, const std::string& modelo) {
  xmlNodePtr raiz = xmlDocGetRootElement(doc);
  if (!raiz) throw EVstDFeException(kErroRaiz);
  // Parsed in the root's context, straight into the document.
  xmlNodePtr lista = nullptr;
  const xmlParserErrors r =
      xmlParseInNodeContext(raiz, modelo.data(), static_cast<int>(modelo.size()),
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING, &lista);
  if (r != XML_ERR_OK) {
    xmlFreeNodeList(lista);
    throw EVstDFeException(kErroLeitura);
  }
  xmlNodePtr ultimo = nullptr;
  while (lista) {
    xmlNodePtr c = lista;
    lista = lista->next;
    c->next = nullptr;
    if (lista) lista->prev = nullptr;
    c = xmlAddChild(raiz, c);
    if (c && c->type == XML_ELEMENT_NODE) ultimo = c;
  }
  if (!ultimo) throw EVstDFeException(kErroNoAssinatura);
  return ultimo;
}

void Preencher(xmlNodePtr assinatura, const char* nome, const std::string& valor,
               const char* erro) {
  xmlNodePtr no = LocalizarNo(assinatura, nome, "");
  if (!no) throw EVstDFeException(erro);
  xmlNodeSetContent(no, X(valor.c_str()));
}

// The digest the template declares for the setting: SHA-256 and SHA-512 as
// set, SHA-1 for every other kind.
TSSLDgst DigestDoTemplate(TSSLDgst d) {
  return (d == dgstSHA256 || d == dgstSHA512) ? d : dgstSHA1;
}

std::string Base64DoNo(xmlNodePtr no) {
  try {
    return rtl::DecodeBase64(ConteudoDe(no));
  } catch (const rtl::Exception&) {
    return {};
  }
}

// The text of the document with the signature element (its text) written
// before the end tag of the root (named raiz), as SalvarXml would write the
// whole; false when the text holds something SalvarXml would write
// differently (a byte-order mark, anything after the root element). The
// caller has made sure there is no "/>" in it (SalvarXml writes an empty
// element out in full, and a ">" in text as a reference).
bool Anexar(std::string_view texto, const std::string& raiz, const std::string& elemento,
            bool comDeclaracao, std::string& resultado) {
  const std::string fim = "</" + raiz + ">";
  const size_t p = texto.rfind(fim);
  if (p == std::string::npos) return false;
  for (size_t i = p + fim.size(); i < texto.size(); ++i)
    if (texto[i] != ' ' && texto[i] != '\t') return false;
  // What precedes the end tag, without its declaration and leading blanks.
  std::string_view corpo = rtl::TrimLeftView(texto.substr(0, p));
  if (corpo.starts_with("<?xml")) {
    const size_t e = corpo.find("?>");
    if (e != std::string_view::npos) corpo = rtl::TrimLeftView(corpo.substr(e + 2));
  }
  if (!corpo.starts_with('<') || corpo.starts_with("<?") || corpo.starts_with("<!")) return false;
  resultado.clear();
  resultado.reserve((comDeclaracao ? std::strlen(kDeclaracaoUTF8) : 0) + corpo.size() +
                    elemento.size() + fim.size());
  if (comDeclaracao) resultado = kDeclaracaoUTF8;
  resultado += corpo;
  resultado += elemento;
  resultado += fim;
  return true;
}

bool Anexar(std::string_view texto, xmlNodePtr assinatura, bool comDeclaracao,
            std::string& resultado) {
  if (texto.find("/>") != std::string::npos) return false;
  xmlNodePtr raiz = assinatura->parent;
  std::string nome = TextoDe(raiz->name);
  if (raiz->ns && raiz->ns->prefix) nome = TextoDe(raiz->ns->prefix) + ":" + nome;
  return Anexar(texto, nome, xmllib::SalvarElemento(assinatura), comDeclaracao, resultado);
}

bool Base64Simples(std::string_view v) {
  for (const char c : v) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '/' || c == '=';
    if (!ok) return false;
  }
  return true;
}

// Puts the value between the empty element's tags in the template text.
bool PreencherTexto(std::string& modelo, std::string_view nome, std::string_view valor) {
  std::string vazio = rtl::Concat("<", nome, "></");
  vazio += nome;
  vazio += '>';
  const size_t p = modelo.find(vazio);
  if (p == std::string::npos || !Base64Simples(valor)) return false;
  modelo.insert(p + nome.size() + 2, valor);
  return true;
}

// The signature of text of the simple form (what this system's writers
// produce), made without parsing it into a tree: the signed element and
// SignedInfo are canonicalised from the text, and the signature goes in
// before the root's end tag. False, before any signing, when the text is of
// any other form (an earlier signature, an empty-element tag, anything the
// one-pass reader leaves to the tree).
bool AssinarSemArvore(TDFeSSL& ssl, std::string_view texto, const std::string& docElement,
                      const std::string& infElement, const std::string& atributoId,
                      const std::string& idSignature, TSSLDgst digest, bool comDeclaracao,
                      std::string& resultado) {
  std::string uri;
  try {
    uri = foundation::ExtrairURI(texto, atributoId);
  } catch (const rtl::Exception&) {
    return false;  // the tree road reports it, after any fault of the text itself
  }
  // The signed element's digest is taken as its canonical form is made,
  // without a copy of the form (a digest is the same whoever computes it).
  xmllib::TResumoTexto resumo;
  const std::string local = NomeLocal(uri.empty() ? docElement : infElement);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), DigestOpenSSL(digest), nullptr) != 1) return false;
  bool digerido = true;
  size_t tamanho = 0;
  const xmllib::TConsumidorTexto digerir = [&](std::string_view parte) {
    tamanho += parte.size();
    if (EVP_DigestUpdate(ctx.get(), parte.data(), parte.size()) != 1) digerido = false;
  };
  if (!xmllib::CanonizarTexto(texto, {local, atributoId, uri}, digerir, &resumo) || !digerido ||
      tamanho == 0 || resumo.BarraMaior || resumo.Assinatura)
    return false;
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), bytes, &n) != 1) return false;
  const std::string valorDigest =
      rtl::Trim(rtl::EncodeBase64(std::string_view(reinterpret_cast<const char*>(bytes), n)));

  std::string modelo = foundation::GerarSignatureTemplate(uri, true, idSignature, ssl.SSLDgst);
  std::string assinatura;
  if (!xmllib::SalvarTexto(modelo, assinatura)) return false;
  if (!PreencherTexto(assinatura, "DigestValue", valorDigest)) return false;
  std::string signedInfo;
  if (!xmllib::CanonizarTexto(assinatura, {"SignedInfo", "", ""}, signedInfo) ||
      !PreencherTexto(assinatura, "SignatureValue",
                      ssl.CalcHash(signedInfo, digest, fhBase64, true)))
    return false;
  std::string certificado = ssl.DadosCertificado().CertificadoDER;
  if (certificado.empty()) {
    ssl.GarantirCertificado();
    certificado = ssl.DadosCertificado().CertificadoDER;
  }
  if (!PreencherTexto(assinatura, "X509Certificate", certificado)) return false;
  return Anexar(texto, resumo.Raiz, assinatura, comDeclaracao, resultado);
}

}  // namespace

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL* ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

void TDFeSSLXmlSignLibXml2::ForcarNoAssinatura(std::string& SignatureNode,
                                               std::string& SelectionNamespaces) {
  if (SignatureNode != "Signature") SignatureNode = "Signature";
  if (SelectionNamespaces != kNamespaceDSig) SelectionNamespaces = kNamespaceDSig;
}

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML,
                                           const std::string& docElement,
                                           const std::string& infElement,
                                           const std::string& SignatureNode,
                                           const std::string& SelectionNamespaces,
                                           const std::string& IdSignature,
                                           const std::string& AtributoId) {
  xmllib::InicializarLibXml2();
  TDFeSSL& ssl = *FpDFeSSL;

  // Line breaks go before the digest, so what is signed is what is returned.
  // The text is copied only when it has to change.
  const bool utf8 = XmlEhUTF8(ConteudoXML);
  // A text that begins with its root element (the writers' text) reads the
  // same with the UTF-8 declaration in front or without it: the one-pass
  // road takes it as it stands, and it gets the declaration only if it
  // goes down the tree road.
  const bool soElemento = !utf8 && ConteudoXML.starts_with('<') && !ConteudoXML.starts_with("<?");
  std::string proprio;
  std::string_view texto = ConteudoXML;
  if (!utf8 && !soElemento) {
    proprio = std::string(kDeclaracaoUTF8) + RemoverDeclaracaoXML(ConteudoXML);
    texto = proprio;
  }
  if (texto.find('\r') != std::string_view::npos || texto.find('\n') != std::string_view::npos) {
    if (proprio.empty()) proprio = ConteudoXML;
    std::erase_if(proprio, [](char c) { return c == '\r' || c == '\n'; });
    texto = proprio;
  }

  const std::string atributoId = AtributoId.empty() ? std::string("Id") : AtributoId;
  const TSSLDgst digest = DigestDoTemplate(ssl.SSLDgst);
  std::string resultado;
  if (AssinarSemArvore(ssl, texto, docElement, infElement, atributoId, IdSignature, digest, utf8,
                       resultado))
    return resultado;
  if (soElemento) {
    proprio = std::string(kDeclaracaoUTF8) + std::string(texto);
    texto = proprio;
  }

  xmllib::TXmlDoc doc = LerOuFalhar(texto);

  std::string noAssinatura = SignatureNode;
  std::string nsAssinatura = SelectionNamespaces;
  ForcarNoAssinatura(noAssinatura, nsAssinatura);

  const char* semAssinatura = nullptr;
  xmlNodePtr anterior =
      ProcurarAssinatura(doc.get(), noAssinatura, infElement, nsAssinatura, semAssinatura);
  if (anterior) {
    xmlUnlinkNode(anterior);
    xmlFreeNode(anterior);
  }

  const std::string uri = foundation::ExtrairURI(texto, atributoId);

  xmlNodePtr assinado =
      ElementoAssinado(doc.get(), uri.empty() ? docElement : infElement, uri, atributoId);
  const std::string valorDigest =
      ssl.CalcHash(CanonizarElemento(doc.get(), assinado, nullptr), digest, fhBase64, false);

  xmlNodePtr assinatura = AnexarTemplate(
      doc.get(), foundation::GerarSignatureTemplate(uri, true, IdSignature, ssl.SSLDgst));
  Preencher(assinatura, "DigestValue", valorDigest, kErroDigestValue);

  xmlNodePtr signedInfo = LocalizarNo(assinatura, "SignedInfo", "");
  const std::string valorAssinatura =
      ssl.CalcHash(CanonizarElemento(doc.get(), signedInfo, nullptr), digest, fhBase64, true);
  Preencher(assinatura, "SignatureValue", valorAssinatura, kErroSignatureValue);

  std::string certificado = ssl.DadosCertificado().CertificadoDER;
  if (certificado.empty()) {
    ssl.GarantirCertificado();
    certificado = ssl.DadosCertificado().CertificadoDER;
  }
  Preencher(assinatura, "X509Certificate", certificado, kErroX509);

  // The parsed text already is the document: when nothing in it needs
  // rewriting, the signature goes in before the root's end tag instead of
  // serialising the whole document again.
  if (!anterior && Anexar(texto, assinatura, utf8, resultado)) return resultado;
  return xmllib::SalvarXml(doc.get(), utf8);
}

bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML,
                                    const std::string& ArquivoSchema, std::string& MensagemErro) {
  xmllib::InicializarLibXml2();
  MensagemErro.clear();

  xmllib::TFalhaSchema falha = xmllib::TFalhaSchema::Nenhuma;
  const std::shared_ptr<const xmllib::TSchemaXml> schema =
      xmllib::SchemaDoArquivo(ArquivoSchema, falha);
  if (!schema) {
    // A text that does not parse is reported before the schema.
    xmllib::TLeituraXml leitura = xmllib::LerXml(ConteudoXML);
    if (!leitura.Doc || !xmlDocGetRootElement(leitura.Doc.get()))
      MensagemErro = TextoDaFalha(leitura);
    else
      MensagemErro =
          falha == xmllib::TFalhaSchema::Contexto ? kErroContextoSchema : kErroSchemaInvalido;
    return false;
  }
  // The common path: our compiled form says "valid" for certain; anything
  // else gets libxml2's verdict and message.
  if (schema->Compilado() && xmllib::ValidoCertamente(*schema->Compilado(), ConteudoXML))
    return true;

  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema->Schema());
  if (!vctx) {
    MensagemErro = kErroContextoValidacao;
    return false;
  }
  struct TUltimoErro {
    bool tem = false;
    int codigo = 0;
    std::string texto;
  } ultimo;
  xmlSchemaSetValidStructuredErrors(
      vctx,
      [](void* dados, xmlErrorPtr e) {
        if (!e) return;
        auto* u = static_cast<TUltimoErro*>(dados);
        u->tem = true;
        u->codigo = e->code;
        u->texto = TextoDe(reinterpret_cast<const xmlChar*>(e->message));
        while (!u->texto.empty() && (u->texto.back() == '\n' || u->texto.back() == '\r'))
          u->texto.pop_back();
      },
      &ultimo);
  // On the tree, which libxml2 checks for every constraint of the schema.
  bool valido = false;
  const xmllib::TFalhaLeitura leitura = xmllib::ValidarTexto(ConteudoXML, vctx, valido);
  xmlSchemaFreeValidCtxt(vctx);
  if (leitura != xmllib::TFalhaLeitura::Nenhuma) {
    MensagemErro = leitura == xmllib::TFalhaLeitura::Doctype ? kErroDoctype : kErroLeitura;
    return false;
  }
  const int resultado = valido ? 0 : 1;
  if (resultado == 0) return true;
  MensagemErro = ultimo.tem ? std::to_string(ultimo.codigo) + " - " + ultimo.texto
                            : std::string(kErroSchemaIndefinido);
  return false;
}

bool TDFeSSLXmlSignLibXml2::ValidarAssinatura(const std::string& ConteudoXML,
                                              std::string& MensagemErro,
                                              const std::string& infElement,
                                              const std::string& SignatureNode,
                                              const std::string& SelectionNamespaces) {
  xmllib::InicializarLibXml2();
  MensagemErro.clear();
  TDFeSSL& ssl = *FpDFeSSL;
  // The public certificate loaded for the check never stays in the owner.
  struct TDescarregar {
    TDFeSSL& ssl;
    ~TDescarregar() {
      try {
        ssl.DescarregarCertificado();
      } catch (...) {
      }
    }
  } descarregar{ssl};

  xmllib::TLeituraXml leitura = xmllib::LerXml(ConteudoXML);
  if (!leitura.Doc) {
    MensagemErro = TextoDaFalha(leitura);
    return false;
  }
  xmlDocPtr doc = leitura.Doc.get();
  if (!xmlDocGetRootElement(doc)) {
    MensagemErro = kErroRaiz;
    return false;
  }

  std::string noAssinatura = SignatureNode;
  std::string nsAssinatura = SelectionNamespaces;
  ForcarNoAssinatura(noAssinatura, nsAssinatura);
  xmlNodePtr assinatura = LocalizarAssinatura(doc, noAssinatura, infElement, nsAssinatura);
  if (TextoDe(assinatura->name) != noAssinatura) {
    MensagemErro = kErroNoAssinatura;
    return false;
  }

  try {
    const TSSLDgst digest = DigestDaAssinatura(xmllib::SalvarNo(doc, assinatura));

    std::string uri;
    if (xmlNodePtr referencia = LocalizarNo(assinatura, "Reference", "")) {
      xmlChar* valor = xmlGetProp(referencia, X("URI"));
      uri = TextoDe(valor);
      xmlFree(valor);
    }
    // What the digest covers must be what a reader of the document reads.
    std::string erro;
    xmlNodePtr assinado = xmllib::ElementoReferenciado(assinatura, uri, "Id", infElement, erro);
    if (!assinado) {
      MensagemErro = erro;
      return false;
    }
    // The signature itself is never part of what its digest covers.
    const std::string canonico = CanonizarElemento(doc, assinado, assinatura);
    const std::string digestInformado = Base64DoNo(LocalizarNo(assinatura, "DigestValue", ""));
    if (digestInformado.empty() || !ssl.ValidarHash(canonico, digest, digestInformado, false)) {
      MensagemErro = rtl::StringReplace(kErroDigestNaoConfere, "%s", infElement, rtl::rfNone);
      return false;
    }

    xmlNodePtr noCertificado = LocalizarNo(assinatura, "X509Certificate", "");
    const std::string certificado = noCertificado ? rtl::Trim(ConteudoDe(noCertificado)) : "";
    if (certificado.empty()) {
      MensagemErro = kErroX509;
      return false;
    }
    if (!ssl.CarregarCertificadoPublico(certificado)) {
      MensagemErro = kErroCertificadoXml;
      return false;
    }

    const std::string signedInfo =
        CanonizarElemento(doc, LocalizarNo(assinatura, "SignedInfo", ""), nullptr);
    const std::string valorAssinatura = Base64DoNo(LocalizarNo(assinatura, "SignatureValue", ""));
    if (valorAssinatura.empty() || !ssl.ValidarHash(signedInfo, digest, valorAssinatura, true)) {
      MensagemErro = kErroSignatureNaoConfere;
      return false;
    }
    return true;
  } catch (const rtl::Exception& e) {
    MensagemErro = e.Message();
    return false;
  }
}

}  // namespace dfe
