#include "dfe/backends/xml_lib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemastypes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "rtl/files.h"

namespace dfe::xmllib {

namespace {

constexpr int kOpcoesLeitura =
    XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

int EscreverEmTexto(void* contexto, const char* buffer, int tamanho) {
  static_cast<std::string*>(contexto)->append(buffer, static_cast<size_t>(tamanho));
  return tamanho;
}

std::string SemQuebraNoFim(const char* msg) {
  std::string s = msg ? msg : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// A DOCTYPE ends the parse before any declaration of it is read.
void RecusarDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
  *static_cast<bool*>(parser->_private) = true;
  xmlStopParser(parser);
}

// Whether a node reached by the canonicaliser is in the node set. Attributes
// and namespace nodes belong to the set with the element that carries them.
int NoVisivel(void* dados, xmlNodePtr no, xmlNodePtr pai) {
  const auto* conjunto = static_cast<const TConjuntoDeNos*>(dados);
  xmlNodePtr n = no;
  if (!n || n->type == XML_NAMESPACE_DECL || n->type == XML_ATTRIBUTE_NODE) n = pai;
  for (; n; n = n->parent) {
    if (n == conjunto->Excluido) return 0;
    if (n == conjunto->Elemento) return 1;
  }
  return 0;
}

// Text content escaping: the markup characters and both line-break
// characters; everything else (UTF-8) is written as it is.
int EscaparTexto(unsigned char* saida, int* tamSaida, const unsigned char* entrada,
                 int* tamEntrada) {
  unsigned char* o = saida;
  unsigned char* const oFim = saida + *tamSaida;
  const unsigned char* i = entrada;
  const unsigned char* const iFim = entrada + *tamEntrada;
  while (i < iFim) {
    const char* troca = nullptr;
    switch (*i) {
      case '<': troca = "&lt;"; break;
      case '>': troca = "&gt;"; break;
      case '&': troca = "&amp;"; break;
      case '\r': troca = "&#13;"; break;
      case '\n': troca = "&#10;"; break;
      default: break;
    }
    if (troca) {
      const size_t n = std::strlen(troca);
      if (static_cast<size_t>(oFim - o) < n) break;
      std::memcpy(o, troca, n);
      o += n;
    } else {
      if (o >= oFim) break;
      *o++ = *i;
    }
    ++i;
  }
  *tamSaida = static_cast<int>(o - saida);
  *tamEntrada = static_cast<int>(i - entrada);
  return *tamSaida;
}

void IgnorarErro(void*, xmlErrorPtr) {}

xmlParserInputPtr CarregarEntidade(const char* url, const char* id, xmlParserCtxtPtr ctxt);

}  // namespace

void InicializarLibXml2() {
  static std::once_flag feito;
  std::call_once(feito, [] {
    xmlInitParser();
    // The built-in schema types are created once here: their lazy creation is not
    // thread-safe, and schemas may be parsed by several threads at once.
    xmlSchemaInitTypes();
    // Includes and imports of schemas never reach the network either.
    xmlSetExternalEntityLoader(CarregarEntidade);
  });
}

TLeituraXml LerXml(std::string_view xml) {
  TLeituraXml r;
  if (xml.size() > static_cast<size_t>(INT_MAX)) {
    r.Falha = TFalhaLeitura::XmlInvalido;
    return r;
  }
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size()));
  if (!ctxt) {
    r.Falha = TFalhaLeitura::XmlInvalido;
    return r;
  }
  xmlCtxtUseOptions(ctxt, kOpcoesLeitura);
  bool temDoctype = false;
  ctxt->_private = &temDoctype;
  ctxt->sax->internalSubset = RecusarDoctype;

  xmlParseDocument(ctxt);
  TXmlDoc doc(ctxt->myDoc);
  ctxt->myDoc = nullptr;
  const bool bemFormado = ctxt->wellFormed != 0;
  if (!bemFormado && ctxt->lastError.message) r.Detalhe = SemQuebraNoFim(ctxt->lastError.message);
  xmlFreeParserCtxt(ctxt);

  if (temDoctype || (doc && doc->intSubset)) {
    r.Falha = TFalhaLeitura::Doctype;
    return r;
  }
  if (!bemFormado || !doc) {
    r.Falha = TFalhaLeitura::XmlInvalido;
    return r;
  }
  r.Doc = std::move(doc);
  return r;
}

