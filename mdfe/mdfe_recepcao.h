#pragma once
// TMDFeRecepcao: sends the component's manifest as a lot (enviMDFe) and
// keeps the receipt (Executar true for cStat 103).
#include <memory>
#include <string>

#include "dfe/lote_dfe.h"
#include "mdfe/mdfe_web_service.h"
#include "mdfe/ret_env_mdfe.h"

namespace mdfe {

class TMDFeRecepcao : public dfe::TRecepcaoLoteDFe<TMDFeWebServiceLote> {
public:
  TMDFeRecepcao(TVstMDFe& AOwner, TManifestos& Manifestos);
  ~TMDFeRecepcao() override;
  const char* ClassName() const override { return "TMDFeRecepcao"; }
  void Clear() override;

  std::string Lote;
  std::string Recibo;
  TretEnvMDFe& MDFeRetorno() { return *FRetorno; }

protected:
  TLayoutMDFe LayoutDoLote() const override { return lmRecepcao; }
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string PrefixoArquivo() override;

private:
  std::unique_ptr<TretEnvMDFe> FRetorno;
};

}  // namespace mdfe
