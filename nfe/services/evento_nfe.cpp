/*
 * Supplies the event values that have a fallback or follow from the event type: usage conditions,
 * registering body and printed description.
 */
#include "nfe/services/evento_nfe.h"

#include "foundation/evento_dfe.h"

namespace nfe {

void TDetEvento::SetxCondUso(std::string_view Valor) {
  xCondUso_ = Valor.empty() ? std::string(kCondicaoUsoCCe) : std::string(Valor);
}

int TInfEvento::cOrgao() const {
  // The four manifestation types ignore cOrgao_: with 35 stored, teManifDestCiencia still gives
  // 91.
  switch (tpEvento) {
    // The national environment registers the recipient's manifestation under its own code.
    case foundation::teManifDestConfirmacao:
    case foundation::teManifDestCiencia:
    case foundation::teManifDestDesconhecimento:
    case foundation::teManifDestOperNaoRealizada: return kOrgaoAmbienteNacional;
    default: return foundation::OrgaoDoEvento(cOrgao_, chNFe);
  }
}

std::string TInfEvento::DescricaoTipoEvento() const {
  return foundation::DescricaoTipoEvento(tpEvento, foundation::deNFe);
}

}  // namespace nfe
