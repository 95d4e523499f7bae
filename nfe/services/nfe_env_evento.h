#pragma once
// TNFeEnvEvento: sends the component's event lot (envEvento), each event
// signed on its own, to the issuing state's authority (or its contingency
// authoriser) for cancellations, correction letters and extension requests
// and to the national environment for the others. Each registered event is
// kept as a processed event (procEventoNFe). True when the lot was processed (128).
#include <cstdint>
#include <memory>
#include <string>

#include "dfe/envio_evento_dfe.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/nfe_web_service.h"
#include "rtl/numbers.h"
#include "rtl/text.h"
#include "nfe/services/ret_env_evento.h"

namespace nfe {

class TNFeEnvEvento : public dfe::TEnvioEventoDFe<TNFeWebService, TEventoNFe, TRetEventoNFe> {
public:
  TNFeEnvEvento(TVstNFe& AOwner, TEventoNFe& Evento);
  ~TNFeEnvEvento() override;
  const char* ClassName() const override { return "TNFeEnvEvento"; }
  void Clear() override;

  std::string CNPJ;
  TRetEventoNFe& RetEventoNFe() { return *FRetorno; }

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PastaDoLote() override { return PastaArquivos(CNPJ); }

private:
  std::string PastaArquivos(const std::string& CNPJDoEvento);
};

}  // namespace nfe
