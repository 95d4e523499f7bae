#include "nfe/model/proc_nfe.h"

#include "foundation/gerador.h"

namespace nfe {

// A protNFe composed from the fields held here.
std::string TProcNFe::ProtocoloDosCampos() {
  gerador_->GerarAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Nenhum valor informado");
  return {};
}

}  // namespace nfe
