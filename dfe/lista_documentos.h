#pragma once
// What the NF-e and MDF-e document lists share: each item keeps its XML as
// generated, signed or read (always UTF-8 in memory), the writer's alerts and
// the last validation error; the list adds, finds, signs and validates its
// items and loads them from a text or a file of one or more documents.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dfe/dfe_ssl_util.h"
#include "foundation/dfe_util.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

// Texts are UTF-8 in memory: a text that does not declare UTF-8 gets that
// declaration in place of its own.
std::string ComDeclaracaoUTF8(const std::string& Texto);

// The signed document Tag of Xml alone, a processed envelope around it cut
// away, after Xml's declaration.
std::string DocumentoSemEnvelope(const std::string& Xml, std::string_view Tag);

// The documents of a text of one or more, in order: each ends at the first
// end tag of Envelope, else of EnvelopeAntigo, else of Documento still ahead.
std::vector<std::string> SepararDocumentos(std::string_view Texto, std::string_view Documento,
                                           std::string_view Envelope, std::string_view EnvelopeAntigo);

// An item of a list; TItem (the derived class) signs itself by Assinar().
template <class TItem>
class TDocumentoDaLista {
public:
  // Signs first when it is empty.
  const std::string& XMLAssinado() {
    if (FXMLAssinado.empty()) static_cast<TItem&>(*this).Assinar();
    return FXMLAssinado;
  }
  // Always with the UTF-8 declaration.
  const std::string& XMLOriginal() const { return FXMLOriginal; }
  // Stores the text as the last generated or read one; a signed text is also
  // the signed one.
  void SetXMLOriginal(const std::string& Texto) {
    FXMLOriginal = ComDeclaracaoUTF8(Texto);
    if (foundation::PossuiAssinaturaXML(FXMLOriginal)) FXMLAssinado = FXMLOriginal;
    else FXMLAssinado.clear();
  }

  std::string Alertas;
  std::string ErroValidacao;
  std::string ErroValidacaoCompleto;
  std::string NomeArquivo;

protected:
  std::string FXMLAssinado;
  std::string FXMLOriginal;
};

// TLista (the derived class) builds its items as TItem(TLista&) and reads a
// document into an item by TItem::LerXML and, when asked, TItem::GerarXML.
template <class TLista, class TItem>
class TListaDocumentos {
public:
  TItem& Add() {
    FItens.push_back(std::make_unique<TItem>(static_cast<TLista&>(*this)));
    return *FItens.back();
  }
  TItem& Items(int Index) {
    if (Index < 0 || Index >= Count())
      throw rtl::EListError("Índice de lista fora dos limites (" + rtl::IntToStr(Index) + ")");
    return *FItens[static_cast<size_t>(Index)];
  }
  TItem& operator[](int Index) { return Items(Index); }
  int Count() const { return static_cast<int>(FItens.size()); }
  bool Empty() const { return FItens.empty(); }
  void Clear() { FItens.clear(); }

  void Assinar() {
    for (auto& i : FItens) i->Assinar();
  }
  void Validar() {
    for (auto& i : FItens) i->Validar();
  }

protected:
  // The documents of the file (UTF-8, or read as Windows-1252 when it is not)
  // by Carregar; the items read keep the file as NomeArquivo.
  template <class Carregar>
  bool CarregarArquivo(const std::string& CaminhoArquivo, Carregar LoadFromString) {
    std::string texto = rtl::ReadFileBytes(CaminhoArquivo);
    if (!rtl::IsValidUtf8(texto)) texto = rtl::Win1252ToUtf8(texto);
    const int antes = Count();
    const bool r = LoadFromString(std::move(texto));
    for (int i = antes; i < Count(); ++i) FItens[static_cast<size_t>(i)]->NomeArquivo = CaminhoArquivo;
    return r;
  }
  // Each document of the text (see SepararDocumentos) read into a new item
  // (and generated again when AGerar); true when the list holds any item.
  bool CarregarTexto(std::string AXMLString, bool AGerar, std::string_view Documento,
                     std::string_view Envelope, std::string_view EnvelopeAntigo) {
    if (XmlEhUTF8(AXMLString)) AXMLString = RemoverDeclaracaoXML(AXMLString);
    for (const std::string& documento : SepararDocumentos(AXMLString, Documento, Envelope, EnvelopeAntigo)) {
      TItem& item = Add();
      item.LerXML(documento);
      if (AGerar) item.GerarXML();
    }
    return !FItens.empty();
  }

  std::vector<std::unique_ptr<TItem>> FItens;
};

}  // namespace dfe
