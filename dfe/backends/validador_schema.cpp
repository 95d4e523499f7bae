/*
 * Turns a set of XSD sources into a compact in-memory schema and then checks XML texts against it
 * in one pass, without building a document tree. The compiler registers the global declarations of
 * the documents it reads, then builds outwards from the global elements; a construct it does not
 * handle ends the compilation with a null result. The reader keeps one frame per open element,
 * checks attributes at the start tag and content at the end tag, and stops at the first thing it
 * does not take. So true means the text passed each check made here, while false only means that
 * it was not accepted here, which also happens with correct XML such as a document holding a
 * comment. A compiled schema is only read during validation; the mutable state belongs to the
 * reader, one per thread.
 */
#include "dfe/backends/validador_schema.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlschemastypes.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "rtl/text.h"

namespace dfe::xmllib {

namespace {

constexpr const char* kNsXsd = "http://www.w3.org/2001/XMLSchema";
// 8 MiB, that is 8388608 bytes; Validar returns false for a longer text before reading any of it.
constexpr size_t kMaxTexto = 8u << 20;
// Elements open at the same time. With 200 open, a further start tag is refused, even an empty
// one.
constexpr int kMaxProfundidade = 200;

// Thrown from any depth of the compiler and caught in CompilarSchema, so a schema is taken whole
// or not at all.
struct TNaoSuportado {};

enum class TBase { String, Token, Id, AnyUri, Base64 };
// The order matters: it runs from the loosest to the strictest treatment of blanks, and Simples
// compares the values with < to refuse a step that loosens its base.
enum class TEspaco { Preservar, Substituir, Colapsar };

// The facets of one restriction step: a value must hold every step.
struct TPasso {
  bool temEnumeracao = false;
  std::vector<std::string> enumeracao;
  std::vector<const TPadraoXsd*> padroes;  // any one of them
  // -1 means that the facet is absent, which differs from a limit of 0. Lengths count characters,
  // or decoded octets when the base is Base64.
  long comprimento = -1, minimo = -1, maximo = -1;
};

struct TTipoSimples {
  TBase base = TBase::String;
  TEspaco espaco = TEspaco::Preservar;
  // The whole derivation chain, base first: Simples copies the base type and appends its own step.
  // With minLength 1 in the base and maxLength 60 in the derived type, an empty value fails the
  // first step and one of 61 characters the second.
  std::vector<TPasso> passos;
};

struct TDeclElemento;

// A node of the content-model tree. Only an Elemento uses codigo and decl, only a Sequencia or
// Escolha uses filhos, and min and max apply to the node as a whole.
struct TParticula {
  enum Tipo { Elemento, Sequencia, Escolha, Curinga } tipo = Sequencia;
  int min = 1, max = 1;  // max -1: unbounded
  int codigo = -1;
  const TDeclElemento* decl = nullptr;
  std::vector<TParticula> filhos;
};

struct TAtributo {
  std::string nome;
  const TTipoSimples* tipo = nullptr;
  bool obrigatorio = false;
  bool temFixo = false;
  std::string fixo;
};

// The content of an element takes one of three forms: text checked by conteudoSimples, children
// checked by modelo when temModelo is set, or nothing at all when neither is present.
struct TTipoComplexo {
  const TTipoSimples* conteudoSimples = nullptr;
  bool temModelo = false;
  TParticula modelo;
  std::vector<TAtributo> atributos;
  // How many entries of atributos are required. The reader counts the required ones it meets and
  // compares the totals, which works because names are unique both here and within a start tag.
  int obrigatorios = 0;
  bool curingaAtributos = false;
  bool temCuringa = false;
  std::vector<const TDeclElemento*> filhos;  // the elements its content model names
};

// One of complexo and simples is set once Elemento has finished. Declarations with the same
// namespace and name share a codigo, even when they stand in different types.
struct TDeclElemento {
  int codigo = -1;
  int ns = -1;
  std::string nome;
  const TTipoComplexo* complexo = nullptr;
  const TTipoSimples* simples = nullptr;
  std::string campoUnico;  // an attribute unique among the children
};

// The is_transparent mark, together with std::equal_to<>, lets the name maps be searched with a
// string_view from the document without building a std::string for each lookup.
struct THashTexto {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

class TValidadorSchema {
public:
  // Deques, because the compiler hands out pointers to their elements while it goes on appending;
  // push_back on a deque leaves references to existing elements valid, where a vector could move
  // them.
  std::deque<TTipoSimples> simples;
  std::deque<TTipoComplexo> complexos;
  std::deque<TDeclElemento> elementos;
  std::vector<std::unique_ptr<TPadraoXsd>> padroes;
  std::vector<std::string> textosPadroes;
  std::vector<std::string> namespaces;  // id -> URI
  std::vector<std::unordered_map<std::string, int, THashTexto, std::equal_to<>>> nomes;  // per namespace
  // The declarations that may stand as the document's root, by code.
  std::unordered_map<int, const TDeclElemento*> globais;
  // The next free code. It is shared by all namespaces, so a code alone identifies namespace and
  // name, and the content model can compare plain integers.
  int codigos = 0;
  // Never the same for two schemas of one run: what a thread keeps of one
  // schema is never taken for another at the same address.
  const uint64_t serie = ProximaSerie();

  static uint64_t ProximaSerie() {
    static std::atomic<uint64_t> n{0};
    return ++n;
  }

  // The position in namespaces is the id. An URI under which no element was declared gives -1,
  // which Codigo passes on and which equals the ns of no declaration.
  int NsId(std::string_view uri) const {
    for (size_t i = 0; i < namespaces.size(); ++i)
      if (namespaces[i] == uri) return static_cast<int>(i);
    return -1;
  }
  int Codigo(int ns, std::string_view local) const {
    if (ns < 0) return -1;
    const auto& m = nomes[static_cast<size_t>(ns)];
    const auto it = m.find(local);
    return it == m.end() ? -1 : it->second;
  }
  // Keeps namespaces and nomes the same length, as the id indexes both. A known name returns its
  // old code and uses up none: registering A, B and A again gives 0, 1 and 0, with codigos left at
  // 2.
  int NovoCodigo(const std::string& ns, const std::string& local) {
    int id = NsId(ns);
    if (id < 0) {
      namespaces.push_back(ns);
      nomes.emplace_back();
      id = static_cast<int>(namespaces.size()) - 1;
    }
    auto [it, novo] = nomes[static_cast<size_t>(id)].emplace(local, codigos);
    if (novo) ++codigos;
    return it->second;
  }
};

void TLiberarValidador::operator()(const TValidadorSchema* v) const { delete v; }

std::vector<std::string> PadroesDoSchema(const TValidadorSchema& schema) {
  return schema.textosPadroes;
}

// ---------------------------------------------------------------------------
// Compiler

namespace {

using TChave = std::pair<std::string, std::string>;  // namespace, local name

// A missing attribute and an empty one both give "", so callers that must tell them apart ask
// TemAtributo first. The string libxml2 returns is a copy that has to be freed here.
std::string Atributo(xmlNodePtr n, const char* nome) {
  xmlChar* v = xmlGetNoNsProp(n, reinterpret_cast<const xmlChar*>(nome));
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

bool TemAtributo(xmlNodePtr n, const char* nome) {
  return xmlHasNsProp(n, reinterpret_cast<const xmlChar*>(nome), nullptr) != nullptr;
}

// Compares the namespace and not the prefix, so a schema may bind any prefix to XSD.
bool Eh(xmlNodePtr n, const char* local) {
  return n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kNsXsd) &&
         xmlStrEqual(n->name, BAD_CAST local);
}

// Only the listed attributes (and none in another namespace) may stand on the node.
void SoAtributos(xmlNodePtr n, std::initializer_list<const char*> permitidos) {
  for (xmlAttrPtr a = n->properties; a; a = a->next) {
    if (a->ns) throw TNaoSuportado{};
    bool ok = false;
    for (const char* p : permitidos)
      if (xmlStrEqual(a->name, BAD_CAST p)) ok = true;
    if (!ok) throw TNaoSuportado{};
  }
}

// The element children of a schema node; anything but XSD elements, blank
// text and comments is not taken.
std::vector<xmlNodePtr> Filhos(xmlNodePtr n) {
  std::vector<xmlNodePtr> r;
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      if (!c->ns || !xmlStrEqual(c->ns->href, BAD_CAST kNsXsd)) throw TNaoSuportado{};
      // Annotations are dropped with everything inside them, so their content cannot make a schema
      // unsupported.
      if (!Eh(c, "annotation")) r.push_back(c);
    } else if (c->type == XML_TEXT_NODE) {
      if (!xmlIsBlankNode(c)) throw TNaoSuportado{};
    } else if (c->type != XML_COMMENT_NODE) {
      throw TNaoSuportado{};
    }
  }
  return r;
}

long Inteiro(const std::string& s) {
  // Nine digits give at most 999999999, which fits the int that Ocorrencias casts to. Signs and
  // blanks are refused by the digit test below.
  if (s.empty() || s.size() > 9) throw TNaoSuportado{};
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') throw TNaoSuportado{};
    v = v * 10 + (c - '0');
  }
  return v;
}

// An absent attribute counts as 1. So minOccurs="2" without maxOccurs gives max 1 below min 2 and
// is refused, while 0 and 0 is taken and matches no occurrence.
void Ocorrencias(xmlNodePtr n, TParticula& p) {
  p.min = TemAtributo(n, "minOccurs") ? static_cast<int>(Inteiro(Atributo(n, "minOccurs"))) : 1;
  if (TemAtributo(n, "maxOccurs")) {
    const std::string m = Atributo(n, "maxOccurs");
    p.max = m == "unbounded" ? -1 : static_cast<int>(Inteiro(m));
  } else {
    p.max = 1;
  }
  if (p.max != -1 && p.max < p.min) throw TNaoSuportado{};
}

// Tells whether the whiteSpace treatment e would leave v unchanged. Under Colapsar "a b" passes,
// but "a  b" fails at the first of its two blanks, and " a" and "a " fail at the ends; under
// Substituir only tabs and line ends matter.
bool NormalNaForma(std::string_view v, TEspaco e) {
  if (e == TEspaco::Preservar) return true;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\t' || c == '\n' || c == '\r') return false;
    if (e == TEspaco::Colapsar && c == ' ' && (i == 0 || i + 1 == v.size() || v[i + 1] == ' '))
      return false;
  }
  return true;
}

