#pragma once
// The compressed documents of the distribution and download answers
// (docZip, procNFeZip, ...): base64 text of a gzip or zlib stream. The
// inflated size is capped, so a small answer can never expand into a huge
// allocation.
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/leitor.h"

namespace dfe {

// Far above the largest fiscal document the authorities accept.
inline constexpr std::size_t kTamanhoMaximoDocZip = 16u * 1024u * 1024u;
// The documents of one answer together, unpacked. Above a whole answer of the
// largest documents, and a multiple of the cap of one, so that a document
// left out can always be asked for alone by its NSU.
inline constexpr std::size_t kTamanhoMaximoRespostaDocZip = 4 * kTamanhoMaximoDocZip;

// The document carried by a base64 docZip text. Raises EVstDFeException
// with the reason (bad base64, damaged or incomplete stream, inflated size
// above TamanhoMaximo).
std::string DescompactarDocZip(std::string_view Base64,
                               std::size_t TamanhoMaximo = kTamanhoMaximoDocZip);

// Inflates a gzip stream (recognised by its first bytes 1F 8B) or, failing
// that, a zlib stream. Raises as DescompactarDocZip.
std::string Descompactar(std::string_view Dados, std::size_t TamanhoMaximo = kTamanhoMaximoDocZip);

// The gzip stream of the data (messages sent compressed, nfeDadosMsgZip).
std::string CompactarGzip(std::string_view Dados);

// The documents of one answer, unpacked one after the other: each up to
// kTamanhoMaximoDocZip, all of them together up to
// kTamanhoMaximoRespostaDocZip.
class TLimiteResposta {
public:
  // ComoPedir ends the text of a document left out: how to ask for it alone.
  explicit TLimiteResposta(std::string ComoPedir) : FComoPedir(std::move(ComoPedir)) {}
  // The document of a base64 text, as DescompactarDocZip gives it. A document
  // past the answer's total raises EVstDFeException saying so.
  std::string Descompactar(std::string_view Base64);

private:
  std::size_t FRestante = kTamanhoMaximoRespostaDocZip;
  std::string FComoPedir;
};

// The document of one docZip element (its start tag through its end tag):
// the content between them, unpacked within the answer's limit. Raises as
// TLimiteResposta::Descompactar, and when the element has no content.
std::string DescompactarElementoDocZip(std::string_view Elemento, TLimiteResposta& Limite);

// The element text preceded by the XML declaration, unless it holds one.
std::string ComDeclaracaoXML(const std::string& Elemento);

// One document of a distribution answer. The unpacked document is kept once;
// the text of its main element is cut from it when asked for.
class TDocZipItem {
public:
  std::string NSU;
  // Why the document could not be read (bad base64, a damaged or oversized
  // stream, the answer's documents over their total, a malformed value);
  // empty when it was read.
  std::string Erro;

  // The decoded and decompressed document.
  const std::string& InfZip() const { return FInfZip; }
  // The document's main element, with the XML declaration; empty when the
  // document holds none of the kinds read.
  std::string XML() const;

  void SetInfZip(std::string Documento) { FInfZip = std::move(Documento); }
  // The main element's tag (found at level 1 of InfZip).
  void SetElemento(std::string Tag) { FElemento = std::move(Tag); }

private:
  std::string FInfZip;
  std::string FElemento;
};

// Reads one unpacked document by its kind: each (tag, reader) of Tipos
// whose element is found at level 1, in order, is read from the reader
// holding it, and the last one found is the document's main element. The
// document ends in the item's InfZip, not copied.
template <class Item, class... Leitores>
void LerDocumentoPorTipo(std::string Documento, Item& item,
                         std::pair<const char*, Leitores>... Tipos) {
  foundation::TLeitor L;
  L.Arquivo = std::move(Documento);
  auto ler = [&](auto& tipo) {
    if (L.ExtrairGrupo(1, tipo.first).empty()) return;
    item.SetElemento(tipo.first);
    tipo.second(L, item);
  };
  (ler(Tipos), ...);
  item.SetInfZip(std::move(L.Arquivo));
}

// Every docZip element (level 2) of the answer held by L, in document
// order: a new item of Itens with NSU and schema (Schema converts the
// schema attribute), then Ler(document, item) with the unpacked document.
// A document that cannot be unpacked or read leaves its item with only NSU,
// schema and the reason in Erro; the others of the batch are still read.
// The documents of the answer together are unpacked up to
// kTamanhoMaximoRespostaDocZip; those past it are left out with the reason.
template <class Colecao, class ConverterSchema, class LerDocumento>
void LerDocZips(foundation::TLeitor& L, Colecao& Itens, ConverterSchema Schema, LerDocumento Ler) {
  TLimiteResposta limite("consulte-o sozinho pelo NSU");
  for (int i = 1;; ++i) {
    const std::string elemento = L.ExtrairGrupo(2, "docZip", {}, i);
    if (elemento.empty()) return;
    auto& item = Itens.Add();
    item.NSU = L.LerAtributo("NSU").AsString();
    item.schema = Schema(L.LerAtributo("schema").AsString());
    try {
      Ler(DescompactarElementoDocZip(elemento, limite), item);
    } catch (const std::exception& e) {
      std::remove_reference_t<decltype(item)> perdido;
      perdido.NSU = std::move(item.NSU);
      perdido.schema = item.schema;
      perdido.Erro = e.what();
      item = std::move(perdido);
    }
  }
}

}  // namespace dfe
