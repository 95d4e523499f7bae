#include "mdfe/proc_mdfe.h"

#include "foundation/proc_dfe.h"

namespace mdfe {

TProcMDFe::TProcMDFe() {
  // The declaration and the envelope never enter the alert path, so repeated
  // calls on one object keep the alerts' tag path short.
  gerador_->IgnorarNoCaminho = "|?xml|mdfeProc|";
}

bool TProcMDFe::GerarXML() {
  return foundation::GerarProcDFe(
      foundation::kLayoutProcMDFe, *gerador_,
      {PathMDFe, PathRetConsReciMDFe, PathRetConsSitMDFe, tpAmb, verAplic, chMDFe, dhRecbto, nProt,
       digVal, cStat, xMotivo, Versao, XML_MDFe, XML_Prot});
}

}  // namespace mdfe