// Works in two steps: Ler files the global nodes of the documents by namespace and name, then the
// builders turn nodes into types on demand, each remembered by its node. A global type that no
// element reaches is not built, so unsupported constructs inside it do no harm. The parsed
// documents live until the destructor because the maps hold pointers into them.
class TCompilador {
public:
  explicit TCompilador(TValidadorSchema& v) : v_(v) {}
  ~TCompilador() {
    for (xmlDocPtr d : docs_) xmlFreeDoc(d);
  }

  void Compilar(const std::vector<TFonteSchema>& fontes) {
    if (fontes.empty()) throw TNaoSuportado{};
    fontes_ = &fontes;
    // The first source is the main schema. The others are read only when an include or import
    // leads to them.
    Ler(fontes.front(), nullptr);
    for (const auto& [chave, no] : elementosGlobais_) {
      const TDeclElemento* d = ElementoGlobal(chave);
      v_.globais[d->codigo] = d;
    }
  }

private:
  struct TDecl {
    xmlNodePtr no = nullptr;
    std::string tns;
  };

  // The document libxml2 was given for the schemaLocation of an include or
  // import in doc: the address built against the document's own, as it is,
  // or in the form libxml2 asks its loader for a name it cannot find as it is.
  const TFonteSchema& Localizar(xmlDocPtr doc, const std::string& local) {
    // Both strings come from libxml2 and are freed before the outcome is tested, so that the throw
    // for a missing source leaks neither.
    xmlChar* uri = xmlBuildURI(BAD_CAST local.c_str(), doc->URL);
    if (!uri) throw TNaoSuportado{};
    xmlChar* canonico = xmlCanonicPath(uri);
    const TFonteSchema* achado = nullptr;
    for (const TFonteSchema& f : *fontes_)
      if (xmlStrEqual(BAD_CAST f.Endereco.c_str(), uri)) achado = &f;
    if (!achado && canonico)
      for (const TFonteSchema& f : *fontes_)
        if (xmlStrEqual(BAD_CAST f.Endereco.c_str(), canonico)) achado = &f;
    xmlFree(canonico);
    xmlFree(uri);
    if (!achado) throw TNaoSuportado{};
    return *achado;
  }

