/*
 * Ties the MDF-e event to shared helpers that resolve its authority and its printed description.
 */
#include "mdfe/evento_mdfe.h"

#include "foundation/evento_dfe.h"

namespace mdfe {

int TInfEvento::cOrgao() const { return foundation::OrgaoDoEvento(cOrgao_, chMDFe); }

std::string DescricaoTipoEvento(foundation::TfisTpEvento Tipo) {
  return foundation::DescricaoTipoEvento(Tipo, foundation::deMDFe);
}

}  // namespace mdfe
