#pragma once
// TNFeRetRecepcao: polls the receipt of a lot (consReciNFe) while the
// authority answers that it is still being processed, then merges each
// invoice's protocol into the component's invoices. True when the lot was
// processed (104) and at least one invoice is confirmed.
#include <memory>
#include <string>

#include "dfe/recibo_lote.h"
#include "dfe/resposta_soap.h"
#include "nfe/services/cons_reci_nfe.h"
#include "nfe/services/nfe_web_service.h"

namespace nfe {

// What the polling and the one-shot receipt query share: the request, the
// service names and the reading of the answer.
class TNFeReciboBase : public dfe::TReciboLoteDFe<TNFeWebServiceLote, TRetConsReciNFe> {
public:
  TNFeReciboBase(TVstNFe& AOwner, TNotasFiscais& Notas);
  ~TNFeReciboBase() override;
  void Clear() override;

  std::string nRec;

  TRetConsReciNFe& RetConsReciNFe() { return *FRetorno; }

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // Reads the answer into RetConsReciNFe and the fields; gives its cStat.
  int LerResposta();
  // The summary lines up to "UF: " (Completa: also cMsg and xMsg).
  std::string Resumo(bool Completa);
};

class TNFeRetRecepcao : public TNFeReciboBase {
public:
  TNFeRetRecepcao(TVstNFe& AOwner, TNotasFiscais& Notas);
  const char* ClassName() const override { return "TNFeRetRecepcao"; }
  void Clear() override;
  bool Executar() override;

  std::string chNFe;
  std::string nProt;

  // The waits between queries; empty: the calling thread sleeps.
  dfe::TDormir Dormir;

protected:
  bool TratarResposta() override;
  void EncerrarServico() override;
  std::string PrefixoArquivo() override;
  std::string MensagemDeRetorno() override;

private:
  bool AtualizarNotas();
};

}  // namespace nfe