TFalhaLeitura ValidarTexto(std::string_view xml, xmlSchemaValidCtxtPtr contexto, bool& valido) {
  valido = false;
  // On the tree: libxml2 checks there what it cannot check while it streams
  // (that each xs:ID value is given once).
  TLeituraXml leitura = LerXml(xml);
  if (leitura.Falha != TFalhaLeitura::Nenhuma) return leitura.Falha;
  if (!xmlDocGetRootElement(leitura.Doc.get())) return TFalhaLeitura::XmlInvalido;
  valido = xmlSchemaValidateDoc(contexto, leitura.Doc.get()) == 0;
  return TFalhaLeitura::Nenhuma;
}

namespace {

bool Vazio(const xmlChar* s) { return !s || !*s; }

// A namespace URI that libxml2's canonicaliser accepts: empty, or absolute
// and parseable.
bool UriAceita(const xmlChar* href) {
  if (Vazio(href)) return true;
  xmlURIPtr uri = xmlParseURI(reinterpret_cast<const char*>(href));
  const bool ok = uri && !Vazio(reinterpret_cast<const xmlChar*>(uri->scheme));
  xmlFreeURI(uri);
  return ok;
}

bool MesmoTexto(const xmlChar* a, const xmlChar* b) {
  return Vazio(a) ? Vazio(b) : (!Vazio(b) && xmlStrEqual(a, b));
}

void EscaparAtributo(std::string& out, const xmlChar* v) {
  for (const xmlChar* p = v; p && *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += static_cast<char>(*p);
    }
  }
}

void EscaparTextoC14N(std::string& out, const xmlChar* v) {
  for (const xmlChar* p = v; p && *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += static_cast<char>(*p);
    }
  }
}

// One element of the direct walk. nsPai is the default namespace in scope
// on the parent, which the output already carries.
bool CanonizarNo(xmlNodePtr el, const xmlChar* nsPai, xmlNodePtr excluido, std::string& out) {
  if (el->ns && el->ns->prefix) return false;
  const xmlChar* ns = nsPai;
  for (xmlNsPtr d = el->nsDef; d; d = d->next) {
    if (d->prefix || !UriAceita(d->href)) return false;
    ns = d->href;
  }
  out += '<';
  out += reinterpret_cast<const char*>(el->name);
  if (!MesmoTexto(ns, nsPai)) {
    out += " xmlns=\"";
    EscaparAtributo(out, ns);
    out += '"';
  }
  if (el->properties) {
    std::vector<std::pair<const xmlChar*, xmlAttrPtr>> atributos;
    for (xmlAttrPtr a = el->properties; a; a = a->next) {
      if (a->ns) return false;
      for (xmlNodePtr c = a->children; c; c = c->next)
        if (c->type != XML_TEXT_NODE || c->next) return false;
      atributos.emplace_back(a->name, a);
    }
    std::sort(atributos.begin(), atributos.end(), [](const auto& x, const auto& y) {
      return xmlStrcmp(x.first, y.first) < 0;
    });
    for (const auto& [nome, a] : atributos) {
      out += ' ';
      out += reinterpret_cast<const char*>(nome);
      out += "=\"";
      if (a->children) EscaparAtributo(out, a->children->content);
      out += '"';
    }
  }
  out += '>';
  for (xmlNodePtr c = el->children; c; c = c->next) {
    if (c == excluido) continue;
    switch (c->type) {
      case XML_ELEMENT_NODE:
        if (!CanonizarNo(c, ns, excluido, out)) return false;
        break;
      case XML_TEXT_NODE:
        if (c->name == xmlStringTextNoenc) return false;
        EscaparTextoC14N(out, c->content);
        break;
      case XML_COMMENT_NODE:
        break;
      default:
        return false;
    }
  }
  out += "</";
  out += reinterpret_cast<const char*>(el->name);
  out += '>';
  return true;
}

}  // namespace

