#pragma once
// TNFeInutilizacao: voids a range of invoice numbers (inutNFe, signed). An
// accepted voiding (102), and a range already voided (563), is kept as a
// processed voiding (ProcInutNFe). True for 102.
#include <string>

#include "nfe/services/nfe_web_service.h"
#include "rtl/text.h"

namespace nfe {

class TNFeInutilizacao : public TNFeWebService {
public:
  explicit TNFeInutilizacao(TVstNFe& AOwner);
  const char* ClassName() const override { return "TNFeInutilizacao"; }
  void Clear() override;

  std::string CNPJ;
  const std::string& xJust() const { return FxJust; }
  // Trimmed; empty or shorter than 15 characters goes to LancarErro.
  void DefinirJustificativa(const std::string& Justificativa);
  int ano = 0;
  int modelo = 55;
  int serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;

  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
  std::string ID;
  std::string XMLProcInut;
  std::string ArquivoProcInut;

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  void GravarRequisicao() override;
  void GravarRetorno() override;
  std::string PrefixoArquivo() override { return rtl::KeepDigits(ID); }
  std::string MensagemDeRetorno() override;

private:
  std::string PastaInutilizacao();

  std::string FxJust;
};

}  // namespace nfe
