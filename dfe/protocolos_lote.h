#pragma once
// What a receipt answer does to the documents of its lot, alike for invoices
// and manifests.
#include <string>
#include <type_traits>

#include "dfe/envio_pendente.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

// Hands `limpar` every document of `lista` that one of `protocolos` (an
// earlier answer's) names by its key `chave(protocolo)`: a document never
// keeps a protocol of an earlier answer.
template <class Protocolos, class Lista, class Chave, class Limpar>
void LimparProtocolosAnteriores(const Protocolos& protocolos, Lista& lista, Chave chave, Limpar limpar) {
  for (const auto& p : protocolos) {
    const std::string k = rtl::KeepDigits(chave(p));
    for (int i = 0; i < lista.Count(); ++i)
      if (lista[i].NumID() == k) limpar(lista[i]);
  }
}

// The fields of a document's protocol record that an answer fills, but its
// key, whose name each document has its own.
template <class Proc>
void LimparProtocolo(Proc& proc) {
  proc.verAplic.clear();
  proc.dhRecbto = 0;
  proc.nProt.clear();
  proc.digVal.clear();
  proc.cStat = 0;
  proc.xMotivo.clear();
}

// The first document of lista whose NumID is the digits of Chave; null when none.
template <class Lista>
auto* DocumentoDaChave(Lista& lista, const std::string& Chave) {
  using Documento = std::remove_reference_t<decltype(lista[0])>;
  const std::string k = rtl::KeepDigits(Chave);
  for (int i = 0; i < lista.Count(); ++i)
    if (lista[i].NumID() == k) return &lista[i];
  return static_cast<Documento*>(nullptr);
}

// How an answer's digest value is held against the document's: a lot's
// protocol exactly; a query's only when both are given, ignoring case.
enum class TConferenciaDigest { Lote, Consulta };

// Raises Excecao "DigestValue do documento <NumID> não confere." when
// Validar is set and the answer's digVal does not match the document's
// DigestValue as Conferencia says.
template <class Excecao>
void ConferirDigest(bool Validar, const std::string& digVal, const std::string& DigestValue,
                    const std::string& NumID, TConferenciaDigest Conferencia) {
  if (!Validar || digVal.empty()) return;
  const bool confere = Conferencia == TConferenciaDigest::Lote
                           ? digVal == DigestValue
                           : DigestValue.empty() || rtl::SameText(digVal, DigestValue);
  if (!confere) throw Excecao("DigestValue do documento " + NumID + " não confere.");
}

// Saves a document that has just become processed: over the file it was
// read from, when that still exists and holds no authorised document, and
// under its computed name unless that is the file just written. An
// authorised file is written once: a later send never replaces it.
template <class Componente, class Documento>
void GravarDocumentoProcessado(Componente& comp, Documento& d) {
  std::string escrito;
  if (!d.NomeArquivo.empty() && rtl::FileExists(d.NomeArquivo) && !ArquivoProcessado(d.NomeArquivo)) {
    escrito = d.NomeArquivo;
    comp.SalvarArquivo(escrito, d.XMLOriginal());
  }
  const std::string destino = d.CalcularNomeArquivoCompleto();
  if (destino != escrito && !ArquivoProcessado(destino)) d.GravarXML();
}

// Where a document of the lot stands after the protocols were merged.
struct TSituacaoNoLote {
  bool Confirmado = false;
  int Numero = 0;
  int cStat = 0;
  std::string Msg;
};

struct TConferenciaDoLote {
  bool AlgumConfirmado = false;
  // "number->cStat-message" and a line break per document not confirmed.
  std::string NaoConfirmados;
};

template <class Lista, class Situacao>
TConferenciaDoLote ConferirLote(Lista& lista, Situacao situacao) {
  TConferenciaDoLote r;
  for (int i = 0; i < lista.Count(); ++i) {
    const TSituacaoNoLote s = situacao(lista[i]);
    if (s.Confirmado) {
      r.AlgumConfirmado = true;
      continue;
    }
    r.NaoConfirmados += rtl::IntToStr(s.Numero) + "->" + rtl::IntToStr(s.cStat) + "-" + s.Msg + "\r\n";
  }
  return r;
}

}  // namespace dfe
