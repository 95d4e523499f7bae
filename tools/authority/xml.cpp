/*
 * Wraps libxml2 for reading, searching, writing and schema-checking XML messages. Parsing yields a
 * document that owns its tree, and the navigation functions hand out bare node pointers into such
 * a tree, valid only while the document lives. Serialising goes through DocumentXml, which the
 * copying functions call on a temporary document. The text writer builds XML by appending strings,
 * without a tree. Schemas must be loaded under a name before a document can be validated against
 * it, and a mutex guards the map that holds them.
 */
#include "xml.h"

#include <set>

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include "util.h"

namespace authority {

namespace {
void CollectError(void* ctx, const xmlError* err) {
  auto* out = static_cast<std::string*>(ctx);
  if (out && out->empty() && err && err->message) {
    *out = Trim(err->message);
    if (err->line > 0) *out += " (line " + std::to_string(err->line) + ")";
  }
}
// Matches handler types that take a non-const error pointer, which differ between libxml2
// releases.
void CollectErrorCompat(void* ctx, xmlErrorPtr err) { CollectError(ctx, err); }
}  // namespace

// Returns null on failure and then fills error, if given; on success error is left untouched.
XmlDocPtr ParseXml(std::string_view text, std::string* error) {
  std::string err;
  xmlParserCtxtPtr ctx = xmlNewParserCtxt();
  if (!ctx) return nullptr;
  xmlSetStructuredErrorFunc(&err, CollectErrorCompat);
  xmlDoc* doc = xmlCtxtReadMemory(ctx, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // The handler holds the address of the local err, so it must be cleared before this function
  // returns.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  // Read before the context is freed, as the flag lives in it.
  bool wellFormed = ctx->wellFormed != 0;
  xmlFreeParserCtxt(ctx);
  if (doc && (!wellFormed || !xmlDocGetRootElement(doc))) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  if (doc && doc->intSubset) {  // no document type declarations in messages
    xmlFreeDoc(doc);
    doc = nullptr;
    if (err.empty()) err = "document type declaration not allowed";
  }
  // The fallback text makes sure a failed parse never reports an empty error.
  if (!doc && error) *error = err.empty() ? "malformed XML" : err;
  return XmlDocPtr(doc);
}

static bool NameIs(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

// A null ns accepts the element in any namespace; otherwise an element without a namespace does
// not match.
bool IsElement(const xmlNode* n, const char* name, const char* ns) {
  if (!NameIs(n, name)) return false;
  if (!ns) return true;
  return n->ns && n->ns->href && xmlStrcmp(n->ns->href, BAD_CAST ns) == 0;
}

// Skips text, comments and other non-element nodes, so indentation between elements does not
// matter to callers.
xmlNode* FirstElement(xmlNode* parent) {
  if (!parent) return nullptr;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

xmlNode* NextElement(xmlNode* node) {
  for (xmlNode* c = node ? node->next : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

xmlNode* Child(xmlNode* parent, const char* name) {
  for (xmlNode* c = FirstElement(parent); c; c = NextElement(c))
    if (NameIs(c, name)) return c;
  return nullptr;
}

// Looks at direct children only, in document order and in any namespace.
std::vector<xmlNode*> Children(xmlNode* parent, const char* name) {
  std::vector<xmlNode*> out;
  for (xmlNode* c = FirstElement(parent); c; c = NextElement(c))
    if (NameIs(c, name)) out.push_back(c);
  return out;
}

// The root itself is tested first, so it can be the result. A match deep inside the first child
// wins over a second child that matches directly.
xmlNode* Descendant(xmlNode* root, const char* name, const char* ns) {
  if (!root) return nullptr;
  if (IsElement(root, name, ns)) return root;
  for (xmlNode* c = FirstElement(root); c; c = NextElement(c))
    if (xmlNode* f = Descendant(c, name, ns)) return f;
  return nullptr;
}

// Joins the text of the whole subtree: <a>1<b>2</b></a> gives "12". libxml2 returns an allocated
// copy, which must be freed here.
std::string Text(const xmlNode* node) {
  if (!node) return {};
  xmlChar* t = xmlNodeGetContent(node);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

std::string ChildText(xmlNode* parent, const char* name) { return Text(Child(parent, name)); }

// A missing attribute and an empty one both give an empty string, so callers cannot tell them
// apart.
std::string Attr(const xmlNode* node, const char* name) {
  if (!node) return {};
  xmlChar* v = xmlGetProp(node, BAD_CAST name);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

std::string NsHref(const xmlNode* node) {
  return node && node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

XmlDocPtr CopyToOwnDocument(xmlNode* node) {
  xmlDoc* doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNode* copy = xmlDocCopyNode(node, doc, 1);
  xmlDocSetRootElement(doc, copy);
  // Round trip through text, so that the new document is exactly what a parser would build
  // from the element written on its own.
  std::string text = DocumentXml(doc);
  // The text is already taken, so the temporary tree can go; the caller gets a separately parsed
  // document, or null if that parse fails.
  xmlFreeDoc(doc);
  return ParseXml(text);
}

std::string DocumentXml(xmlDoc* doc) {
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) return {};
  xmlBufferPtr buf = xmlBufferCreate();
  // XML_SAVE_NO_EMPTY writes an element without content as <a></a> rather than <a/>.
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
  xmlSaveTree(save, root);
  // Closing flushes pending output into the buffer, so it has to come before the buffer is read.
  xmlSaveClose(save);
  std::string s(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return s;
}

// Works on a deep copy, leaving the node in its own document untouched.
std::string ElementXml(xmlNode* node) {
  xmlDoc* doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNode* copy = xmlDocCopyNode(node, doc, 1);
  xmlDocSetRootElement(doc, copy);
  std::string s = DocumentXml(doc);
  xmlFreeDoc(doc);
  return s;
}

static void RegisterIdsIn(xmlDoc* doc, xmlNode* node) {
  for (xmlNode* c = node; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    for (xmlAttr* a = c->properties; a; a = a->next) {
      if (xmlStrcmp(a->name, BAD_CAST "Id") == 0 && a->children) {
        xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
        // When a value repeats, the first attribute in document order keeps the ID and later ones
        // are not registered. xmlAddID stores its own copy of the value, so v is freed either way.
        if (v && !xmlGetID(doc, v)) xmlAddID(nullptr, doc, v, a);
        xmlFree(v);
      }
    }
    RegisterIdsIn(doc, c->children);
  }
}

void RegisterIds(xmlDoc* doc) { RegisterIdsIn(doc, xmlDocGetRootElement(doc)); }

static bool DuplicateIdIn(xmlDoc* doc, xmlNode* node, std::set<std::string>& seen, std::string* duplicate) {
  for (xmlNode* c = node; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    for (xmlAttr* a = c->properties; a; a = a->next) {
      // Attributes with an empty value have no child nodes and are skipped, so two empty Ids do
      // not count as a repeat.
      if (xmlStrcmp(a->name, BAD_CAST "Id") != 0 || !a->children) continue;
      xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
      std::string id = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      // insert reports false for a value already seen, which ends the walk. With Ids A, B, B, A in
      // document order the result is B.
      if (!seen.insert(id).second) {
        *duplicate = id;
        return true;
      }
    }
    if (DuplicateIdIn(doc, c->children, seen, duplicate)) return true;
  }
  return false;
}

std::string DuplicateId(xmlDoc* doc) {
  std::set<std::string> seen;
  std::string duplicate;
  DuplicateIdIn(doc, xmlDocGetRootElement(doc), seen, &duplicate);
  return duplicate;
}

// Remembers the name for the matching Close. Only attribute values are escaped; element and
// attribute names go out as given. Open("a", {{"x", "1<2"}}) appends <a x="1&lt;2">.
XmlOut& XmlOut::Open(std::string_view name, std::vector<std::pair<std::string, std::string>> attrs) {
  out_ += '<';
  out_ += name;
  for (auto& [k, v] : attrs) {
    out_ += ' ';
    out_ += k;
    out_ += "=\"";
    out_ += XmlEscape(v);
    out_ += '"';
  }
  out_ += '>';
  open_.emplace_back(name);
  return *this;
}

// Closes the most recently opened element, so each call needs an earlier Open that is still
// unclosed.
XmlOut& XmlOut::Close() {
  out_ += "</" + open_.back() + ">";
  open_.pop_back();
  return *this;
}

XmlOut& XmlOut::Leaf(std::string_view name, std::string_view value) {
  out_ += '<';
  out_ += name;
  out_ += '>';
  out_ += XmlEscape(value);
  out_ += "</";
  out_ += name;
  out_ += '>';
  return *this;
}

// Appended without escaping or checking, so the fragment must already be well-formed and balanced.
XmlOut& XmlOut::Raw(std::string_view xml) {
  out_ += xml;
  return *this;
}

SchemaSet::~SchemaSet() {
  for (auto& [name, s] : schemas_) xmlSchemaFree(s);
}

bool SchemaSet::Load(const std::string& name, const std::string& path, std::string* error) {
  std::string err;
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(path.c_str());
  if (!pctx) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  xmlSchemaSetParserStructuredErrors(pctx, CollectErrorCompat, &err);
  xmlSchemaPtr schema = xmlSchemaParse(pctx);
  xmlSchemaFreeParserCtxt(pctx);
  if (!schema) {
    if (error) *error = path + ": " + err;
    return false;
  }
  // Parsing is finished before the lock is taken, so a slow parse does not hold up lookups and a
  // failed one leaves an existing schema of that name in place.
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = schemas_.find(name);
  // The map holds raw pointers, so the replaced schema has to be freed by hand.
  if (it != schemas_.end()) xmlSchemaFree(it->second);
  schemas_[name] = schema;
  return true;
}

bool SchemaSet::Has(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return schemas_.count(name) != 0;
}

std::string SchemaSet::Validate(const std::string& name, xmlDoc* doc) const {
  xmlSchemaPtr schema;
  {
    // The lock covers just the lookup, so validations do not wait for one another.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = schemas_.find(name);
    if (it == schemas_.end()) return "schema " + name + " not loaded";
    schema = it->second;
  }
  std::string err;
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidStructuredErrors(vctx, CollectErrorCompat, &err);
  int rc = xmlSchemaValidateDoc(vctx, doc);
  xmlSchemaFreeValidCtxt(vctx);
  if (rc == 0) return {};
  // Callers read an empty string as valid, so a nonzero result without a collected message still
  // needs some text.
  return err.empty() ? "invalid" : err;
}

}  // namespace authority