  void Ler(const TFonteSchema& fonte, const std::string* nsEsperado) {
    // Marked as read before it is parsed, so documents that include each other come to an end, and
    // one reached by two paths does not register its names twice, which the duplicate test below
    // would refuse.
    if (!lidos_.insert(fonte.Endereco).second) return;
    if (fonte.Bytes.size() > static_cast<size_t>(INT_MAX)) throw TNaoSuportado{};
    // Named as libxml2 names the document it reads, so that addresses
    // inside it resolve to the same documents.
    xmlChar* url = xmlCanonicPath(BAD_CAST fonte.Endereco.c_str());
    xmlDocPtr doc = xmlReadMemory(fonte.Bytes.data(), static_cast<int>(fonte.Bytes.size()),
                                  reinterpret_cast<const char*>(url), nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFree(url);
    if (!doc) throw TNaoSuportado{};
    docs_.push_back(doc);
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    // A schema document with a DTD is refused along with anything whose root is not an XSD schema
    // element.
    if (!raiz || !Eh(raiz, "schema") || doc->intSubset) throw TNaoSuportado{};
    SoAtributos(raiz, {"targetNamespace", "elementFormDefault", "attributeFormDefault", "version"});
    const std::string tns = Atributo(raiz, "targetNamespace");
    // For an include this is the namespace of the including document, for an import the one it
    // names. An included document without a targetNamespace is therefore refused rather than
    // adopting the includer's.
    if (nsEsperado && *nsEsperado != tns) throw TNaoSuportado{};
    // The rest of the code relies on these settings: local elements are registered under the
    // document's targetNamespace, and attributes are matched by their bare name.
    if (tns.empty() || Atributo(raiz, "elementFormDefault") != "qualified") throw TNaoSuportado{};
    if (TemAtributo(raiz, "attributeFormDefault") &&
        Atributo(raiz, "attributeFormDefault") != "unqualified")
      throw TNaoSuportado{};
    for (xmlNodePtr c : Filhos(raiz)) {
      if (Eh(c, "include")) {
        SoAtributos(c, {"schemaLocation", "id"});
        Ler(Localizar(doc, Atributo(c, "schemaLocation")), &tns);
      } else if (Eh(c, "import")) {
        SoAtributos(c, {"schemaLocation", "namespace", "id"});
        if (!TemAtributo(c, "schemaLocation")) throw TNaoSuportado{};
        const std::string ns = Atributo(c, "namespace");
        Ler(Localizar(doc, Atributo(c, "schemaLocation")), &ns);
      } else if (Eh(c, "element") || Eh(c, "complexType") || Eh(c, "simpleType")) {
        const std::string nome = Atributo(c, "name");
        if (nome.empty()) throw TNaoSuportado{};
        auto& mapa = Eh(c, "element") ? elementosGlobais_
                     : Eh(c, "complexType") ? complexos_ : simples_;
        // Only the node is stored here; nothing is built until all documents are read, so
        // declarations may refer to ones that come later or in another document.
        if (!mapa.emplace(TChave{tns, nome}, TDecl{c, tns}).second) throw TNaoSuportado{};
      } else {
        throw TNaoSuportado{};
      }
    }
  }

  // Resolves a QName with the prefixes in scope at n: "xs:string" becomes the XSD URI and "string"
  // when xs is bound to it. A name without a prefix takes the default namespace, or "" if there is
  // none; an unbound prefix is refused.
  TChave Resolver(xmlNodePtr n, const std::string& qname) {
    const size_t dp = qname.find(':');
    const std::string prefixo = dp == std::string::npos ? "" : qname.substr(0, dp);
    const std::string local = dp == std::string::npos ? qname : qname.substr(dp + 1);
    if (local.empty()) throw TNaoSuportado{};
    xmlNsPtr ns = xmlSearchNs(n->doc, n, prefixo.empty() ? nullptr : BAD_CAST prefixo.c_str());
    if (!ns && !prefixo.empty()) throw TNaoSuportado{};
    return {ns && ns->href ? reinterpret_cast<const char*>(ns->href) : "", local};
  }

  // Only these five built-in types are taken, and each is created once. They carry no steps, since
  // their own rules are applied through base in ValorValido.
  const TTipoSimples* Embutido(const std::string& local) {
    auto it = embutidos_.find(local);
    if (it != embutidos_.end()) return it->second;
    TTipoSimples t;
    if (local == "string") { t.base = TBase::String; t.espaco = TEspaco::Preservar; }
    else if (local == "token") { t.base = TBase::Token; t.espaco = TEspaco::Colapsar; }
    else if (local == "ID") { t.base = TBase::Id; t.espaco = TEspaco::Colapsar; }
    else if (local == "anyURI") { t.base = TBase::AnyUri; t.espaco = TEspaco::Colapsar; }
    else if (local == "base64Binary") { t.base = TBase::Base64; t.espaco = TEspaco::Colapsar; }
    else throw TNaoSuportado{};
    v_.simples.push_back(std::move(t));
    return embutidos_[local] = &v_.simples.back();
  }

  const TTipoSimples* SimplesPorNome(xmlNodePtr n, const std::string& qname) {
    const TChave k = Resolver(n, qname);
    if (k.first == kNsXsd) return Embutido(k.second);
    auto it = simples_.find(k);
    if (it == simples_.end()) throw TNaoSuportado{};
    return Simples(it->second.no);
  }

  const TTipoSimples* Simples(xmlNodePtr n) {
    if (auto it = feitosSimples_.find(n); it != feitosSimples_.end()) {
      if (!it->second) throw TNaoSuportado{};  // defined through itself
      return it->second;
    }
    // A null entry marks a type under construction. Meeting it again through the base chain means
    // that the type derives from itself, which would otherwise recurse without end.
    feitosSimples_[n] = nullptr;
    SoAtributos(n, {"name", "id"});
    const auto filhos = Filhos(n);
    if (filhos.size() != 1 || !Eh(filhos[0], "restriction")) throw TNaoSuportado{};
    xmlNodePtr r = filhos[0];
    SoAtributos(r, {"base", "id"});
    if (!TemAtributo(r, "base")) throw TNaoSuportado{};
    // A copy, so the new type starts with the base's kind, blank treatment and steps, and changing
    // them leaves the base as it was.
    TTipoSimples t = *SimplesPorNome(r, Atributo(r, "base"));
    TPasso passo;
    // A facet given twice in one step, or a whiteSpace looser than the base's,
    // is read by libxml2 its own way; not taken.
    std::set<std::string> facetasUnicas;
    for (xmlNodePtr f : Filhos(r)) {
      SoAtributos(f, {"value", "fixed", "id"});
      const std::string valor = Atributo(f, "value");
      if (Eh(f, "enumeration")) {
        passo.temEnumeracao = true;
        passo.enumeracao.push_back(valor);
      } else if (Eh(f, "pattern")) {
        // The schema owns the compiled pattern through a unique_ptr, so the raw pointer kept in
        // the step stays valid when the vector grows.
        v_.padroes.push_back(std::make_unique<TPadraoXsd>(valor));
        v_.textosPadroes.push_back(valor);
        passo.padroes.push_back(v_.padroes.back().get());
      } else if (Eh(f, "length") || Eh(f, "minLength") || Eh(f, "maxLength")) {
        if (!facetasUnicas.insert(reinterpret_cast<const char*>(f->name)).second) throw TNaoSuportado{};
        const long x = Inteiro(valor);
        (Eh(f, "length") ? passo.comprimento : Eh(f, "minLength") ? passo.minimo : passo.maximo) = x;
      } else if (Eh(f, "whiteSpace")) {
        if (!facetasUnicas.insert("whiteSpace").second) throw TNaoSuportado{};
        TEspaco e;
        if (valor == "preserve") e = TEspaco::Preservar;
        else if (valor == "replace") e = TEspaco::Substituir;
        else if (valor == "collapse") e = TEspaco::Colapsar;
        else throw TNaoSuportado{};
        if (e < t.espaco) throw TNaoSuportado{};
        // Enumerated values are tested against this only after the loop, because whiteSpace may
        // stand after the enumerations in the same step.
        t.espaco = e;
      } else {
        throw TNaoSuportado{};
      }
    }
    // An enumerated value outside the normal form would be compared in the
    // value space; not taken.
    for (const std::string& e : passo.enumeracao)
      if (!NormalNaForma(e, t.espaco)) throw TNaoSuportado{};
    t.passos.push_back(std::move(passo));
    v_.simples.push_back(std::move(t));
    return feitosSimples_[n] = &v_.simples.back();
  }

  void Atributos(xmlNodePtr c, TTipoComplexo& t) {
    if (Eh(c, "anyAttribute")) {
      SoAtributos(c, {"processContents", "namespace", "id"});
      // Only a wildcard that asks for no checking is taken, since the reader accepts undeclared
      // attributes without looking at their values.
      if (Atributo(c, "processContents") != "skip") throw TNaoSuportado{};
      if (TemAtributo(c, "namespace") && Atributo(c, "namespace") != "##any") throw TNaoSuportado{};
      t.curingaAtributos = true;
      return;
    }
    if (!Eh(c, "attribute")) throw TNaoSuportado{};
    SoAtributos(c, {"name", "type", "use", "fixed", "id"});
    TAtributo a;
    a.nome = Atributo(c, "name");
    if (a.nome.empty()) throw TNaoSuportado{};
    const auto filhos = Filhos(c);
    if (TemAtributo(c, "type")) {
      if (!filhos.empty()) throw TNaoSuportado{};
      a.tipo = SimplesPorNome(c, Atributo(c, "type"));
    } else {
      if (filhos.size() != 1 || !Eh(filhos[0], "simpleType")) throw TNaoSuportado{};
      a.tipo = Simples(filhos[0]);
    }
    const std::string uso = TemAtributo(c, "use") ? Atributo(c, "use") : "optional";
    // A use of "prohibited" is refused here, as is a default value by the attribute list above.
    if (uso == "required") a.obrigatorio = true;
    else if (uso != "optional") throw TNaoSuportado{};
    if (TemAtributo(c, "fixed")) {
      a.temFixo = true;
      // Kept as written in the schema; the reader compares it with the document's value before any
      // collapsing of blanks.
      a.fixo = Atributo(c, "fixed");
    }
    for (const TAtributo& x : t.atributos)
      if (x.nome == a.nome) throw TNaoSuportado{};
    if (a.obrigatorio) ++t.obrigatorios;
    t.atributos.push_back(std::move(a));
  }

  const TTipoComplexo* Complexo(xmlNodePtr n) {
    if (auto it = feitosComplexos_.find(n); it != feitosComplexos_.end()) return it->second;
    v_.complexos.emplace_back();
    TTipoComplexo& t = v_.complexos.back();
    // Registered before its content is built, so an element inside that has this same type gets
    // the pointer at once and recursive structures end. The caller may thus hold a type that is
    // still being filled, which is enough because only the address is kept.
    feitosComplexos_[n] = &t;
    SoAtributos(n, {"name", "mixed", "id"});
    if (TemAtributo(n, "mixed") && Atributo(n, "mixed") != "false") throw TNaoSuportado{};
    for (xmlNodePtr c : Filhos(n)) {
      if (Eh(c, "sequence") || Eh(c, "choice")) {
        // The content model comes first and once: a second model, or one after declared attributes
        // or simple content, is refused.
        if (t.temModelo || t.conteudoSimples || !t.atributos.empty()) throw TNaoSuportado{};
        t.temModelo = true;
        t.modelo = Particula(c, t);
      } else if (Eh(c, "simpleContent")) {
        if (t.temModelo || t.conteudoSimples) throw TNaoSuportado{};
        SoAtributos(c, {"id"});
        const auto filhos = Filhos(c);
        if (filhos.size() != 1 || !Eh(filhos[0], "extension")) throw TNaoSuportado{};
        SoAtributos(filhos[0], {"base", "id"});
        // The base must be a simple type, named or built in. A base that is itself a complex type
        // is not found by SimplesPorNome and ends the compilation.
        t.conteudoSimples = SimplesPorNome(filhos[0], Atributo(filhos[0], "base"));
        for (xmlNodePtr a : Filhos(filhos[0])) Atributos(a, t);
      } else {
        Atributos(c, t);
      }
    }
    return &t;
  }

  // The reader finds a child's declaration by name alone, before its place in the model is known.
  // A name may therefore occur several times in one type, as in two branches of a choice, only if
  // all its declarations agree; the first is kept for all of them. Two inline types written alike
  // are still distinct objects and do not agree.
  void Registrar(TTipoComplexo& t, const TDeclElemento* d) {
    for (const TDeclElemento* outro : t.filhos) {
      if (outro->codigo != d->codigo) continue;
      if (outro->complexo != d->complexo || outro->simples != d->simples ||
          outro->campoUnico != d->campoUnico)
        throw TNaoSuportado{};
      return;
    }
    t.filhos.push_back(d);
  }

  // Builds the model tree recursively and, on the way, gives dono the flat list of elements and
  // the wildcard mark that the reader uses at each start tag. Model groups other than sequence and
  // choice are refused.
  TParticula Particula(xmlNodePtr n, TTipoComplexo& dono) {
    TParticula p;
    if (Eh(n, "sequence") || Eh(n, "choice")) {
      SoAtributos(n, {"minOccurs", "maxOccurs", "id"});
      p.tipo = Eh(n, "sequence") ? TParticula::Sequencia : TParticula::Escolha;
      Ocorrencias(n, p);
      for (xmlNodePtr c : Filhos(n)) p.filhos.push_back(Particula(c, dono));
      return p;
    }
    if (Eh(n, "any")) {
      SoAtributos(n, {"minOccurs", "maxOccurs", "processContents", "namespace", "id"});
      if (Atributo(n, "processContents") != "skip") throw TNaoSuportado{};
      if (TemAtributo(n, "namespace") && Atributo(n, "namespace") != "##any") throw TNaoSuportado{};
      p.tipo = TParticula::Curinga;
      Ocorrencias(n, p);
      dono.temCuringa = true;
      return p;
    }
    if (!Eh(n, "element")) throw TNaoSuportado{};
    p.tipo = TParticula::Elemento;
    Ocorrencias(n, p);
    if (TemAtributo(n, "ref")) {
      SoAtributos(n, {"ref", "minOccurs", "maxOccurs", "id"});
      if (!Filhos(n).empty()) throw TNaoSuportado{};
      p.decl = ElementoGlobal(Resolver(n, Atributo(n, "ref")));
    } else {
      SoAtributos(n, {"name", "type", "minOccurs", "maxOccurs", "id"});
      p.decl = Elemento(n, tnsDe(n));
    }
    p.codigo = p.decl->codigo;
    Registrar(dono, p.decl);
    return p;
  }

  std::string tnsDe(xmlNodePtr n) {
    xmlNodePtr raiz = xmlDocGetRootElement(n->doc);
    return Atributo(raiz, "targetNamespace");
  }

  // The reference d stays valid while nested elements are appended, as the container is a deque.
  // The type comes either from the type attribute or from one inline definition; having both or
  // neither is refused.
  TDeclElemento* Elemento(xmlNodePtr n, const std::string& tns) {
    const std::string nome = Atributo(n, "name");
    if (nome.empty()) throw TNaoSuportado{};
    v_.elementos.emplace_back();
    TDeclElemento& d = v_.elementos.back();
    d.codigo = v_.NovoCodigo(tns, nome);
    d.ns = v_.NsId(tns);
    d.nome = nome;
    bool temTipo = false;
    if (TemAtributo(n, "type")) {
      const TChave k = Resolver(n, Atributo(n, "type"));
      if (k.first == kNsXsd) {
        d.simples = Embutido(k.second);
      } else if (auto c = complexos_.find(k); c != complexos_.end()) {
        d.complexo = Complexo(c->second.no);
      } else if (auto s = simples_.find(k); s != simples_.end()) {
        d.simples = Simples(s->second.no);
      } else {
        throw TNaoSuportado{};
      }
      temTipo = true;
    }
    for (xmlNodePtr c : Filhos(n)) {
      if (Eh(c, "complexType") || Eh(c, "simpleType")) {
        if (temTipo) throw TNaoSuportado{};
        temTipo = true;
        if (Eh(c, "complexType")) d.complexo = Complexo(c);
        else d.simples = Simples(c);
      } else if (Eh(c, "unique")) {
        if (!d.campoUnico.empty()) throw TNaoSuportado{};
        SoAtributos(c, {"name", "id"});
        const auto partes = Filhos(c);
        if (partes.size() != 2 || !Eh(partes[0], "selector") || !Eh(partes[1], "field"))
          throw TNaoSuportado{};
        // Uniqueness is taken only over all direct children and on one plain attribute, for
        // example selector "*" with field "@id", which leaves "id" in campoUnico. The
        // letters-and-digits test keeps out prefixes, paths and unions.
        const std::string seletor = Atributo(partes[0], "xpath");
        const std::string campo = Atributo(partes[1], "xpath");
        if ((seletor != "./*" && seletor != "*") || campo.size() < 2 || campo[0] != '@')
          throw TNaoSuportado{};
        for (char ch : campo.substr(1))
          if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')))
            throw TNaoSuportado{};
        d.campoUnico = campo.substr(1);
      } else {
        throw TNaoSuportado{};
      }
    }
    if (!temTipo) throw TNaoSuportado{};
    // The reader tracks the uniqueness of IDs for attribute values only, so an element whose
    // simple type derives from ID is not taken.
    if (d.simples && d.simples->base == TBase::Id) throw TNaoSuportado{};
    return &d;
  }

  const TDeclElemento* ElementoGlobal(const TChave& k) {
    auto it = elementosGlobais_.find(k);
    if (it == elementosGlobais_.end()) throw TNaoSuportado{};
    if (auto f = feitosElementos_.find(it->second.no); f != feitosElementos_.end()) return f->second;
    SoAtributos(it->second.no, {"name", "type", "id"});
    TDeclElemento* d = Elemento(it->second.no, it->second.tns);
    // Stored only once built. An element that refers to itself inside its own type gets a second
    // declaration with the same code; that ends there, because Complexo already knows the type and
    // returns the same pointer for both.
    feitosElementos_[it->second.no] = d;
    return d;
  }

  TValidadorSchema& v_;
  const std::vector<TFonteSchema>* fontes_ = nullptr;
  std::vector<xmlDocPtr> docs_;
  std::set<std::string> lidos_;
  std::map<TChave, TDecl> elementosGlobais_, complexos_, simples_;
  std::map<xmlNodePtr, const TTipoSimples*> feitosSimples_;
  std::map<xmlNodePtr, const TTipoComplexo*> feitosComplexos_;
  std::map<xmlNodePtr, const TDeclElemento*> feitosElementos_;
  std::map<std::string, const TTipoSimples*> embutidos_;
};

}  // namespace

