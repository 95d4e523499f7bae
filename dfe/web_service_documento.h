#pragma once
// The base both document families' web-service clients share: the layout
// and component status the client works under, the fields every answer
// carries, and the versaoDados of the SOAP header.
#include <string>

#include "dfe/dfe_web_service.h"
#include "foundation/codes/document_codes.h"
#include "rtl/datetime.h"

namespace dfe {

// TComponente gives Configuracoes(), SSL() and VersaoDoLayout(TLayout); Ocioso
// is its status while no client works.
template <class TComponente, class TLayout, class TStatus, TStatus Ocioso>
class TWebServiceDocumento : public TDFeWebService {
public:
  // Empties the answer's fields; tpAmb and cUF take the configured ones.
  void Clear() override {
    TDFeWebService::Clear();
    StatusComponente = Ocioso;
    FComponente.SSL().UseCertificateHTTP = true;
    versao.clear();
    tpAmb = FComponente.Configuracoes().WebServices().Ambiente;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FComponente.Configuracoes().WebServices().UFCodigo();
  }

  TLayout LayoutServico;
  TStatus StatusComponente = Ocioso;

  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taHomologacao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string& Msg = Mensagem;

protected:
  TWebServiceDocumento(TComponente& AOwner, TLayout Layout)
      : TDFeWebService(&AOwner), LayoutServico(Layout), FComponente(AOwner) {}

  TComponente& Componente() const { return FComponente; }

  std::string GerarVersaoDadosSoap() override {
    if (VersaoDados.empty()) VersaoDados = FComponente.VersaoDoLayout(LayoutServico);
    return "<versaoDados>" + VersaoDados + "</versaoDados>";
  }

  // The answer's common fields, and Msg := xMotivo.
  template <class R>
  void CopiarRetorno(const R& r) {
    CopiarCampos(r);
    Mensagem = xMotivo;
  }

  // The answer's common fields, the message left as it is. tpAmb and cUF
  // are copied only from an answer that carries them (an answer without its
  // root carries neither); otherwise they keep the configured ones.
  template <class R>
  void CopiarCampos(const R& r) {
    versao = r.versao;
    if constexpr (requires { r.comTpAmb; }) {
      if (r.comTpAmb) tpAmb = r.tpAmb;
    } else if constexpr (requires { r.tpAmb; }) {
      tpAmb = r.tpAmb;
    }
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    if constexpr (requires { r.cUF; }) {
      if (r.cUF != 0) cUF = r.cUF;
    }
  }

private:
  TComponente& FComponente;
};

// "dd/mm/yyyy hh:nn:ss" for the answers' summaries, empty for the zero date.
std::string DataHoraTexto(rtl::TDateTime d);

}  // namespace dfe
