#pragma once
// TMDFeEnvEvento: sends the component's event (cancellation, closing,
// driver inclusion), signed and checked against the schemas, and builds and
// saves the processed event of a registered one (Executar true for 135, 136).
#include <cstdint>
#include <memory>
#include <string>

#include "mdfe/env_evento_mdfe.h"
#include "mdfe/mdfe_web_service.h"
#include "mdfe/ret_env_evento_mdfe.h"

namespace mdfe {

class TMDFeEnvEvento : public TMDFeWebService {
public:
  TMDFeEnvEvento(TVstMDFe& AOwner, TEventoMDFe& Evento);
  ~TMDFeEnvEvento() override;
  const char* ClassName() const override { return "TMDFeEnvEvento"; }
  void Clear() override;

  int64_t idLote = 0;
  TRetEventoMDFe& RetornoEvento() { return *FRetorno; }

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string PrefixoArquivo() override;
  void GravarRequisicao() override;
  void GravarRetorno() override;

private:
  std::string PastaEventos();

  TEventoMDFe& FEvento;
  std::unique_ptr<TRetEventoMDFe> FRetorno;
  std::string FCNPJ;
};

}  // namespace mdfe
