#pragma once
// TNFeEnvEvento: sends the component's event lot (envEvento), each event
// signed on its own, to the issuing state's authority (or its contingency
// authoriser) for cancellations, correction letters and extension requests
// and to the national environment for the others. Each registered event is
// kept as a processed event (procEventoNFe). True when the lot was processed (128).
#include <cstdint>
#include <memory>
#include <string>

#include "nfe/services/env_evento.h"
#include "nfe/services/nfe_web_service.h"
#include "rtl/numbers.h"
#include "rtl/text.h"
#include "nfe/services/ret_env_evento.h"

namespace nfe {

class TNFeEnvEvento : public TNFeWebService {
public:
  TNFeEnvEvento(TVstNFe& AOwner, TEventoNFe& Evento);
  ~TNFeEnvEvento() override;
  const char* ClassName() const override { return "TNFeEnvEvento"; }
  void Clear() override;

  int64_t idLote = 0;
  std::string CNPJ;
  TRetEventoNFe& RetEventoNFe() { return *FRetEventoNFe; }

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  void GravarRequisicao() override;
  void GravarRetorno() override;
  std::string PrefixoArquivo() override { return rtl::IntToStr(idLote); }
  std::string MensagemDeRetorno() override;

private:
  std::string PastaArquivos(const std::string& CNPJDoEvento);

  TEventoNFe& FEvento;
  std::unique_ptr<TRetEventoNFe> FRetEventoNFe;
};

}  // namespace nfe
