#pragma once
// TWebServices: the web-service clients of one NF-e component, each its own
// class and file, and the composite operations that chain them.
#include <string>

#include "nfe/services/nfe_auxiliares.h"
#include "nfe/services/nfe_consulta.h"
#include "nfe/services/nfe_consulta_cadastro.h"
#include "nfe/services/nfe_distribuicao_dfe.h"
#include "nfe/services/nfe_env_evento.h"
#include "nfe/services/nfe_inutilizacao.h"
#include "nfe/services/nfe_recepcao.h"
#include "nfe/services/nfe_recibo.h"
#include "nfe/services/nfe_ret_recepcao.h"
#include "nfe/services/nfe_status_servico.h"

namespace nfe {

class TVstNFe;

class TWebServices {
public:
  explicit TWebServices(TVstNFe& Owner);
  ~TWebServices();
  TWebServices(const TWebServices&) = delete;
  TWebServices& operator=(const TWebServices&) = delete;

  TVstNFe& Owner() const { return FOwner; }

  TNFeStatusServico StatusServico;
  TNFeRecepcao Recepcao;
  TNFeRetRecepcao RetRecepcao;
  TNFeRecibo Recibo;
  TNFeConsulta Consulta;
  TNFeInutilizacao Inutilizacao;
  TNFeConsultaCadastro ConsultaCadastro;
  TNFeEnvEvento EnvEvento;
  TNFeConsNFeDest ConsNFeDest;
  TNFeDownloadNFe DownloadNFe;
  TAdministrarCSCNFCe AdministrarCSCNFCe;
  TDistribuicaoDFe DistribuicaoDFe;
  TNFeEnvioWebService EnvioWebService;

  // Sends the lot and, unless a synchronous answer settled it, polls its
  // receipt; every refusal goes to the component's LancarErro.
  bool EnviarLote(const std::string& Lote, bool EnvioSincrono = false, bool Compactado = false);
  // Voids the range; raises when the CNPJ is invalid or the voiding is not accepted.
  void InutilizarNumeracao(const std::string& CNPJ, const std::string& Justificativa, int Ano,
                           int Modelo, int Serie, int NumeroInicial, int NumeroFinal);

private:
  TVstNFe& FOwner;
};

}  // namespace nfe
