#include "nfe/model/proc_nfe.h"

#include "foundation/proc_dfe.h"

namespace nfe {

TProcNFe::TProcNFe() {
  // The declaration and the envelope never enter the alert path, so repeated
  // calls on one object keep the alerts' tag path short.
  gerador_->IgnorarNoCaminho = "|?xml|nfeProc|";
}

bool TProcNFe::GerarXML() {
  return foundation::GerarProcDFe(
      foundation::kLayoutProcNFe, *gerador_,
      {PathNFe, PathRetConsReciNFe, PathRetConsSitNFe, tpAmb, verAplic, chNFe, dhRecbto, nProt,
       digVal, cStat, xMotivo, Versao, XML_NFe, XML_prot});
}

}  // namespace nfe
