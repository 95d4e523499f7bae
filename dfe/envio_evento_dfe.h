#pragma once
// What the event-sending clients of both document families share: the
// registration an event takes from the answer, the form of an event Id that
// may name a file, and the summary of the answer.
#include <string>

#include "dfe/web_service_documento.h"

namespace dfe {

// The authority's registration s of an event into the event's own record d.
template <class D, class S>
void CopiarRegistroEvento(D& d, const S& s) {
  d.tpAmb = s.tpAmb;
  d.nProt = s.nProt;
  d.dhRegEvento = s.dhRegEvento;
  d.cStat = s.cStat;
  d.xMotivo = s.xMotivo;
}

// "ID" and 52 digits: an event Id of which a file name may be made.
bool IdDeEventoValido(const std::string& Id);

// The summary of an event lot's answer r: the opening lines and, when it
// holds registrations, the time of the first.
template <class R>
std::string ResumoDoEnvioDeEvento(const R& r) {
  std::string t = ResumoDoRetorno(r);
  if (r.retEvento.Count() > 0)
    t += LinhaResumo("Recebimento", DataHoraTexto(r.retEvento[0].RetInfEvento.dhRegEvento));
  return t;
}

}  // namespace dfe