bool CanonizarDireto(const TConjuntoDeNos& conjunto, std::string& saida) {
  saida.clear();
  xmlNodePtr el = conjunto.Elemento;
  if (!el || el->type != XML_ELEMENT_NODE) return false;
  // What the ancestors bring into a subset: their default namespace only;
  // prefixed declarations or xml:* attributes take the general road.
  const xmlChar* nsHerdado = nullptr;
  bool achouDefault = false;
  for (xmlNodePtr a = el->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent) {
    for (xmlNsPtr d = a->nsDef; d; d = d->next) {
      if (d->prefix || !UriAceita(d->href)) return false;
      if (!achouDefault) {
        nsHerdado = d->href;
        achouDefault = true;
      }
    }
    for (xmlAttrPtr at = a->properties; at; at = at->next)
      if (at->ns) return false;
  }
  // The apex renders the default namespace in scope, when there is one.
  bool propria = false;
  for (xmlNsPtr d = el->nsDef; d; d = d->next)
    if (!d->prefix) propria = true;
  if (!propria && !Vazio(nsHerdado)) {
    // Declared above: written on the apex as if declared on it.
    std::string corpo;
    if (!CanonizarNo(el, nsHerdado, conjunto.Excluido, corpo)) return false;
    const size_t fimNome = 1 + xmlStrlen(el->name);
    saida = corpo.substr(0, fimNome) + " xmlns=\"";
    EscaparAtributo(saida, nsHerdado);
    saida += '"';
    saida += corpo.substr(fimNome);
    return true;
  }
  if (!CanonizarNo(el, nullptr, conjunto.Excluido, saida)) {
    saida.clear();
    return false;
  }
  return true;
}

bool Canonizar(xmlDocPtr doc, const TConjuntoDeNos& conjunto, std::string& saida,
               std::string* erro) {
  if (CanonizarDireto(conjunto, saida)) return true;
  return CanonizarLibXml2(doc, conjunto, saida, erro);
}

bool CanonizarLibXml2(xmlDocPtr doc, const TConjuntoDeNos& conjunto, std::string& saida,
                      std::string* erro) {
  saida.clear();
  if (erro) erro->clear();
  if (!doc || !conjunto.Elemento) return false;
  xmlOutputBufferPtr buf = xmlOutputBufferCreateIO(EscreverEmTexto, nullptr, &saida, nullptr);
  if (!buf) return false;
  // The canonicaliser reports through the thread's handler: its words go to
  // the caller, never to the standard error.
  std::string mensagem;
  void* contextoAnterior = xmlStructuredErrorContext;
  xmlStructuredErrorFunc anterior = xmlStructuredError;
  xmlSetStructuredErrorFunc(&mensagem, [](void* dados, xmlErrorPtr e) {
    auto* m = static_cast<std::string*>(dados);
    if (e && e->message && m->empty()) *m = SemQuebraNoFim(e->message);
  });
  const int r = xmlC14NExecute(doc, NoVisivel, const_cast<TConjuntoDeNos*>(&conjunto),
                               XML_C14N_1_0, nullptr, 0, buf);
  const int fechado = xmlOutputBufferClose(buf);
  xmlSetStructuredErrorFunc(contextoAnterior, anterior);
  const bool ok = r >= 0 && fechado >= 0 && !saida.empty();
  if (!ok) {
    saida.clear();
    if (erro) *erro = mensagem;
  }
  return ok;
}

std::string SalvarXml(xmlDocPtr doc, bool comDeclaracao) {
  std::string saida;
  if (comDeclaracao) saida = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  xmlSaveCtxtPtr ctxt =
      xmlSaveToIO(EscreverEmTexto, nullptr, &saida, "UTF-8", XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL);
  if (!ctxt) return {};
  xmlSaveSetEscape(ctxt, EscaparTexto);
  for (xmlNodePtr n = doc->children; n; n = n->next) {
    if (n->type == XML_DTD_NODE) continue;
    xmlSaveTree(ctxt, n);
  }
  xmlSaveClose(ctxt);
  return saida;
}

std::string SalvarElemento(xmlNodePtr elemento) {
  std::string saida;
  xmlSaveCtxtPtr ctxt =
      xmlSaveToIO(EscreverEmTexto, nullptr, &saida, "UTF-8", XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL);
  if (!ctxt) return {};
  xmlSaveSetEscape(ctxt, EscaparTexto);
  xmlSaveTree(ctxt, elemento);
  xmlSaveClose(ctxt);
  return saida;
}

std::string SalvarNo(xmlDocPtr doc, xmlNodePtr no) {
  std::string saida;
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return saida;
  if (xmlNodeDump(buf, doc, no, 0, 0) >= 0)
    saida.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                 static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return saida;
}

namespace {

constexpr const char* kNsDSigRef = "http://www.w3.org/2000/09/xmldsig#";

bool EhAssinaturaDSig(xmlNodePtr n) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Signature") && n->ns &&
         xmlStrEqual(n->ns->href, BAD_CAST kNsDSigRef);
}

