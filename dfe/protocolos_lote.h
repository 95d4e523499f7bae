#pragma once
// What a receipt answer does to the documents of its lot, alike for invoices
// and manifests.
#include <string>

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
