/*
 * Holds the input and the results of the query for manifests still open. The caller sets CNPJ,
 * runs the call, then reads MsgNaoEnc and the two result objects.
 */
#pragma once
// TMDFeConsultaMDFeNaoEnc: the issuer's authorised manifests not yet closed
// (Executar true for cStat 111 or 112).
#include <memory>
#include <string>

#include "mdfe/cons_mdfe_nao_enc.h"
#include "mdfe/mdfe_web_service.h"

namespace mdfe {

class TMDFeConsultaMDFeNaoEnc : public TMDFeWebService {
public:
  explicit TMDFeConsultaMDFeNaoEnc(TVstMDFe& AOwner);
  ~TMDFeConsultaMDFeNaoEnc() override;
  const char* ClassName() const override { return "TMDFeConsultaMDFeNaoEnc"; }
  void Clear() override;

  std::string CNPJ;
  TRetInfMDFeCollection& InfMDFe() { return *FInfMDFe; }
  TRetConsMDFeNaoEnc& RetConsMDFeNaoEnc() { return *FRetorno; }
  std::string MsgNaoEnc;

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string MensagemDeErro(const std::exception& E) override;

private:
  // Clear replaces both objects and a new answer replaces FRetorno, so a reference taken from
  // InfMDFe() or RetConsMDFeNaoEnc() must not be kept across calls.
  std::unique_ptr<TRetInfMDFeCollection> FInfMDFe;
  std::unique_ptr<TRetConsMDFeNaoEnc> FRetorno;
};

}  // namespace mdfe