bool DentroDeAssinatura(xmlNodePtr n) {
  for (; n && n->type == XML_ELEMENT_NODE; n = n->parent)
    if (EhAssinaturaDSig(n)) return true;
  return false;
}

std::string Texto(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

}  // namespace

xmlNodePtr ElementoReferenciado(xmlNodePtr assinatura, const std::string& uri,
                                const std::string& atributoId, const std::string& nomeEsperado,
                                std::string& erro) {
  erro.clear();
  xmlDocPtr doc = assinatura ? assinatura->doc : nullptr;
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!raiz) {
    erro = "Erro: Falha ao localizar o nó Raiz";
    return nullptr;
  }
  if (uri.empty()) return raiz;
  if (uri.size() < 2 || uri[0] != '#') {
    erro = "Referência da assinatura não suportada: \"" + uri + "\"";
    return nullptr;
  }
  const std::string id = uri.substr(1);
  xmlNodePtr elemento = nullptr;
  int comId = 0;
  ParaCadaElemento(raiz, [&](xmlNodePtr n) {
    xmlChar* v = xmlGetNoNsProp(n, BAD_CAST atributoId.c_str());
    if (v && xmlStrEqual(v, BAD_CAST id.c_str()) && ++comId == 1) elemento = n;
    xmlFree(v);
    return false;
  });
  if (!elemento) {
    erro = "Elemento referenciado pela assinatura não encontrado: \"" + uri + "\"";
    return nullptr;
  }
  if (comId > 1) {
    erro = "Mais de um elemento com o " + atributoId + " \"" + id + "\" no documento";
    return nullptr;
  }
  const std::string nome = Texto(elemento->name);
  const size_t dp = nomeEsperado.find(':');
  const std::string esperado = dp == std::string::npos ? nomeEsperado : nomeEsperado.substr(dp + 1);
  if (!esperado.empty() && nome != esperado) {
    erro = "O elemento referenciado pela assinatura (\"" + nome + "\") não é \"" + esperado + "\"";
    return nullptr;
  }
  if (DentroDeAssinatura(elemento)) {
    erro = "O elemento \"" + nome + "\" referenciado pela assinatura está dentro de um elemento Signature";
    return nullptr;
  }
  xmlNodePtr dono = assinatura->parent;
  bool dentroDoDono = false;
  for (xmlNodePtr a = elemento; a && a->type == XML_ELEMENT_NODE; a = a->parent)
    if (a == dono) dentroDoDono = true;
  if (!dentroDoDono) {
    erro = "O elemento \"" + nome + "\" referenciado pela assinatura não está no elemento que a contém";
    return nullptr;
  }
  // Counted by local name in any namespace, as the readers find elements.
  int mesmoNome = 0;
  ParaCadaElemento(dono, [&](xmlNodePtr n) {
    if (xmlStrEqual(n->name, elemento->name) && !DentroDeAssinatura(n)) ++mesmoNome;
    return false;
  });
  if (mesmoNome > 1) {
    erro = "Mais de um elemento \"" + nome + "\" no documento: a assinatura não identifica qual foi assinado";
    return nullptr;
  }
  return elemento;
}

// ---------------------------------------------------------------------------
// Schema cache

namespace {

std::atomic<int> gLeiturasSchema{0};

// How one file of a schema looked when it was read.
struct TArquivoVisto {
  std::string caminho;
  struct stat st {};
  // Changed so shortly before it was read that a later change could leave its
  // times and size as they are: its bytes are kept and compared instead.
  bool recente = false;
  std::string bytes;
};

// The whole file and its state while it was read, read again when it changed
// under the read.
bool LerArquivoInteiro(const std::string& caminho, std::string& bytes, struct stat& st) {
  for (int tentativa = 0; tentativa < 5; ++tentativa) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat antes {}, depois {};
    bool ok = ::fstat(fd, &antes) == 0 && S_ISREG(antes.st_mode);
    bytes.clear();
    if (ok) bytes.reserve(static_cast<size_t>(antes.st_size));
    char bloco[65536];
    while (ok) {
      const ssize_t n = ::read(fd, bloco, sizeof bloco);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      bytes.append(bloco, static_cast<size_t>(n));
    }
    ok = ok && ::fstat(fd, &depois) == 0;
    ::close(fd);
    if (!ok) return false;
    if (rtl::SameFileState(antes, depois) && static_cast<off_t>(bytes.size()) == depois.st_size) {
      st = depois;
      return true;
    }
  }
  return false;
}

