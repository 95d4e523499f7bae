/*
 * Builds the web-service clients around one component and runs the operations that need more than
 * a single call. Sending a lot passes the receipt number from Recepcao to RetRecepcao, which polls
 * for the result, and also to Recibo. Voiding a range checks the CNPJ, fills Inutilizacao and runs
 * it.
 */
#include "nfe/services/web_services.h"

#include "foundation/cpf_cnpj.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/vst_nfe_exception.h"
#include "rtl/text.h"

namespace nfe {

// The invoice list, the event holder and the download request are dereferenced here, so the owner
// must have created them before it builds this object.
TWebServices::TWebServices(TVstNFe& Owner)
    : StatusServico(Owner),
      Recepcao(Owner, Owner.NotasFiscais()),
      RetRecepcao(Owner, Owner.NotasFiscais()),
      Recibo(Owner, Owner.NotasFiscais()),
      Consulta(Owner, Owner.NotasFiscais()),
      Inutilizacao(Owner),
      ConsultaCadastro(Owner),
      EnvEvento(Owner, Owner.EventoNFe()),
      ConsNFeDest(Owner),
      DownloadNFe(Owner, Owner.Download()),
      AdministrarCSCNFCe(Owner),
      DistribuicaoDFe(Owner),
      EnvioWebService(Owner),
      FOwner(Owner) {}

TWebServices::~TWebServices() = default;

bool TWebServices::EnviarLote(const std::string& Lote, bool EnvioSincrono, bool Compactado) {
  // Both clients are cleared first so that no receipt or status of an earlier lot is taken for
  // this one.
  Recepcao.Clear();
  RetRecepcao.Clear();
  Recepcao.idLote = Lote;
  Recepcao.EnvioSincrono = EnvioSincrono;
  Recepcao.Compactado = Compactado;
  if (!Recepcao.Executar()) FOwner.LancarErro(Recepcao.Msg);
  // A synchronous send can still be queued: status 103 with a receipt number means the lot was
  // only received, so polling goes on. Any other synchronous answer ends here.
  if (EnvioSincrono && (Recepcao.nRec.empty() || Recepcao.cStat != 103)) return true;
  RetRecepcao.nRec = Recepcao.nRec;
  // Kept for a later one-shot query when the polling ends without the lot's result.
  Recibo.nRec = Recepcao.nRec;
  if (!RetRecepcao.Executar()) FOwner.LancarErro(RetRecepcao.Msg);
  return true;
}

void TWebServices::InutilizarNumeracao(const std::string& CNPJ, const std::string& Justificativa, int Ano,
                                       int Modelo, int Serie, int NumeroInicial, int NumeroFinal) {
  const std::string digitos = rtl::KeepDigits(CNPJ);
  // An invalid CNPJ raises before any field of Inutilizacao is touched.
  if (!foundation::ValidarCNPJ(digitos)) throw EVstNFeException("CNPJ: " + digitos + ", inválido.");
  Inutilizacao.CNPJ = digitos;
  Inutilizacao.modelo = Modelo;
  Inutilizacao.serie = Serie;
  Inutilizacao.ano = Ano;
  Inutilizacao.nNFIni = NumeroInicial;
  Inutilizacao.nNFFin = NumeroFinal;
  Inutilizacao.DefinirJustificativa(Justificativa);
  if (!Inutilizacao.Executar()) FOwner.LancarErro(Inutilizacao.Msg);
}

}  // namespace nfe
