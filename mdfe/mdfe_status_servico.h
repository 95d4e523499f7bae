#pragma once
// TMDFeStatusServico: whether the authority's MDF-e services are running
// (Executar true for cStat 107).
#include <string>

#include "dfe/status_servico_dfe.h"
#include "mdfe/mdfe_web_service.h"

namespace mdfe {

class TMDFeStatusServico : public dfe::TStatusServicoDFe<TMDFeWebService> {
public:
  explicit TMDFeStatusServico(TVstMDFe& AOwner);
  const char* ClassName() const override { return "TMDFeStatusServico"; }
  void Clear() override;

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
};

}  // namespace mdfe
