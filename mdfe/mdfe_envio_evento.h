#pragma once
// TMDFeEnvEvento: sends the component's event (cancellation, closing,
// driver inclusion), signed and checked against the schemas, and builds and
// saves the processed event of a registered one (Executar true for 135, 136).
#include <cstdint>
#include <memory>
#include <string>

#include "dfe/envio_evento_dfe.h"
#include "mdfe/env_evento_mdfe.h"
#include "mdfe/mdfe_web_service.h"
#include "mdfe/ret_env_evento_mdfe.h"

namespace mdfe {

class TMDFeEnvEvento : public dfe::TEnvioEventoDFe<TMDFeWebService, TEventoMDFe, TRetEventoMDFe> {
public:
  TMDFeEnvEvento(TVstMDFe& AOwner, TEventoMDFe& Evento);
  ~TMDFeEnvEvento() override;
  const char* ClassName() const override { return "TMDFeEnvEvento"; }
  void Clear() override;

  TRetEventoMDFe& RetornoEvento() { return *FRetorno; }

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PastaDoLote() override { return PastaEventos(); }

private:
  std::string PastaEventos();

  std::string FCNPJ;
};

}  // namespace mdfe
