/*
 * Resets the shared receipt query and marks it with its own status, stnRecibo.
 */
#include "nfe/services/nfe_recibo.h"

namespace nfe {

TNFeRecibo::TNFeRecibo(TVstNFe& AOwner, TNotasFiscais& Notas) : TNFeReciboBase(AOwner, Notas) { Clear(); }

void TNFeRecibo::Clear() {
  TNFeReciboBase::Clear();
  StatusComponente = stnRecibo;
}

}  // namespace nfe
