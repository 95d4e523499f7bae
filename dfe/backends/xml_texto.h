#pragma once
// XML text of the simple form that this system's writers produce, read in
// one pass without building a tree: default namespaces only (absolute URIs
// of plain characters), unqualified attributes, elements, character data and
// CDATA sections, the predefined and numeric references; an optional UTF-8
// declaration. Anything else (comments, instructions, a DOCTYPE,
// prefixes, names outside ASCII) and any well-formedness error gives false,
// so that the caller takes the tree road, which reports the error.
#include <functional>
#include <string>
#include <string_view>

namespace dfe::xmllib {

// The element the signer signs: the first element named Nome whose
// attribute AtributoId is Id, or the first element named Nome when none is
// (or when Id is empty).
struct TElementoProcurado {
  std::string_view Nome;
  std::string_view AtributoId;
  std::string_view Id;
};

// What the pass saw on its way.
struct TResumoTexto {
  std::string Raiz;         // the root element's name
  bool BarraMaior = false;  // "/>" somewhere: an empty-element tag, or in text or a value
  bool Assinatura = false;  // an element named Signature
};

// Inclusive Canonical XML 1.0 without comments of that element's subtree:
// the same bytes as Canonizar gives on the parsed text. False when the text
// is not of the simple form or holds no such element.
bool CanonizarTexto(std::string_view xml, const TElementoProcurado& alvo, std::string& saida,
                    TResumoTexto* resumo = nullptr);

// The same canonical form handed to consumidor in pieces, in order, as the
// pass makes it (most of it as views of xml), for a digest taken without
// the form being copied. The pieces already handed over stand when the
// answer is false.
using TConsumidorTexto = std::function<void(std::string_view)>;
bool CanonizarTexto(std::string_view xml, const TElementoProcurado& alvo,
                    const TConsumidorTexto& consumidor, TResumoTexto* resumo = nullptr);

// The root element as SalvarElemento writes it once parsed: namespace
// declaration first, empty elements with an end tag, line breaks in text as
// character references. False when the text is not of the simple form or an
// attribute value holds anything the serialiser would escape.
bool SalvarTexto(std::string_view xml, std::string& saida);

}  // namespace dfe::xmllib
