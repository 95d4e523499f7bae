#pragma once
// TNFeStatusServico: asks the state authority whether its NF-e services run
// (consStatServ); true for 107.
#include <string>

#include "nfe/services/nfe_web_service.h"
#include "rtl/datetime.h"

namespace nfe {

class TNFeStatusServico : public TNFeWebService {
public:
  explicit TNFeStatusServico(TVstNFe& AOwner);
  const char* ClassName() const override { return "TNFeStatusServico"; }
  void Clear() override;

  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;
  rtl::TDateTime dhRetorno = 0;
  std::string xObs;

  // The host-name text that tells the SVRS authoriser's addresses (whose
  // clock answers an hour ahead outside daylight saving).
  std::string HostSVRS = "svrs.rs.gov.br";

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string MensagemDeErro(const std::exception& E) override;
};

using dfe::DataHoraTexto;

}  // namespace nfe
