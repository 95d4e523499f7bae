#pragma once
// A schema validator of our own for the common path: compiled once from the
// schema files themselves (the file, its includes and imports), it reads the
// text in one pass and answers only "valid for certain". Whatever it does
// not handle, or doubts, it answers "not shown valid", and the caller asks
// libxml2, whose verdict and message stand. So it may be stricter than
// libxml2 anywhere, and must never be more lenient.
//
// Handled: elements (global, local, by reference), sequences, choices and
// skip wildcards with their occurrence bounds, attributes (required,
// fixed, skip wildcards), simple content, restrictions of string, token,
// ID, anyURI and base64Binary with enumeration, pattern, length, minLength,
// maxLength and whiteSpace, and the one-field uniqueness of child
// attributes. Any other construct makes the whole schema uncompiled.
//
// Text: UTF-8, default namespaces only, ASCII names, CDATA only in simple
// content; no comments, instructions, DOCTYPE or carriage returns.
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace dfe::xmllib {

class TValidadorSchema;

struct TLiberarValidador {
  void operator()(const TValidadorSchema* v) const;
};
using TValidadorCompilado = std::unique_ptr<const TValidadorSchema, TLiberarValidador>;

// One schema document as libxml2's schema parser read it: the address it
// asked for and the bytes it was given.
struct TFonteSchema {
  std::string Endereco;
  std::string Bytes;
};

// The schema compiled from the very documents libxml2 parsed for it (the
// main one first), or null when it holds a construct the compiler does not
// take (then every text of it goes to libxml2). Includes and imports are
// resolved against the document's address as libxml2 resolves them (a
// symbolic link is not followed to find them); one that is not among the
// documents makes the schema uncompiled. libxml2 must be initialised
// (InicializarLibXml2).
TValidadorCompilado CompilarSchema(const std::vector<TFonteSchema>& fontes);

// True only when the text is certainly valid against the schema.
bool ValidoCertamente(const TValidadorSchema& schema, std::string_view xml);

// An XSD regular expression (implicitly anchored) as the compiler runs it.
class TPadraoXsd {
public:
  explicit TPadraoXsd(const std::string& expressao);
  ~TPadraoXsd();
  TPadraoXsd(const TPadraoXsd&) = delete;
  TPadraoXsd& operator=(const TPadraoXsd&) = delete;
  bool Casa(std::string_view valor) const;
  // Whether it runs on our own automaton (false: libxml2's regex engine).
  bool Proprio() const;
  // Up to n texts the automaton accepts, drawn at random (for tests).
  std::vector<std::string> Exemplos(size_t n, uint32_t semente) const;

  struct TDados;

private:
  std::unique_ptr<TDados> d_;
};

// The code point of the UTF-8 sequence at s[i], i moved past it; false on a
// malformed, overlong or surrogate sequence.
bool ProximoCodigo(std::string_view s, size_t& i, uint32_t& cp);

// Every pattern of the compiled schema (for tests).
std::vector<std::string> PadroesDoSchema(const TValidadorSchema& schema);

}  // namespace dfe::xmllib
