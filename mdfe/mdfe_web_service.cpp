/*
 * Resolves the address and data version for a service call and moves the component's status from
 * busy to idle around it. The plain base asks the component for its layout's service, while the
 * lot base takes version and state from the first manifest and looks the service up by state.
 * PrepararServico must run before the lot's DefinirURL, which uses the VersaoDF set there.
 */
#include "mdfe/mdfe_web_service.h"

#include "dfe/dfe_ssl.h"
#include "dfe/resposta_soap.h"
#include "foundation/codigos_ibge.h"
#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe_exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

TMDFeWebService::TMDFeWebService(TVstMDFe& AOwner) : TWebServiceDocumento(AOwner, lmStatusServico) {
  ElementoCabecalho = "mdfeCabecMsg";
  ElementoCorpo = "mdfeDadosMsg";
}

void TMDFeWebService::PrepararServico() {
  dfe::TDFeWebService::PrepararServico();
  Componente().AlterarStatus(StatusComponente);
}

void TMDFeWebService::DefinirURL() {
  VersaoDados.clear();
  URL.clear();
  double v = 0;
  Componente().ServicoDoLayout(LayoutServico, v, URL);
  VersaoDados = rtl::FormatFloat("0.00", v);
}

void TMDFeWebService::DefinirURLDaUF(int CodigoUF, foundation::TfisTipoAmbiente Ambiente,
                                     double Versao) {
  VersaoDados.clear();
  URL.clear();
  Componente().BuscarURLServico(Componente().NomeModelo(), foundation::CodigoUFParaUF(CodigoUF), Ambiente,
                         LayoutMDFeToServico(LayoutServico), Versao, URL);
  VersaoDados = rtl::FormatFloat("0.00", Versao);
}

void TMDFeWebService::EncerrarServico() { Componente().AlterarStatus(stmOcioso); }

void TMDFeWebService::ExtrairResposta(std::string_view Elemento) {
  RetornoServico = dfe::ConteudoDoElemento(Resposta, {Elemento});
}

// ---------------------------------------------------------------------------

TMDFeWebServiceLote::TMDFeWebServiceLote(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebService(AOwner), FManifestos(Manifestos) {}

void TMDFeWebServiceLote::PrepararServico() {
  VersaoDF = ConfiguracoesMDFe().Geral().VersaoDF;
  // The first manifest's version replaces the configured one; an unlisted number such as 2.00
  // falls back to ve100.
  if (FManifestos.Count() > 0) {
    bool ok = false;
    VersaoDF = DblToVersaoMDFe(ok, FManifestos[0].MDFe().infMDFe.versao);
  }
  TMDFeWebService::PrepararServico();
}

void TMDFeWebServiceLote::DefinirURL() {
  // Set first because DefinirURLDaUF derives the service name from LayoutServico.
  LayoutServico = LayoutDoLote();
  const auto& ws = ConfiguracoesMDFe().WebServices();
  if (FManifestos.Count() == 0) {
    cUF = ws.UFCodigo();
  } else {
    const TMDFe& m = FManifestos[0].MDFe();
    cUF = m.Ide.cUF;
    // Stops before any address is looked up, so a manifest of one environment is not sent to the
    // other's service.
    if (m.Ide.tpAmb != ws.Ambiente) throw EVstMDFeException(dfe::kAmbienteDiferente);
  }
  tpAmb = ws.Ambiente;
  DefinirURLDaUF(cUF, tpAmb, VersaoMDFeToDbl(VersaoDF));
}

}  // namespace mdfe
