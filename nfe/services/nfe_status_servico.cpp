/*
 * Asks the authority for its service status and turns the answer into this object's fields.
 * DefinirServicoEAction names the service for the configured layout version, DefinirDadosMsg
 * builds the request from the web-service settings, and TratarResposta reads the answer and gives
 * the result. MensagemDeRetorno then sums up the fields that were filled.
 */
#include "nfe/services/nfe_status_servico.h"

#include <cmath>

#include "dfe/status_servico_dfe.h"
#include "foundation/codes/fis_conversao.h"
#include "foundation/time_zone.h"
#include "nfe/services/cons_stat_serv.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

TNFeStatusServico::TNFeStatusServico(TVstNFe& AOwner) : TStatusServicoDFe(AOwner) { Clear(); }

void TNFeStatusServico::Clear() {
  TStatusServicoDFe::Clear();
  StatusComponente = stnStatusServico;
  LayoutServico = lyNfeStatusServico;
}

void TNFeStatusServico::DefinirServicoEAction() {
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  if (c.Geral().VersaoDF < ve400) {
    // Before 4.00 the names set here replace whatever the service table gave. State 29 with NF-e
    // 3.10 in normal issue has an unnumbered service whose action carries a suffix; the other
    // cases use the action equal to the namespace.
    if (c.WebServices().UFCodigo() == 29 && c.Geral().ModeloDF() == moNFe &&
        c.Geral().VersaoDF == ve310 && c.Geral().FormaEmissao == foundation::teNormal) {
      Servico = PrefixoWsdl() + "NfeStatusServico";
      SoapAction = Servico + "/NfeStatusServicoNF";
    } else {
      Servico = PrefixoWsdl() + "NfeStatusServico2";
      SoapAction = Servico;
    }
    return;
  }
  // From 4.00 on the table's values win, and these names only fill what it left empty.
  if (Servico.empty()) Servico = PrefixoWsdl() + "NFeStatusServico4";
  if (SoapAction.empty()) SoapAction = Servico + "/nfeStatusServicoNF";
}

void TNFeStatusServico::DefinirDadosMsg() {
  DadosMsg = DadosStatusServico<TConsStatServ>(ConfiguracoesNFe().WebServices());
}

bool TNFeStatusServico::TratarResposta() {
  ExtrairResposta({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
  TRetConsStatServ r;
  LerRetorno(r);
  const bool ativo = CopiarStatusServico(r, ConfiguracoesNFe().WebServices());
  if (URL.find(HostSVRS) != std::string::npos && r.dhRecbto != 0) {
    // Dates count in days, so the factor 24 * 60 gives minutes and 1.0 / 24 is one hour. An answer
    // 60 minutes ahead passes the limit and loses an hour; one 50.9 minutes ahead floors to 50 and
    // stays.
    const double minutos = std::fabs(r.dhRecbto - rtl::Now()) * 24 * 60;
    if (std::floor(minutos) > 50 &&
        !foundation::HorarioDeVerao(foundation::CodigoIBGEParaUF(r.cUF), r.dhRecbto))
      dhRecbto = r.dhRecbto - 1.0 / 24;
  }
  return ativo;
}

std::string TNFeStatusServico::MensagemDeRetorno() {
  return dfe::ResumoStatusServico(*this, foundation::CodigoIBGEParaUF(cUF));
}

}  // namespace nfe