TValidadorCompilado CompilarSchema(const std::vector<TFonteSchema>& fontes) {
  auto v = std::make_unique<TValidadorSchema>();
  try {
    // The compiler is a temporary, so the parsed schema documents are freed at the end of this
    // statement. What the schema keeps are its own copies and pointers among its own objects.
    TCompilador(*v).Compilar(fontes);
  } catch (const TNaoSuportado&) {
    return nullptr;
  }
  return TValidadorCompilado(v.release());
}

// ---------------------------------------------------------------------------
// Validation

namespace {

// Sets of child positions for the content-model check: one word when the
// element has fewer than 64 children, a vector of words otherwise.
struct TPosicoesCurtas {
  // Bit i stands for "the first i children have been consumed". With n children there are n + 1
  // positions, so 63 children are the most that fit in 64 bits. The size argument is ignored and
  // exists so that TCasador can build either kind of set.
  uint64_t p = 0;
  explicit TPosicoesCurtas(size_t) {}
  bool Vazio() const { return p == 0; }
  void Ou(const TPosicoesCurtas& o) { p |= o.p; }
  bool operator==(const TPosicoesCurtas& o) const { return p == o.p; }
  bool Tem(size_t i) const { return (p >> i) & 1u; }
  void Por(size_t i) { p |= uint64_t{1} << i; }
  template <typename F>
  void ParaCada(F&& f) const {
    // w &= w - 1 clears the lowest set bit, so the loop runs once for each member: for binary 1010
    // it calls f(1) and then f(3).
    for (uint64_t w = p; w; w &= w - 1) f(static_cast<size_t>(std::countr_zero(w)));
  }
};

struct TPosicoesLongas {
  std::vector<uint64_t> p;
  // Rounds up to whole words: 64 children give 65 positions and thus two words. Sets combined with
  // each other come from one TCasador and so have equal length.
  explicit TPosicoesLongas(size_t n) : p((n + 63) / 64, 0) {}
  bool Vazio() const {
    for (uint64_t w : p)
      if (w) return false;
    return true;
  }
  void Ou(const TPosicoesLongas& o) {
    for (size_t i = 0; i < p.size(); ++i) p[i] |= o.p[i];
  }
  bool operator==(const TPosicoesLongas& o) const { return p == o.p; }
  bool Tem(size_t i) const { return (p[i >> 6] >> (i & 63)) & 1u; }
  void Por(size_t i) { p[i >> 6] |= uint64_t{1} << (i & 63); }
  template <typename F>
  void ParaCada(F&& f) const {
    for (size_t k = 0; k < p.size(); ++k)
      for (uint64_t w = p[k]; w; w &= w - 1)
        f(k * 64 + static_cast<size_t>(std::countr_zero(w)));
  }
};

// Whether the children's codes are a word of the content model's language.
template <typename TPosicoes>
class TCasador {
public:
  explicit TCasador(const std::vector<int>& filhos) : f_(filhos), n_(filhos.size() + 1) {}

