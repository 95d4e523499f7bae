#pragma once
// TDistribuicaoDFe asks the distribution service for a company's documents
// after an NSU (or one NSU) and saves each processed manifest or event it
// receives; TMDFeEnvioWebService posts a request prepared by the caller.
#include <memory>
#include <string>

#include "mdfe/dist_dfe_int_mdfe.h"
#include "mdfe/mdfe_web_service.h"
#include "rtl/strings.h"

namespace mdfe {

class TDistribuicaoDFe : public dfe::TDistribuicaoDFeBase<TMDFeWebService, TRetDistDFeInt> {
public:
  explicit TDistribuicaoDFe(TVstMDFe& AOwner);
  ~TDistribuicaoDFe() override;
  const char* ClassName() const override { return "TDistribuicaoDFe"; }
  void Clear() override;

  std::string NomeArquivo;
  rtl::TStringList ListaArqs;

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
};

class TMDFeEnvioWebService : public TMDFeWebService {
public:
  explicit TMDFeEnvioWebService(TVstMDFe& AOwner);
  const char* ClassName() const override { return "TMDFeEnvioWebService"; }
  void Clear() override;

  std::string XMLPedido;
  std::string URLEnvio;
  std::string Versao;

protected:
  void DefinirURL() override { URL = URLEnvio; }
  void DefinirServicoEAction() override { Servico = SoapAction; }
  void DefinirDadosMsg() override;
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>" + Versao + "</versaoDados>"; }
  bool TratarResposta() override;
  std::string MensagemDeErro(const std::exception&) override { return dfe::EnvioInoperante(Servico); }
};

}  // namespace mdfe
