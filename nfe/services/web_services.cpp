#include "nfe/services/web_services.h"

#include "nfe/services/vst_nfe.h"

namespace nfe {

TWebServices::TWebServices(TVstNFe& Owner)
    : StatusServico(Owner),
      Recepcao(Owner, Owner.NotasFiscais()),
      RetRecepcao(Owner, Owner.NotasFiscais()),
      Recibo(Owner, Owner.NotasFiscais()),
      FOwner(Owner) {}

TWebServices::~TWebServices() = default;

bool TWebServices::EnviarLote(const std::string& Lote, bool EnvioSincrono, bool Compactado) {
  Recepcao.Clear();
  RetRecepcao.Clear();
  Recepcao.idLote = Lote;
  Recepcao.EnvioSincrono = EnvioSincrono;
  Recepcao.Compactado = Compactado;
  if (!Recepcao.Executar()) FOwner.LancarErro(Recepcao.Msg);
  if (EnvioSincrono && (Recepcao.nRec.empty() || Recepcao.cStat != 103)) return true;
  RetRecepcao.nRec = Recepcao.nRec;
  if (!RetRecepcao.Executar()) FOwner.LancarErro(RetRecepcao.Msg);
  return true;
}

}  // namespace nfe