// The file a local address names, as libxml2's own file reader finds it: a
// file: prefix dropped, and the address unescaped when it names no file as
// it stands.
bool CaminhoDoEndereco(const char* endereco, std::string& caminho) {
  auto semPrefixo = [](const char* e) -> const char* {
    if (!xmlStrncasecmp(BAD_CAST e, BAD_CAST "file://localhost/", 17)) return e + 16;
    if (!xmlStrncasecmp(BAD_CAST e, BAD_CAST "file:///", 8)) return e + 7;
    if (!xmlStrncasecmp(BAD_CAST e, BAD_CAST "file:/", 6)) return e + 5;
    return e;
  };
  struct stat st {};
  const char* direto = semPrefixo(endereco);
  if (::stat(direto, &st) == 0) {
    caminho = direto;
    return true;
  }
  char* sem = xmlURIUnescapeString(endereco, 0, nullptr);
  if (!sem) return false;
  caminho = semPrefixo(sem);
  xmlFree(sem);
  return ::stat(caminho.c_str(), &st) == 0;
}

// What a schema parse on this thread has read so far.
struct TLeituraSchema {
  std::vector<TFonteSchema> fontes;
  std::vector<TArquivoVisto> vistos;
  bool completa = true;  // false: a document came by another road than ours
};

thread_local TLeituraSchema* tLeitura = nullptr;

// The loader of external documents. While a schema is parsed, each of its
// documents is read here once, whole, and kept: the compiler then works on
// the same bytes, and the cache watches the same files.
xmlParserInputPtr CarregarEntidade(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  TLeituraSchema* leitura = tLeitura;
  if (!leitura || !url ||
      (xmlStrstr(BAD_CAST url, BAD_CAST "://") && xmlStrncasecmp(BAD_CAST url, BAD_CAST "file://", 7)))
    return xmlNoNetExternalEntityLoader(url, id, ctxt);
  const TFonteSchema* fonte = nullptr;
  for (const TFonteSchema& f : leitura->fontes)
    if (f.Endereco == url) fonte = &f;
  if (!fonte) {
    TArquivoVisto visto;
    std::string bytes;
    if (!CaminhoDoEndereco(url, visto.caminho) || !LerArquivoInteiro(visto.caminho, bytes, visto.st)) {
      xmlParserInputPtr outra = xmlNoNetExternalEntityLoader(url, id, ctxt);
      if (outra) leitura->completa = false;
      return outra;
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    visto.recente = rtl::ChangedRecently(visto.st);
    leitura->vistos.push_back(std::move(visto));
    leitura->fontes.push_back({url, std::move(bytes)});
    fonte = &leitura->fontes.back();
  }
  xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem(
      fonte->Bytes.data(), static_cast<int>(fonte->Bytes.size()), XML_CHAR_ENCODING_NONE);
  if (!buf) return nullptr;
  xmlParserInputPtr entrada = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
  if (!entrada) {
    xmlFreeParserInputBuffer(buf);
    return nullptr;
  }
  // Named as libxml2's file loader names it: includes resolve against it.
  entrada->filename = reinterpret_cast<const char*>(xmlCanonicPath(BAD_CAST url));
  return entrada;
}

// One parse of a schema: the parsed and compiled forms, from the same bytes,
// and the files they came from.
struct TEstadoSchema {
  std::shared_ptr<const TSchemaXml> schema;
  std::vector<TArquivoVisto> vistos;
  // When its files were last found as they were read (steady clock).
  std::atomic<int64_t> conferido{0};
};

int64_t Agora() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether every file of the parse is still as it was read. Files read just
// after a change are compared by their bytes until their times tell.
bool AindaValido(const TEstadoSchema& estado, bool& mudouRecente) {
  mudouRecente = false;
  for (const TArquivoVisto& v : estado.vistos) {
    struct stat st {};
    if (::stat(v.caminho.c_str(), &st) != 0 || !rtl::SameFileState(st, v.st)) return false;
    if (!v.recente) continue;
    std::string bytes;
    if (!LerArquivoInteiro(v.caminho, bytes, st) || !rtl::SameFileState(st, v.st) || bytes != v.bytes)
      return false;
    if (!rtl::ChangedRecently(st)) mudouRecente = true;
  }
  return true;
}

struct TEntradaSchema {
  std::mutex m;
  std::shared_ptr<TEstadoSchema> estado;
};

struct TCacheSchemas {
  std::mutex m;
  std::map<std::string, std::shared_ptr<TEntradaSchema>> entradas;
};

TCacheSchemas& Cache() {
  static TCacheSchemas cache;
  return cache;
}

}  // namespace

