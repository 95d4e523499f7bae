#pragma once
// TMDFeConsulta: the situation of one manifest by its key (protocol and
// events); a loaded manifest of that key is brought up to date.
#include <memory>
#include <string>

#include "mdfe/cons_sit_mdfe.h"
#include "mdfe/mdfe_web_service.h"
#include "mdfe/proc_mdfe.h"

namespace mdfe {

class TMDFeConsulta : public TMDFeWebService {
public:
  TMDFeConsulta(TVstMDFe& AOwner, TManifestos& Manifestos);
  ~TMDFeConsulta() override;
  const char* ClassName() const override { return "TMDFeConsulta"; }
  void Clear() override;

  const std::string& ChaveConsulta() const { return FChave; }
  // Keeps the digits; raises EVstMDFeException "Chave \"...\" inválida." for an invalid key.
  void SetChaveConsulta(const std::string& Valor);

  std::string NumeroProtocolo;
  rtl::TDateTime dhRecbto = 0;
  std::string XMLMDFeDFe;
  TProcMDFe& protMDFe() { return *FProt; }
  TRetEventoMDFeCollection& procEventoMDFe() { return *FEventos; }

protected:
  void DefinirURL() override;
  std::string MontarUF() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string PrefixoArquivo() override { return FChave; }

private:
  void AtualizarManifesto(Manifesto& M, const TRetConsSitMDFe& R, bool Resultado);

  TManifestos& FManifestos;
  std::string FChave;
  std::unique_ptr<TProcMDFe> FProt;
  std::unique_ptr<TRetEventoMDFeCollection> FEventos;
};

}  // namespace mdfe
