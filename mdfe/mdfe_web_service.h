#pragma once
// TMDFeWebService: the base of the MDF-e web-service clients. It finds the
// address and version of the client's layout in the MDF-e service table,
// sends the header mdfeCabecMsg (state code and versaoDados) with the body
// mdfeDadosMsg, and keeps the component's status while the client works.
#include <string>
#include <string_view>

#include "dfe/web_service_documento.h"
#include "mdfe/conversao_mdfe.h"
#include "mdfe/vst_mdfe.h"
#include "rtl/datetime.h"

namespace mdfe {

class TManifestos;
class Manifesto;

class TMDFeWebService : public dfe::TWebServiceDocumento<TVstMDFe, TLayoutMDFe, TStatusMDFe, stmOcioso> {
public:
  explicit TMDFeWebService(TVstMDFe& AOwner);
  const char* ClassName() const override { return "TMDFeWebService"; }

protected:
  TConfiguracoesMDFe& ConfiguracoesMDFe() const { return Componente().Configuracoes(); }

  void PrepararServico() override;
  void DefinirURL() override;
  void EncerrarServico() override;

  // RetornoServico := the content of the first answer element so named.
  void ExtrairResposta(std::string_view Elemento);
  // URL and VersaoDados of LayoutServico at the authority of a state and environment.
  void DefinirURLDaUF(int CodigoUF, foundation::TfisTipoAmbiente Ambiente, double Versao);
};

// Base of the clients that work on the component's manifests (sending and
// receipt): the version and state of the first manifest choose the service.
class TMDFeWebServiceLote : public TMDFeWebService {
public:
  TMDFeWebServiceLote(TVstMDFe& AOwner, TManifestos& Manifestos);

protected:
  void PrepararServico() override;
  void DefinirURL() override;
  // The layout of the client, set by DefinirURL.
  virtual TLayoutMDFe LayoutDoLote() const = 0;

  TManifestos& FManifestos;
  TVersaoMDFe VersaoDF = ve300;
};

using dfe::DataHoraTexto;

}  // namespace mdfe