std::shared_ptr<const TSchemaXml> SchemaDoArquivo(const std::string& arquivo, TFalhaSchema& falha) {
  namespace fs = std::filesystem;
  falha = TFalhaSchema::Nenhuma;
  InicializarLibXml2();

  std::error_code ec;
  fs::path caminho = fs::absolute(fs::path(arquivo), ec);
  if (ec) caminho = fs::path(arquivo);
  const std::string chave = caminho.lexically_normal().string();

  std::shared_ptr<TEntradaSchema> entrada;
  {
    TCacheSchemas& cache = Cache();
    std::lock_guard<std::mutex> g(cache.m);
    auto& e = cache.entradas[chave];
    if (!e) e = std::make_shared<TEntradaSchema>();
    entrada = e;
  }

  // The files are looked at outside the lock; the parse is done under it,
  // once for all the threads that found the same change.
  std::shared_ptr<TEstadoSchema> visto;
  {
    std::lock_guard<std::mutex> g(entrada->m);
    visto = entrada->estado;
  }
  // Looked at again only after a while: a look at every file on every call
  // would cost more than the validation of a small document.
  const int64_t agora = Agora();
  const int64_t intervalo =
      std::chrono::duration_cast<std::chrono::nanoseconds>(kIntervaloConferenciaSchema).count();
  if (visto && agora - visto->conferido.load(std::memory_order_relaxed) < intervalo)
    return visto->schema;
  bool mudouRecente = false;
  if (visto && AindaValido(*visto, mudouRecente)) {
    visto->conferido.store(agora, std::memory_order_relaxed);
    if (mudouRecente) {
      // Its times now tell any later change: the bytes need not be kept.
      auto novo = std::make_shared<TEstadoSchema>();
      novo->schema = visto->schema;
      novo->vistos = visto->vistos;
      novo->conferido.store(agora, std::memory_order_relaxed);
      for (TArquivoVisto& v : novo->vistos)
        if (v.recente && !rtl::ChangedRecently(v.st)) {
          v.recente = false;
          std::string().swap(v.bytes);
        }
      std::lock_guard<std::mutex> g(entrada->m);
      if (entrada->estado == visto) entrada->estado = novo;
    }
    return visto->schema;
  }

  std::lock_guard<std::mutex> g(entrada->m);
  if (entrada->estado && entrada->estado != visto && AindaValido(*entrada->estado, mudouRecente))
    return entrada->estado->schema;

  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(chave.c_str());
  if (!pctx) {
    falha = TFalhaSchema::Contexto;
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(pctx, IgnorarErro, nullptr);
  // The schema documents' own parse errors go to the thread's handler.
  void* contextoAnterior = xmlStructuredErrorContext;
  xmlStructuredErrorFunc anterior = xmlStructuredError;
  xmlSetStructuredErrorFunc(nullptr, IgnorarErro);
  TLeituraSchema leitura;
  tLeitura = &leitura;
  xmlSchemaPtr s = xmlSchemaParse(pctx);
  tLeitura = nullptr;
  xmlSetStructuredErrorFunc(contextoAnterior, anterior);
  xmlSchemaFreeParserCtxt(pctx);
  ++gLeiturasSchema;
  if (!s) {
    falha = TFalhaSchema::SchemaInvalido;
    return nullptr;
  }
  auto estado = std::make_shared<TEstadoSchema>();
  estado->schema = std::make_shared<const TSchemaXml>(
      s, leitura.completa ? CompilarSchema(leitura.fontes) : TValidadorCompilado());
  for (size_t i = 0; i < leitura.vistos.size(); ++i)
    if (leitura.vistos[i].recente) leitura.vistos[i].bytes = std::move(leitura.fontes[i].Bytes);
  estado->vistos = std::move(leitura.vistos);
  estado->conferido.store(Agora(), std::memory_order_relaxed);
  entrada->estado = estado;
  return estado->schema;
}

int ContagemLeiturasSchema() { return gLeiturasSchema.load(); }

}  // namespace dfe::xmllib
