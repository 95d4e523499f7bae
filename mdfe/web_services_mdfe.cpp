#include "mdfe/web_services_mdfe.h"

#include "mdfe/manifestos.h"
#include "rtl/text.h"

namespace mdfe {

TWebServices::TWebServices(TVstMDFe& AOwner)
    : StatusServico(AOwner),
      Recepcao(AOwner, AOwner.Manifestos()),
      RetRecepcao(AOwner, AOwner.Manifestos()),
      Recibo(AOwner, AOwner.Manifestos()),
      Consulta(AOwner, AOwner.Manifestos()),
      EnvEvento(AOwner, AOwner.EventoMDFe()),
      ConsMDFeNaoEnc(AOwner),
      DistribuicaoDFe(AOwner),
      EnvioWebService(AOwner),
      FOwner(AOwner) {}

bool TWebServices::EnviarLote(const std::string& Lote) {
  Recepcao.Clear();
  RetRecepcao.Clear();
  // A refusal always carries a reason, even when the answer had none.
  const auto motivo = [](const std::string& m) {
    return rtl::Trim(m).empty() ? std::string("Erro ao obter resposta do webservice.") : m;
  };
  Recepcao.Lote = Lote;
  if (!Recepcao.Executar()) FOwner.LancarErro(motivo(Recepcao.Msg));
  RetRecepcao.Recibo = rtl::Trim(Recepcao.Recibo);
  // Kept for a later one-shot query when the polling ends without the lot's result.
  Recibo.Recibo = RetRecepcao.Recibo;
  if (!RetRecepcao.Executar()) FOwner.LancarErro(motivo(RetRecepcao.Msg));
  return true;
}

}  // namespace mdfe
