/*
 * Starts each invoice with usable country defaults before anything is read.
 */
#include "nfe/model/nfe_class.h"

namespace nfe {

TNFe::TNFe() {
  infNFe.SetVersao(0);
  Emit.EnderEmit.cPais = 1058;
  Emit.EnderEmit.xPais = "BRASIL";
  Dest.EnderDest.cPais = 1058;
  Dest.EnderDest.xPais = "BRASIL";
}

}  // namespace nfe
