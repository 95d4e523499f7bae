#pragma once
// TNFeRecibo: the receipt query asked once, for a caller that holds a receipt
// number; it touches no invoice. True when the lot was processed (104).
#include "nfe/services/nfe_ret_recepcao.h"

namespace nfe {

class TNFeRecibo : public TNFeReciboBase {
public:
  TNFeRecibo(TVstNFe& AOwner, TNotasFiscais& Notas);
  const char* ClassName() const override { return "TNFeRecibo"; }
  void Clear() override;

protected:
  bool TratarResposta() override { return LerResposta() == 104; }
  std::string MensagemDeRetorno() override { return Resumo(false); }
};

}  // namespace nfe
