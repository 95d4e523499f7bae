#pragma once
// Test helpers: well-formedness and validation against the official schemas
// with libxml2 (no network, no DTD, no entity expansion). Each schema file is
// parsed once per process.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <string>

namespace nfe::testing {

namespace detail {

inline void JuntarErro(void* ctx, xmlErrorPtr e) {
  auto* out = static_cast<std::string*>(ctx);
  if (e && e->message) {
    *out += "linha " + std::to_string(e->line) + ": " + e->message;
  }
}

struct Documento {
  xmlDocPtr doc = nullptr;
  ~Documento() {
    if (doc) xmlFreeDoc(doc);
  }
};

inline xmlDocPtr Ler(const std::string& xml, std::string& erros) {
  xmlSetStructuredErrorFunc(&erros, JuntarErro);
  xmlDocPtr doc =
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "mem.xml", nullptr, XML_PARSE_NONET);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return doc;
}

}  // namespace detail

// Empty when the text is well-formed XML; otherwise the parser's messages.
inline std::string ErrosDeSintaxe(const std::string& xml) {
  std::string erros;
  detail::Documento d{detail::Ler(xml, erros)};
  if (!d.doc && erros.empty()) erros = "documento ilegível";
  return erros;
}

// Empty when the text is valid against the schema file; otherwise the messages.
inline std::string ErrosDeSchema(const std::string& xml, const std::string& arquivoSchema) {
  struct Cache {
    std::map<std::string, xmlSchemaPtr> schemas;
    ~Cache() {
      for (auto& [nome, s] : schemas) xmlSchemaFree(s);
    }
  };
  static Cache cache;
  xmlSchemaPtr& schema = cache.schemas[arquivoSchema];
  if (!schema) {
    std::string erros;
    xmlSetStructuredErrorFunc(&erros, detail::JuntarErro);
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(arquivoSchema.c_str());
    schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!schema) return "schema ilegível: " + arquivoSchema;
  }
  std::string erros;
  detail::Documento d{detail::Ler(xml, erros)};
  if (!d.doc) return erros.empty() ? "documento ilegível" : erros;
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidStructuredErrors(vctx, detail::JuntarErro, &erros);
  const int r = xmlSchemaValidateDoc(vctx, d.doc);
  xmlSchemaFreeValidCtxt(vctx);
  if (r != 0 && erros.empty()) erros = "inválido (" + std::to_string(r) + ")";
  return erros;
}

// Text content of the first element with that local name, "" when absent.
inline std::string TextoDoElemento(const std::string& xml, const char* nome) {
  std::string erros;
  detail::Documento d{detail::Ler(xml, erros)};
  if (!d.doc) return {};
  std::string resultado;
  bool achou = false;
  auto visitar = [&](auto&& self, xmlNodePtr n) -> void {
    for (; n && !achou; n = n->next) {
      if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome)) {
        xmlChar* c = xmlNodeGetContent(n);
        resultado = c ? reinterpret_cast<const char*>(c) : "";
        xmlFree(c);
        achou = true;
        return;
      }
      self(self, n->children);
    }
  };
  visitar(visitar, xmlDocGetRootElement(d.doc));
  return resultado;
}

}  // namespace nfe::testing
