#pragma once
// TNFeRecepcao: sends a lot of signed invoices (enviNFe) to the authorisation
// service. Asynchronous: true for 103 with a receipt. Synchronous: true for
// 104 with a processed protocol, which is then merged into its invoice.
#include <memory>
#include <string>

#include "dfe/lote_dfe.h"
#include "nfe/services/cons_sit_nfe.h"
#include "nfe/services/nfe_web_service.h"
#include "nfe/services/ret_env_nfe.h"

namespace nfe {

class TNFeRecepcao : public dfe::TRecepcaoLoteDFe<TNFeWebServiceLote> {
public:
  TNFeRecepcao(TVstNFe& AOwner, TNotasFiscais& Notas);
  ~TNFeRecepcao() override;
  const char* ClassName() const override { return "TNFeRecepcao"; }
  void Clear() override;

  std::string idLote;  // written as given; the file prefix is trimmed
  bool EnvioSincrono = false;
  bool Compactado = false;

  std::string nRec;

  TretEnvNFe& RetEnviNFe() { return *FRetEnviNFe; }
  TRetConsSitNFe& RetConsSitNFe() { return *FRetConsSitNFe; }

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string PrefixoArquivo() override;
  std::string MensagemDeRetorno() override;

private:
  bool RespostaSincrona() const;

  std::unique_ptr<TretEnvNFe> FRetEnviNFe;
  std::unique_ptr<TRetConsSitNFe> FRetConsSitNFe;
};

}  // namespace nfe