  // Starts with no child consumed and accepts if consuming all of them is among the outcomes. For
  // A followed by an optional B and the single child A, the set goes from {0} to {1} and stays
  // {1}, which is the end. Tracking sets of positions explores all alternatives together, without
  // backtracking.
  bool Aceita(const TParticula& modelo) {
    TPosicoes inicio(n_);
    inicio.Por(0);
    return Casar(modelo, inicio).Tem(f_.size());
  }

private:
  TPosicoes UmaVez(const TParticula& p, const TPosicoes& de) {
    switch (p.tipo) {
      case TParticula::Elemento:
      case TParticula::Curinga: {
        // Only the positions reached so far are tried: in a sequence they are few.
        TPosicoes r(n_);
        // The last position has no child after it, hence the bounds test. A wildcard takes any
        // child, including the -1 that marks one without a declaration.
        de.ParaCada([&](size_t i) {
          if (i < f_.size() && (p.tipo == TParticula::Curinga || f_[i] == p.codigo)) r.Por(i + 1);
        });
        return r;
      }
      case TParticula::Sequencia: {
        TPosicoes atual = de;
        for (const TParticula& c : p.filhos) {
          atual = Casar(c, atual);
          // Nothing can be reached from an empty set, so the remaining members need no look.
          if (atual.Vazio()) break;
        }
        return atual;
      }
      case TParticula::Escolha: {
        TPosicoes r(n_);
        for (const TParticula& c : p.filhos) r.Ou(Casar(c, de));
        return r;
      }
    }
    return TPosicoes(n_);
  }

  // Every position reachable from de by min..max repetitions of p.
  TPosicoes Casar(const TParticula& p, const TPosicoes& de) {
    if (p.min == 1 && p.max == 1) return UmaVez(p, de);
    TPosicoes resultado(n_);
    // Zero repetitions leave every starting position as a result.
    if (p.min == 0) resultado = de;
    TPosicoes atual = de;
    const long limite = static_cast<long>(p.min) + static_cast<long>(n_) + 1;
    for (long k = 1; p.max == -1 || k <= p.max; ++k) {
      TPosicoes prox = UmaVez(p, atual);
      // For A at least twice and unbounded on three children A, the rounds reach {1}, {2} and {3};
      // the second and third are kept, and the fourth is empty and ends the loop. The result {2,
      // 3} contains position 3, so the children are accepted.
      if (prox.Vazio()) break;
      if (k >= p.min) resultado.Ou(prox);
      // Once the minimum is met, a round that changes nothing would repeat forever when p can
      // match without consuming a child. The limit below bounds the rounds in any case.
      if (k > p.min && prox == atual) break;
      if (k > limite) break;
      atual = std::move(prox);
    }
    return resultado;
  }

