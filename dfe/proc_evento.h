#pragma once
// The processed event (procEventoNFe, procEventoMDFe): the signed event as
// sent, followed by the authority's registration as received. Both parts are
// spliced as their texts stand, never decoded and re-encoded, so the
// signature of the event still verifies inside the envelope.
#include <string>
#include <string_view>

namespace dfe {

// The element names and namespace of one document kind's processed event.
struct TNomesProcEvento {
  std::string_view Raiz;      // "procEventoNFe"
  std::string_view Evento;    // "evento"
  std::string_view Retorno;   // "retEvento"
  std::string_view Namespace; // the namespace of the national layout
};

// The processed event of the Evento-th event element (from 1) of
// EventosAssinados, a signed event or a lot of them, and of the Registro-th
// infEvento of Resposta (from 1). Empty when that event, its infEvento or its
// signature, or that registration is missing.
std::string MontarProcEvento(const TNomesProcEvento& Nomes, std::string_view Versao,
                             std::string_view EventosAssinados, int Evento,
                             std::string_view Resposta, int Registro);

}  // namespace dfe
