// libxml2 helpers: safe parsing, navigation, standalone serialisation, a small text writer,
// and the set of official schemas parsed once at start.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace authority {

inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kNsMDFe = "http://www.portalfiscal.inf.br/mdfe";
inline constexpr const char* kNsDsig = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kNsSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kNsSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

struct XmlDocDeleter {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Parses with no network access, no DTD loading and no entity substitution.
XmlDocPtr ParseXml(std::string_view text, std::string* error = nullptr);

bool IsElement(const xmlNode* n, const char* name, const char* ns = nullptr);
xmlNode* FirstElement(xmlNode* parent);
xmlNode* NextElement(xmlNode* node);
xmlNode* Child(xmlNode* parent, const char* name);  // first child element of that local name
std::vector<xmlNode*> Children(xmlNode* parent, const char* name);
xmlNode* Descendant(xmlNode* root, const char* name, const char* ns = nullptr);  // depth first
std::string Text(const xmlNode* node);
std::string ChildText(xmlNode* parent, const char* name);
std::string Attr(const xmlNode* node, const char* name);
std::string NsHref(const xmlNode* node);

// The element and its subtree as a document of its own, with the namespaces it uses declared
// on its root: what the client signed, free of the SOAP envelope's declarations.
XmlDocPtr CopyToOwnDocument(xmlNode* node);
// Serialisation of the element as it stands in a document of its own, without a declaration.
std::string ElementXml(xmlNode* node);
std::string DocumentXml(xmlDoc* doc);  // root element only, no declaration

// Registers every attribute named Id as an XML ID, so that signature references resolve.
void RegisterIds(xmlDoc* doc);
// The first Id value that a second element of the document repeats; empty when every Id is unique.
std::string DuplicateId(xmlDoc* doc);

// Appends XML as text: elements with escaped content, raw fragments for already-built XML.
class XmlOut {
 public:
  XmlOut& Open(std::string_view name, std::vector<std::pair<std::string, std::string>> attrs = {});
  XmlOut& Close();
  XmlOut& Leaf(std::string_view name, std::string_view value);
  XmlOut& LeafIf(std::string_view name, std::string_view value) {
    return value.empty() ? *this : Leaf(name, value);
  }
  XmlOut& Raw(std::string_view xml);
  const std::string& str() const { return out_; }

 private:
  std::string out_;
  std::vector<std::string> open_;
};

class SchemaSet {
 public:
  SchemaSet() = default;
  ~SchemaSet();
  SchemaSet(const SchemaSet&) = delete;
  SchemaSet& operator=(const SchemaSet&) = delete;

  // Parses the schema file and keeps it under the name (its file name).
  bool Load(const std::string& name, const std::string& path, std::string* error);
  bool Has(const std::string& name) const;
  // Empty when the document is valid, else the first error.
  std::string Validate(const std::string& name, xmlDoc* doc) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, xmlSchemaPtr> schemas_;
};

}  // namespace authority