  const std::vector<int>& f_;
  size_t n_;
};

bool ConteudoAceito(const TParticula& modelo, const std::vector<int>& filhos) {
  if (filhos.size() < 64) return TCasador<TPosicoesCurtas>(filhos).Aceita(modelo);
  return TCasador<TPosicoesLongas>(filhos).Aceita(modelo);
}

// The verdicts of the content model on the children sequences a thread has
// met: the items of a document, and the documents of a run, mostly repeat
// the same few.
class TConteudosVistos {
public:
  // The key is a member so that its vector keeps its capacity and a lookup that hits normally
  // allocates nothing; only a miss copies it into the map. The serial number belongs to the key
  // because the address of a model may be used again by a later schema.
  bool Aceito(const TValidadorSchema& s, const TParticula& modelo, const std::vector<int>& filhos) {
    chave_.serie = s.serie;
    chave_.modelo = &modelo;
    chave_.filhos.assign(filhos.begin(), filhos.end());
    const auto it = vistos_.find(chave_);
    if (it != vistos_.end()) return it->second;
    const bool aceito = ConteudoAceito(modelo, filhos);
    // The table is emptied as a whole at 4096 entries, which bounds the number kept; verdicts lost
    // this way are simply worked out again.
    if (vistos_.size() >= kMaximo) vistos_.clear();
    vistos_.emplace(chave_, aceito);
    return aceito;
  }

private:
  static constexpr size_t kMaximo = 4096;
  struct TChave {
    uint64_t serie = 0;
    const TParticula* modelo = nullptr;
    std::vector<int> filhos;
    bool operator==(const TChave&) const = default;
  };
  struct THash {
    // Collisions cost time only, since the map still compares serial, model and children in full.
    size_t operator()(const TChave& c) const {
      uint64_t h = (c.serie * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<uintptr_t>(c.modelo);
      for (const int f : c.filhos) h = (h ^ static_cast<uint32_t>(f)) * 0x100000001B3ull;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  TChave chave_;
  std::unordered_map<TChave, bool, THash> vistos_;
};

// The bytes that end a run of plain characters in text or an attribute value.
constexpr std::array<bool, 256> kParaCorrida = [] {
  std::array<bool, 256> t{};
  // Tab and line feed are plain. A carriage return stops the run and is then refused, because an
  // XML parser normalises line ends and the raw bytes here would differ from the value it
  // delivers.
  for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = c != '\t' && c != '\n';
  // Every byte of a multi-byte sequence stops the run, so that Caracteres can have it checked as
  // UTF-8.
  for (int c = 0x80; c < 0x100; ++c) t[static_cast<size_t>(c)] = true;
  for (char c : {'<', '&', '>', '"', '\''}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

bool EspacoXml(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Two names of n bytes are the same, compared in place: names are short and
// compared at every element, where a call to the library costs more than
// the comparison.
bool MesmoNome(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0;; i += 8) {
      // The last word is moved back to end exactly at n and may overlap the one before it. For 11
      // bytes the loop compares bytes 0 to 7 and then 3 to 10, so nothing beyond n is read. The
      // copies through memcpy allow any alignment.
      if (i + 8 >= n) i = n - 8;
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return false;
      if (i + 8 >= n) return true;
    }
  }
  if (n >= 4) {
    uint32_t x1, y1, x2, y2;
    std::memcpy(&x1, a, 4);
    std::memcpy(&y1, b, 4);
    // The same overlap with four bytes: for n = 5 the two words cover bytes 0 to 3 and 1 to 4.
    std::memcpy(&x2, a + n - 4, 4);
    std::memcpy(&y2, b + n - 4, 4);
    return x1 == y1 && x2 == y2;
  }
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool MesmoNome(std::string_view a, std::string_view b) {
  return a.size() == b.size() && MesmoNome(a.data(), b.data(), a.size());
}

// ASCII only and without the colon, so an element or attribute with a prefix, including xmlns:x,
// makes the reader return false.
bool InicioDeNome(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool CharDeNome(char c) {
  return InicioDeNome(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Only ID and anyURI go to libxml2. String and Token need nothing beyond the blank test, and
// Base64 has its own check.
xmlSchemaTypePtr TipoEmbutido(TBase b) {
  switch (b) {
    case TBase::Id: return xmlSchemaGetBuiltInType(XML_SCHEMAS_ID);
    case TBase::AnyUri: return xmlSchemaGetBuiltInType(XML_SCHEMAS_ANYURI);
    default: return nullptr;
  }
}

// Base64 as the schema type takes it once its blanks are collapsed: groups of
// four characters, blanks between any two, padded as required (the last
// character before "=" or "==" carries no stray bits). libxml2 skips blanks
// in base64 as well, so a value taken here is one it takes.
bool Base64Valido(std::string_view v) {
  size_t caracteres = 0, pad = 0;
  char ultimo = 0;
  for (const char c : v) {
    if (c == ' ') continue;
    if (c == '=') {
      if (++pad > 2) return false;
      continue;
    }
    if (pad > 0 || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                     c == '/'))
      return false;
    ++caracteres;
    ultimo = c;
  }
  if ((caracteres + pad) % 4 != 0) return false;
  // With two pads the last character supplies only 2 of its 6 bits, so the other four must be
  // zero; with one pad it supplies 4 and the low two must be zero. "QQ==" passes, while "QR==" has
  // a stray bit and fails.
  if (pad == 2) return std::string_view("AQgw").find(ultimo) != std::string_view::npos;
  if (pad == 1) return std::string_view("AEIMQUYcgkosw048").find(ultimo) != std::string_view::npos;
  return true;
}

// The value with its blanks collapsed, as the schema's whiteSpace "collapse"
// makes it: tabs, line ends and carriage returns become blanks, runs of
// blanks one, none at either end.
void Colapsar(std::string_view v, std::string& out) {
  out.clear();
  bool branco = false;
  for (const char c : v) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // The blank is only noted here and written when another character follows. That drops blanks
      // at both ends: " a \n b " becomes "a b".
      branco = !out.empty();
      continue;
    }
    if (branco) out += ' ';
    branco = false;
    out += c;
  }
}

bool ValorValido(const TTipoSimples& t, std::string_view v) {
  // Taken only in its normal form: no doubt on what the facets see. Base64
  // wrapped over lines (received documents) is collapsed here first.
  if (!NormalNaForma(v, t.espaco)) {
    if (t.base != TBase::Base64 || t.espaco != TEspaco::Colapsar) return false;
    thread_local std::string colapsado;
    Colapsar(v, colapsado);
    // The collapsed text is in normal form, so the recursion goes one level deep and the shared
    // buffer is not rewritten while v still points into it.
    return ValorValido(t, colapsado);
  }
  const bool base64ComBrancos = t.base == TBase::Base64 && v.find(' ') != std::string_view::npos;
  // Counted when the first step with a length facet needs it and then reused by the later steps;
  // -1 means not counted yet.
  long caracteres = -1;
  for (const TPasso& p : t.passos) {
    if (p.comprimento >= 0 || p.minimo >= 0 || p.maximo >= 0) {
      if (caracteres < 0) {
        caracteres = 0;
        if (t.base == TBase::Base64) {
          // Counted in octets.
          for (char c : v)
            if (c != '=' && c != ' ') ++caracteres;
          // Each character carries 6 bits, and the division drops the unused ones: "QUJD" gives 3
          // octets, "QQ==" has two counted characters and gives 1. Malformed base64 may be counted
          // wrongly here, but Base64Valido still refuses it at the end.
          caracteres = caracteres * 6 / 8;
        } else {
          // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so "ção" counts
          // as 3 although it takes 5 bytes.
          for (char c : v)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++caracteres;
        }
      }
      if (p.comprimento >= 0 && caracteres != p.comprimento) return false;
      if (p.minimo >= 0 && caracteres < p.minimo) return false;
      if (p.maximo >= 0 && caracteres > p.maximo) return false;
    }
    // What a pattern or a list of values sees in base64 with blanks is left to libxml2.
    if (base64ComBrancos && (p.temEnumeracao || !p.padroes.empty())) return false;
    // Comparing the text is enough: both sides are in normal form, the schema's values having been
    // tested when the type was compiled.
    if (p.temEnumeracao &&
        std::find(p.enumeracao.begin(), p.enumeracao.end(), v) == p.enumeracao.end())
      return false;
    if (!p.padroes.empty()) {
      bool algum = false;
      for (const TPadraoXsd* r : p.padroes)
        if (r->Casa(v)) {
          algum = true;
          break;
        }
      if (!algum) return false;
    }
  }
  if (t.base == TBase::Base64) return Base64Valido(v);
  if (xmlSchemaTypePtr e = TipoEmbutido(t.base)) {
    // libxml2 wants a terminated string, which a view into the document is not; the buffer is kept
    // per thread to spare an allocation for each value.
    thread_local std::string s;
    s.assign(v);
    if (xmlSchemaValidatePredefinedType(e, reinterpret_cast<const xmlChar*>(s.c_str()), nullptr) != 0)
      return false;
  }
  return true;
}

// The state of one open element. Frames stay in the stack after the element closes and are used
// again, so InicioDeElemento has to reset whatever could be read from an earlier use.
struct TQuadro {
  std::string_view nome;
  int ns = -1;
  const TDeclElemento* decl = nullptr;  // null: inside a skipped subtree
  // Codes of the children in document order, with -1 for one accepted by a wildcard; Fechar
  // matches the list against the content model.
  std::vector<int> filhos;
  size_t ultimoFilho = 0;  // where the search for the next child's declaration begins
  std::string texto;
  // The text of a simple-content element read as one run of plain
  // characters: a view of the document instead of texto.
  std::string_view vista;
  bool emVista = false;
  bool temTexto = false;
  bool referencia = false;  // a reference in element-only content
  bool textoNaoBranco = false;
  std::vector<std::string> unicos;
};

// A single-pass reader whose cursor i_ moves forward only. Methods that return false may leave the
// state half changed, which is why Validar gives up at once and resets the position, depth and IDs
// on entry. Buffers and known content verdicts are kept between texts.
class TLeitura {
public:
  bool Validar(const TValidadorSchema& s, std::string_view x) {
    s_ = &s;
    x_ = x;
    i_ = 0;
    profundidade_ = 0;
    ids_.clear();
    if (x_.size() > kMaxTexto) return false;
    if (!Declaracao()) return false;
    Brancos();
    // Only blanks may stand between the declaration and the root, so a comment, processing
    // instruction or DOCTYPE there makes the result false.
    if (i_ >= x_.size() || x_[i_] != '<') return false;
    bool raizFechada = false;
    while (i_ < x_.size()) {
      if (x_[i_] == '<') {
        if (i_ + 1 >= x_.size()) return false;
        const char c = x_[i_ + 1];
        if (c == '!') {
          if (!SecaoCData()) return false;
        } else if (c == '/') {
          if (!FimDeElemento()) return false;
          if (profundidade_ == 0) {
            raizFechada = true;
            break;
          }
        } else {
          if (!InicioDeElemento(raizFechada)) return false;
          // Depth 0 after a start tag means that the root was an empty-element tag, which
          // InicioDeElemento has already closed.
          if (profundidade_ == 0) {
            raizFechada = true;
            break;
          }
        }
      } else {
        if (!Texto()) return false;
      }
    }
    if (!raizFechada) return false;
    Brancos();
    return i_ == x_.size();
  }

private:
  void Brancos() {
    while (i_ < x_.size() && EspacoXml(x_[i_])) ++i_;
  }

  bool Consumir(std::string_view s) {
    // The cursor moves only on a match, so callers can try alternatives in turn. It must not be
    // past the end, where substr would throw; the callers test the length before they step over
    // characters.
    if (x_.substr(i_, s.size()) != s) return false;
    i_ += s.size();
    return true;
  }
  bool Consumir(char c) {
    if (i_ >= x_.size() || x_[i_] != c) return false;
    ++i_;
    return true;
  }

  // The declaration may be missing, but if present it must have this exact spelling, with the
  // encoding optional. Single quotes, a standalone part or another encoding give false.
  bool Declaracao() {
    if (!Consumir("<?xml")) return true;
    if (!Consumir(" version=\"1.0\"")) return false;
    if (!Consumir(" encoding=\"UTF-8\"")) Consumir(" encoding=\"utf-8\"");
    return Consumir("?>");
  }

  [[gnu::always_inline]] bool Nome(std::string_view& nome) {
    const size_t ini = i_;
    if (i_ >= x_.size() || !InicioDeNome(x_[i_])) return false;
    ++i_;
    while (i_ < x_.size() && CharDeNome(x_[i_])) ++i_;
    nome = x_.substr(ini, i_ - ini);
    return true;
  }

  // A reference after '&', its characters appended to out.
  bool Referencia(std::string& out) {
    ++i_;
    const size_t fim = x_.find(';', i_);
    // Ten characters are enough for the highest code point, "#x10FFFF" or "#1114111", with up to
    // two leading zeros, and they bound the accepted length of a reference.
    if (fim == std::string_view::npos || fim - i_ > 10) return false;
    const std::string_view r = x_.substr(i_, fim - i_);
    i_ = fim + 1;
    if (r == "lt") out += '<';
    else if (r == "gt") out += '>';
    else if (r == "amp") out += '&';
    else if (r == "quot") out += '"';
    else if (r == "apos") out += '\'';
    else if (r.size() >= 2 && r[0] == '#') {
      uint32_t cp = 0;
      const bool hex = r[1] == 'x';
      const std::string_view d = r.substr(hex ? 2 : 1);
      if (d.empty()) return false;
      for (char c : d) {
        uint32_t v;
        if (c >= '0' && c <= '9') v = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') v = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') v = static_cast<uint32_t>(c - 'A' + 10);
        else return false;
        cp = cp * (hex ? 16 : 10) + v;
        // Tested after each digit, so cp is at most 0x10FFFF before it is multiplied by 16 and
        // cannot overflow 32 bits. "#xE7" gives 14 * 16 + 7 = 231, which is ç.
        if (cp > 0x10FFFF) return false;
      }
      if (!rtl::IsXmlChar(cp)) return false;
      rtl::AppendUtf8(out, cp);
    } else {
      return false;
    }
    return true;
  }

  // Characters up to the stop character or '<' / '&', checked and appended.
  bool Caracteres(std::string& out, char pare, size_t& ini) {
    ini = i_;
    const size_t n = x_.size();
    while (i_ < n) {
      while (i_ < n && !kParaCorrida[static_cast<unsigned char>(x_[i_])]) ++i_;
      if (i_ >= n) break;
      const auto c = static_cast<unsigned char>(x_[i_]);
      if (c == static_cast<unsigned char>(pare) || c == '<' || c == '&') break;
      if (c < 0x20) return false;  // tab and line feed are plain; carriage returns are not taken
      if (c == '>') {
        // XML forbids "]]>" in character data but allows it in attribute values; pare is '<' only
        // when text is read.
        if (pare == '<' && i_ >= 2 && x_[i_ - 1] == ']' && x_[i_ - 2] == ']') return false;
        ++i_;
      } else if (c == '"' || c == '\'') {
        ++i_;
      } else {
        const size_t n = rtl::XmlCharLength(x_, i_);
        if (n == 0) return false;
        i_ += n;
      }
    }
    out.append(x_.data() + ini, i_ - ini);
    return true;
  }

  bool ValorAtributo(std::string& out) {
    if (i_ >= x_.size() || (x_[i_] != '"' && x_[i_] != '\'')) return false;
    const char aspas = x_[i_++];
    out.clear();
    while (true) {
      size_t ini = 0;
      const size_t antes = out.size();
      if (!Caracteres(out, aspas, ini)) return false;
      // Only the characters just copied become blanks. A tab or line feed written as a reference
      // is appended later and stays as it is, as XML's attribute normalisation demands.
      for (size_t k = antes; k < out.size(); ++k)
        if (out[k] == '\t' || out[k] == '\n') out[k] = ' ';
      if (i_ >= x_.size()) return false;
      const char c = x_[i_];
      if (c == aspas) {
        ++i_;
        return true;
      }
      if (c == '<') return false;
      if (!Referencia(out)) return false;
    }
  }

  // Needs at least one open element; at depth 0 the index would be out of range.
  TQuadro& Topo() { return pilha_[static_cast<size_t>(profundidade_ - 1)]; }

  // Reads the whole tag before it looks at the schema, because xmlns may come after other
  // attributes and decides the namespace of the element itself. The parent is asked for the
  // declaration, then the attributes are checked and the frame is pushed.
  bool InicioDeElemento(bool raizFechada) {
    if (raizFechada) return false;
    ++i_;
    std::string_view nome;
    if (!Nome(nome)) return false;
    atributos_.clear();
    size_t usados = 0;
    bool vazio = false;
    size_t nsDeclarado = 0;
    bool declara = false;
    while (true) {
      const size_t antes = i_;
      Brancos();
      if (i_ >= x_.size()) return false;
      if (x_[i_] == '>') {
        ++i_;
        break;
      }
      if (x_[i_] == '/') {
        if (!Consumir("/>")) return false;
        vazio = true;
        break;
      }
      if (i_ == antes) return false;  // attributes are apart
      std::string_view an;
      if (!Nome(an)) return false;
      Brancos();
      if (!Consumir('=')) return false;
      Brancos();
      // The strings are reused from tag to tag and keep their capacity. atributos_ stores an index
      // rather than a pointer because this vector may move when it grows.
      if (usados == valores_.size()) valores_.emplace_back();
      std::string& valor = valores_[usados];
      if (!ValorAtributo(valor)) return false;
      for (const auto& [outro, _] : atributos_)
        if (outro == an) return false;
      if (an == "xmlns") {
        declara = true;
        nsDeclarado = usados;
      }
      atributos_.emplace_back(an, usados++);
    }
    if (profundidade_ >= kMaxProfundidade) return false;
    const TQuadro* pai = profundidade_ > 0 ? &Topo() : nullptr;
    // Without its own xmlns an element inherits the parent's namespace. The compiler requires a
    // targetNamespace, so a root without xmlns gets -1 and is refused below.
    int ns = pai ? pai->ns : s_->NsId("");
    if (declara) ns = s_->NsId(valores_[nsDeclarado]);

    const TDeclElemento* decl = nullptr;
    // Below an element matched only by a wildcard nothing is looked up in the schema; tags, names
    // and characters are still checked.
    bool pular = pai && !pai->decl;
    if (!pular) {
      if (!pai) {
        const int codigo = s_->Codigo(ns, nome);
        auto it = s_->globais.find(codigo);
        if (codigo < 0 || it == s_->globais.end()) return false;
        decl = it->second;
      } else {
        TQuadro& p = Topo();
        const TTipoComplexo* tp = p.decl->complexo;
        if (!tp || !tp->temModelo) return false;
        // The children's names are unique in the type, and a document
        // names them mostly in the model's order, repeated ones together:
        // the search begins at the last one found.
        const size_t n = tp->filhos.size();
        for (size_t k = 0, j = p.ultimoFilho; k < n; ++k, ++j) {
          if (j >= n) j = 0;
          const TDeclElemento* d = tp->filhos[j];
          if (d->ns == ns && MesmoNome(d->nome, nome)) {
            decl = d;
            p.ultimoFilho = j;
            break;
          }
        }
        if (!decl && !tp->temCuringa) return false;
        // Recorded even without a declaration, since the wildcard's place and number of
        // occurrences are checked when the parent closes. Declared codes start at 0, so -1 fits a
        // wildcard only.
        p.filhos.push_back(decl ? decl->codigo : -1);
        if (!decl) pular = true;
        // Children without the attribute are left out of the comparison. Those that carry it must
        // differ once blanks are collapsed, so "1" and " 1" clash.
        if (!p.decl->campoUnico.empty()) {
          for (const auto& [an, k] : atributos_)
            if (an == p.decl->campoUnico) {
              std::string v = valores_[k];
              // The unique values are compared collapsed.
              std::string c;
              for (char ch : v) {
                if (ch == ' ') {
                  if (!c.empty() && c.back() != ' ') c += ' ';
                } else {
                  c += ch;
                }
              }
              if (!c.empty() && c.back() == ' ') c.pop_back();
              if (std::find(p.unicos.begin(), p.unicos.end(), c) != p.unicos.end()) return false;
              p.unicos.push_back(std::move(c));
            }
        }
      }
      if (decl && !Atributos(*decl)) return false;
    }

    // This may move the whole stack, so the parent's pointer and reference from above must not be
    // used from here on. The vector does not shrink; profundidade_ says how many frames are live.
    if (static_cast<size_t>(profundidade_) == pilha_.size()) pilha_.emplace_back();
    TQuadro& q = pilha_[static_cast<size_t>(profundidade_++)];
    q.nome = nome;
    q.ns = ns;
    q.decl = pular ? nullptr : decl;
    q.filhos.clear();
    q.ultimoFilho = 0;
    q.texto.clear();
    q.emVista = false;
    q.temTexto = false;
    q.referencia = false;
    q.textoNaoBranco = false;
    q.unicos.clear();
    // An empty-element tag gets the same content check as an end tag, with no children and an
    // empty text.
    if (vazio) return Fechar();
    return true;
  }

  bool Atributos(const TDeclElemento& d) {
    const TTipoComplexo* t = d.complexo;
    int obrigatorios = 0;
    for (const auto& [nome, k] : atributos_) {
      if (nome == "xmlns") continue;
      if (nome.size() >= 3 && (nome[0] == 'x' || nome[0] == 'X') &&
          (nome[1] == 'm' || nome[1] == 'M') && (nome[2] == 'l' || nome[2] == 'L'))
        return false;
      // An element of simple type has no attributes apart from xmlns.
      if (!t) return false;
      const TAtributo* a = nullptr;
      for (const TAtributo& x : t->atributos)
        if (x.nome == nome) a = &x;
      if (!a) {
        if (t->curingaAtributos) continue;
        return false;
      }
      const std::string& v = valores_[k];
      if (a->temFixo && v != a->fixo) return false;
      if (!ValorValido(*a->tipo, v)) return false;
      // IDs are unique over the whole document, whatever the element. The value has just passed
      // ValorValido, so it is in normal form and comparing the text is enough.
      if (a->tipo->base == TBase::Id && !ids_.insert(v).second) return false;
      if (a->obrigatorio) ++obrigatorios;
    }
    return !t || obrigatorios == t->obrigatorios;
  }

  bool FimDeElemento() {
    i_ += 2;
    std::string_view nome;
    if (!Nome(nome)) return false;
    Brancos();
    if (!Consumir('>')) return false;
    if (profundidade_ == 0 || !MesmoNome(Topo().nome, nome)) return false;
    return Fechar();
  }

  bool Fechar() {
    TQuadro& q = Topo();
    if (q.decl) {
      const TDeclElemento& d = *q.decl;
      // When simples is null, complexo is set, because Elemento refuses a declaration without a
      // type.
      const TTipoSimples* simples = d.simples ? d.simples : d.complexo->conteudoSimples;
      if (simples) {
        if (!q.filhos.empty()) return false;
        if (!ValorValido(*simples, q.emVista ? q.vista : std::string_view(q.texto))) return false;
      } else {
        // Blanks between child elements are allowed, but a character reference is not, even one
        // that yields a blank.
        if (q.textoNaoBranco || q.referencia) return false;
        if (d.complexo->temModelo) {
          if (!conteudos_.Aceito(*s_, d.complexo->modelo, q.filhos)) return false;
        } else if (!q.filhos.empty() || q.temTexto) {
          return false;
        }
      }
    }
    --profundidade_;
    return true;
  }

  // More text after a run kept as a view: the text so far becomes texto.
  static void Materializar(TQuadro& q) {
    if (!q.emVista) return;
    q.texto.assign(q.vista);
    q.emVista = false;
  }

  // A CDATA section: its characters are text of a simple-content element.
  bool SecaoCData() {
    if (profundidade_ == 0 || !Consumir("<![CDATA[")) return false;
    TQuadro& q = Topo();
    if (!q.decl || !(q.decl->simples || (q.decl->complexo && q.decl->complexo->conteudoSimples)))
      return false;
    const size_t fim = x_.find("]]>", i_);
    if (fim == std::string_view::npos) return false;
    for (size_t k = i_; k < fim;) {
      const auto c = static_cast<unsigned char>(x_[k]);
      if (c < 0x80) {
        if (c < 0x20 && c != '\t' && c != '\n') return false;
        ++k;
      } else {
        const size_t n = rtl::XmlCharLength(x_, k);
        if (n == 0) return false;
        k += n;
      }
    }
    // Must come before the append, or text already held as a view would be lost: "ab" followed by
    // a CDATA section with "c" has to give "abc".
    Materializar(q);
    q.texto.append(x_.data() + i_, fim - i_);
    q.temTexto = true;
    i_ = fim + 3;
    return true;
  }

  bool Texto() {
    if (profundidade_ == 0) return false;
    TQuadro& q = Topo();
    const bool guardar =
        q.decl && (q.decl->simples || (q.decl->complexo && q.decl->complexo->conteudoSimples));
    // Only for the first piece of text, since a view cannot be joined to what was read before. If
    // the run ends at anything but '<', the cursor has not moved and the general path reads it
    // again from the start.
    if (guardar && !q.emVista && q.texto.empty()) {
      // The common value: plain characters up to the end tag.
      size_t j = i_;
      while (j < x_.size() && !kParaCorrida[static_cast<unsigned char>(x_[j])]) ++j;
      if (j < x_.size() && x_[j] == '<') {
        q.vista = x_.substr(i_, j - i_);
        q.emVista = true;
        i_ = j;
        return true;
      }
    }
    if (guardar) Materializar(q);
    // Text outside simple content still has its characters checked, but goes to a scratch buffer
    // that is emptied each round; only the flags on the frame are kept.
    std::string& destino = guardar ? q.texto : descarte_;
    while (i_ < x_.size() && x_[i_] != '<') {
      descarte_.clear();
      size_t ini = 0;
      const size_t antes = destino.size();
      if (!Caracteres(destino, '<', ini)) return false;
      if (!guardar) {
        if (destino.size() > antes) q.temTexto = true;
        for (size_t k = antes; k < destino.size(); ++k)
          if (!EspacoXml(destino[k])) q.textoNaoBranco = true;
      }
      if (i_ < x_.size() && x_[i_] == '&') {
        if (!Referencia(destino)) return false;
        q.temTexto = true;
        if (!guardar) q.referencia = true;
      }
    }
    return true;
  }

  const TValidadorSchema* s_ = nullptr;
  std::string_view x_;
  size_t i_ = 0;
  int profundidade_ = 0;
  std::vector<TQuadro> pilha_;
  // Attribute names of the current tag, each with the index of its value in valores_.
  std::vector<std::pair<std::string_view, size_t>> atributos_;
  std::vector<std::string> valores_;
  std::unordered_set<std::string> ids_;
  std::string descarte_;
  TConteudosVistos conteudos_;
};

}  // namespace

// The text must stay alive during the call, as names and values are views into it. Views left in
// old frames are not read by the next call, which starts at depth 0 and resets each frame it
// opens.
bool ValidoCertamente(const TValidadorSchema& schema, std::string_view xml) {
  // The buffers of the pass are kept for the thread's next text.
  thread_local TLeitura leitura;
  return leitura.Validar(schema, xml);
}

}  // namespace dfe::xmllib
