#pragma once
// TNFeRetRecepcao: polls the receipt of a lot (consReciNFe) while the
// authority answers that it is still being processed, then merges each
// invoice's protocol into the component's invoices. True when the lot was
// processed (104) and at least one invoice is confirmed.
#include <memory>
#include <string>

#include "dfe/resposta_soap.h"
#include "nfe/services/cons_reci_nfe.h"
#include "nfe/services/nfe_web_service.h"

namespace nfe {

class TNFeRetRecepcao : public TNFeWebServiceLote {
public:
  TNFeRetRecepcao(TVstNFe& AOwner, TNotasFiscais& Notas);
  ~TNFeRetRecepcao() override;
  const char* ClassName() const override { return "TNFeRetRecepcao"; }
  void Clear() override;
  bool Executar() override;

  std::string nRec;

  int cMsg = 0;
  std::string xMsg;
  std::string chNFe;
  std::string nProt;

  TRetConsReciNFe& RetConsReciNFe() { return *FRetConsReciNFe; }

  // The waits between queries; empty: the calling thread sleeps.
  dfe::TDormir Dormir;

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  void EncerrarServico() override;
  std::string PrefixoArquivo() override;
  std::string MensagemDeRetorno() override;

private:
  bool AtualizarNotas();

  std::unique_ptr<TRetConsReciNFe> FRetConsReciNFe;
};

}  // namespace nfe
