#pragma once
// libxml2 as the signer and the schema validator use it: the one-time
// initialisation of the library, a parser that never reaches the network,
// loads no DTD, expands no entity and refuses a DOCTYPE, the canonical form
// of one element's subtree, the serialisation of a document on one line, and
// the process-wide cache of parsed schemas.
//
// Every step reports its own failure; none prints to the standard error.
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "dfe/backends/validador_schema.h"

namespace dfe::xmllib {

// Once per process, from any thread: initialises the parser and installs an
// external-entity loader that refuses network addresses.
void InicializarLibXml2();

struct TLiberarDoc {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using TXmlDoc = std::unique_ptr<xmlDoc, TLiberarDoc>;

enum class TFalhaLeitura { Nenhuma, XmlInvalido, Doctype };

struct TLeituraXml {
  TXmlDoc Doc;
  TFalhaLeitura Falha = TFalhaLeitura::Nenhuma;
  std::string Detalhe;  // the parser's message, when it gave one
};

// Parses XML text with no network access, no DTD loading and no entity
// expansion; CDATA sections become text. A DOCTYPE stops the parse before
// any of its declarations is read.
TLeituraXml LerXml(std::string_view xml);

// Validates the text against the schema of the context: parsed as LerXml
// parses it, then validated on the tree, where every constraint of the
// schema is checked (the uniqueness of xs:ID values among them). The failure
// as LerXml would give it for text that does not parse (and then valido is
// false); valido is the schema's answer otherwise, its errors reported
// through the context.
TFalhaLeitura ValidarTexto(std::string_view xml, xmlSchemaValidCtxtPtr contexto, bool& valido);

// Whether the node, an attribute of it or a namespace declared on it is part
// of the node set. Used by Canonizar.
struct TConjuntoDeNos {
  xmlNodePtr Elemento = nullptr;  // the subtree that is in the set
  xmlNodePtr Excluido = nullptr;  // a subtree inside it that is not (may be null)
};

// Inclusive Canonical XML 1.0 without comments of the node set: the element,
// its attributes, the namespaces in scope on it and everything beneath it,
// except the excluded subtree. False when libxml2 fails.
//
// A subtree that uses only default namespaces, unqualified attributes, text
// and comments (every fiscal document) is written by a direct walk of the
// tree; anything else goes to libxml2's canonicaliser. Both give the same
// bytes (the tests compare them).
// A namespace URI that is relative or cannot be parsed (which libxml2's
// canonicaliser refuses) always takes libxml2's road. On failure, erro (when
// given) gets libxml2's words; nothing is printed.
bool Canonizar(xmlDocPtr doc, const TConjuntoDeNos& conjunto, std::string& saida,
               std::string* erro = nullptr);
// The same, always by libxml2's canonicaliser.
bool CanonizarLibXml2(xmlDocPtr doc, const TConjuntoDeNos& conjunto, std::string& saida,
                      std::string* erro = nullptr);
// The same by the direct walk only; false when the subtree is not of the
// simple form it handles.
bool CanonizarDireto(const TConjuntoDeNos& conjunto, std::string& saida);

// Calls f on every element beneath raiz (raiz itself first), in document
// order, until f returns true; returns that element, or null.
template <typename F>
xmlNodePtr ParaCadaElemento(xmlNodePtr raiz, F&& f) {
  for (xmlNodePtr n = raiz; n;) {
    if (n->type == XML_ELEMENT_NODE) {
      if (f(n)) return n;
      if (n->children) {
        n = n->children;
        continue;
      }
    }
    while (n && n != raiz && !n->next) n = n->parent;
    if (!n || n == raiz) break;
    n = n->next;
  }
  return nullptr;
}

// The element a signature's Reference URI names ("#id" by the attribute
// atributoId, "" for the whole document), when a signature may be valid for
// it: the only element anywhere that carries that Id, not inside any
// Signature element, inside the element that holds the signature, named
// nomeEsperado (its local part; any name when empty), and the only element of
// its local name there in any namespace, so that whoever reads the document
// reads what was signed.
// Null with the reason in erro otherwise.
xmlNodePtr ElementoReferenciado(xmlNodePtr assinatura, const std::string& uri,
                                const std::string& atributoId, const std::string& nomeEsperado,
                                std::string& erro);

// The document on one line: the declaration <?xml version="1.0"
// encoding="UTF-8"?> when asked, then the top-level nodes with no line break
// between them; empty elements with a start and an end tag; line feeds and
// carriage returns inside text written as character references.
std::string SalvarXml(xmlDocPtr doc, bool comDeclaracao);

// The node and its subtree as XML text (no formatting).
std::string SalvarNo(xmlDocPtr doc, xmlNodePtr no);
// The element and its subtree as SalvarXml writes them.
std::string SalvarElemento(xmlNodePtr elemento);

// ---- schema cache ----

class TSchemaXml {
public:
  TSchemaXml(xmlSchemaPtr s, TValidadorCompilado compilado)
      : schema_(s), compilado_(std::move(compilado)) {}
  ~TSchemaXml() { xmlSchemaFree(schema_); }
  TSchemaXml(const TSchemaXml&) = delete;
  TSchemaXml& operator=(const TSchemaXml&) = delete;
  xmlSchemaPtr Schema() const { return schema_; }
  // Our own compiled form of the same files, when the compiler takes them.
  const TValidadorSchema* Compilado() const { return compilado_.get(); }

private:
  xmlSchemaPtr schema_;
  TValidadorCompilado compilado_;
};

enum class TFalhaSchema { Nenhuma, Contexto, SchemaInvalido };

// How long a schema whose files were found unchanged is used before they are
// looked at again.
inline constexpr std::chrono::milliseconds kIntervaloConferenciaSchema{50};

// The parsed schema of a file with its compiled form, both made from the
// same bytes of the file and of every file it includes or imports; parsed
// once and kept for the life of the process, and parsed again when any of
// those files has changed (its identity, times or size; its bytes, while its
// times are too recent to tell), which is looked at on the first call after
// kIntervaloConferenciaSchema. Safe to call from several threads; a parsed
// schema is only read while validating. Null with the failure when the file
// cannot be parsed (not cached).
std::shared_ptr<const TSchemaXml> SchemaDoArquivo(const std::string& arquivo, TFalhaSchema& falha);

// Number of schema parses done by the cache so far (for tests).
int ContagemLeiturasSchema();

}  // namespace dfe::xmllib
