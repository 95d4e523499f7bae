#pragma once
// The nine web-service clients of one MDF-e component, and the two-step
// sending of a lot (reception, then the receipt polling).
#include <string>

#include "mdfe/mdfe_cons_nao_enc.h"
#include "mdfe/mdfe_consulta.h"
#include "mdfe/mdfe_distribuicao.h"
#include "mdfe/mdfe_envio_evento.h"
#include "mdfe/mdfe_recepcao.h"
#include "mdfe/mdfe_ret_recepcao.h"
#include "mdfe/mdfe_status_servico.h"

namespace mdfe {

class TWebServices {
public:
  explicit TWebServices(TVstMDFe& AOwner);

  TMDFeStatusServico StatusServico;
  TMDFeRecepcao Recepcao;
  TMDFeRetRecepcao RetRecepcao;
  TMDFeRecibo Recibo;
  TMDFeConsulta Consulta;
  TMDFeEnvEvento EnvEvento;
  TMDFeConsultaMDFeNaoEnc ConsMDFeNaoEnc;
  TDistribuicaoDFe DistribuicaoDFe;
  TMDFeEnvioWebService EnvioWebService;

  // Sends the lot and polls its receipt; a refusal raises the client's
  // message through the component's LancarErro. True when it returns.
  bool EnviarLote(const std::string& Lote);

private:
  TVstMDFe& FOwner;
};

}  // namespace mdfe
