#pragma once
// TMDFeStatusServico: whether the authority's MDF-e services are running
// (Executar true for cStat 107).
#include <string>

#include "mdfe/mdfe_web_service.h"

namespace mdfe {

class TMDFeStatusServico : public TMDFeWebService {
public:
  explicit TMDFeStatusServico(TVstMDFe& AOwner);
  const char* ClassName() const override { return "TMDFeStatusServico"; }
  void Clear() override;

  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;
  rtl::TDateTime dhRetorno = 0;
  std::string xObs;

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string MensagemDeErro(const std::exception& E) override;
};

}  // namespace mdfe
