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

// The document of one docZip element (its start tag through its end tag):
// the content between them, unpacked. Raises as DescompactarDocZip, and
// when the element has no content.
std::string DescompactarElementoDocZip(std::string_view Elemento);

// The element text preceded by the XML declaration, unless it holds one.
std::string ComDeclaracaoXML(const std::string& Elemento);

// Every docZip element (level 2) of the answer held by L, in document
// order: a new item of Itens with NSU and schema (Schema converts the
// schema attribute), then Ler(document, item) with the unpacked document.
// A document that cannot be unpacked or read leaves its item with only NSU,
// schema and the reason in Erro; the others of the batch are still read.
template <class Colecao, class ConverterSchema, class LerDocumento>
void LerDocZips(foundation::TLeitor& L, Colecao& Itens, ConverterSchema Schema, LerDocumento Ler) {
  for (int i = 1;; ++i) {
    const std::string elemento = L.ExtrairGrupo(2, "docZip", {}, i);
    if (elemento.empty()) return;
    auto& item = Itens.Add();
    item.NSU = L.LerAtributo("NSU").AsString();
    item.schema = Schema(L.LerAtributo("schema").AsString());
    try {
      Ler(DescompactarElementoDocZip(elemento), item);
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
