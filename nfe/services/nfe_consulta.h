#pragma once
// TNFeConsulta: the current situation of one invoice by its access key
// (consSitNFe): its authorisation protocol, its cancellation and its events.
// A loaded invoice with that key receives the answer (protocol data and the
// processed nfeProc, saved). True for the processed and the cancelled sets.
#include <memory>
#include <string>

#include "nfe/model/proc_nfe.h"
#include "nfe/services/cons_sit_nfe.h"
#include "nfe/services/nfe_web_service.h"

namespace nfe {

class TNFeConsulta : public TNFeWebService {
public:
  TNFeConsulta(TVstNFe& AOwner, TNotasFiscais& Notas);
  ~TNFeConsulta() override;
  const char* ClassName() const override { return "TNFeConsulta"; }
  void Clear() override;

  const std::string& chNFe() const { return FchNFe; }
  // The digits of a valid access key; raises EVstNFeException "Chave "<text>" inválida." otherwise.
  void DefinirChave(const std::string& Chave);

  std::string nProt;
  rtl::TDateTime dhRecbto = 0;
  std::string XMLNFeDFe;
  TProcNFe& protNFe() { return *FprotNFe; }
  TRetCancNFe& retCancNFe() { return FretCancNFe; }
  // The events of the last answer.
  TRetEventoNFeCollection& procEventoNFe() { return FRetConsSitNFe->procEventoNFe; }

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string MontarUF() override;
  bool TratarResposta() override;
  std::string PrefixoArquivo() override { return FchNFe; }
  std::string MensagemDeRetorno() override;

private:
  void AtualizarNota(NotaFiscal& Nota);

  TNotasFiscais& FNotas;
  std::string FchNFe;
  std::unique_ptr<TProcNFe> FprotNFe;
  TRetCancNFe FretCancNFe;
  std::unique_ptr<TRetConsSitNFe> FRetConsSitNFe;
};

}  // namespace nfe
