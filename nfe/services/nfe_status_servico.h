#pragma once
// TNFeStatusServico: asks the state authority whether its NF-e services run
// (consStatServ); true for 107.
#include <string>

#include "dfe/status_servico_dfe.h"
#include "nfe/services/nfe_web_service.h"
#include "rtl/datetime.h"

namespace nfe {

class TNFeStatusServico : public dfe::TStatusServicoDFe<TNFeWebService> {
public:
  explicit TNFeStatusServico(TVstNFe& AOwner);
  const char* ClassName() const override { return "TNFeStatusServico"; }
  void Clear() override;

  // The host-name text that tells the SVRS authoriser's addresses (whose
  // clock answers an hour ahead outside daylight saving).
  std::string HostSVRS = "svrs.rs.gov.br";

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
};

using dfe::DataHoraTexto;

}  // namespace nfe
