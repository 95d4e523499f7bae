#pragma once
// TNFeConsultaCadastro: a state authority's registration data of a taxpayer
// (consCad) by IE, CNPJ or CPF; true for 111 and 112. Mato Grosso at 4.00
// takes its own SOAP body form.
#include <memory>
#include <string>

#include "nfe/services/cons_cad.h"
#include "nfe/services/nfe_web_service.h"

namespace nfe {

class TNFeConsultaCadastro : public TNFeWebService {
public:
  explicit TNFeConsultaCadastro(TVstNFe& AOwner);
  ~TNFeConsultaCadastro() override;
  const char* ClassName() const override { return "TNFeConsultaCadastro"; }
  void Clear() override;

  std::string UF;  // the configured state when empty
  std::string IE;
  std::string CNPJ;
  std::string CPF;

  rtl::TDateTime dhCons = 0;
  TRetConsCad& RetConsCad() { return *FRetConsCad; }

protected:
  void PrepararServico() override;
  void EncerrarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string MontarUF() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;

private:
  bool FormaMT() const;

  std::unique_ptr<TRetConsCad> FRetConsCad;
  std::string FCorpoSalvo;
};

}  // namespace nfe
