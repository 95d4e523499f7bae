#include "nfe/services/nfe_status_servico.h"

#include <cmath>

#include "dfe/status_servico_dfe.h"
#include "foundation/codes/fis_conversao.h"
#include "foundation/time_zone.h"
#include "nfe/services/cons_stat_serv.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

TNFeStatusServico::TNFeStatusServico(TVstNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TNFeStatusServico::Clear() {
  TNFeWebService::Clear();
  StatusComponente = stnStatusServico;
  LayoutServico = lyNfeStatusServico;
  SufixoEnvio = "ped-sta";
  SufixoResposta = "sta";
  dhRecbto = 0;
  tMed = 0;
  dhRetorno = 0;
  xObs.clear();
}

void TNFeStatusServico::DefinirServicoEAction() {
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  if (c.Geral().VersaoDF < ve400) {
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
  if (Servico.empty()) Servico = PrefixoWsdl() + "NFeStatusServico4";
  if (SoapAction.empty()) SoapAction = Servico + "/nfeStatusServicoNF";
}

void TNFeStatusServico::DefinirDadosMsg() {
  TConsStatServ m;
  m.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  m.cUF = ConfiguracoesNFe().WebServices().UFCodigo();
  m.Versao = VersaoDados;
  CopiarOpcoesGerador(m.Gerador().Opcoes);
  m.GerarXML();
  DadosMsg = m.Gerador().ArquivoFormatoXML;
}

bool TNFeStatusServico::TratarResposta() {
  ExtrairResposta({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
  TRetConsStatServ r;
  LerRetorno(r);
  CopiarRetorno(r);
  dhRecbto = r.dhRecbto;
  if (URL.find(HostSVRS) != std::string::npos && r.dhRecbto != 0) {
    const double minutos = std::fabs(r.dhRecbto - rtl::Now()) * 24 * 60;
    if (std::floor(minutos) > 50 &&
        !foundation::HorarioDeVerao(foundation::CodigoIBGEParaUF(r.cUF), r.dhRecbto))
      dhRecbto = r.dhRecbto - 1.0 / 24;
  }
  tMed = r.tMed;
  dhRetorno = r.dhRetorno;
  xObs = r.xObs;
  Mensagem = xMotivo + "\r\n" + xObs;
  dfe::AjustarAguardaConsultaRet(ConfiguracoesNFe().WebServices(), tMed);
  return cStat == 107;
}

std::string TNFeStatusServico::MensagemDeRetorno() {
  return dfe::ResumoStatusServico(*this, foundation::CodigoIBGEParaUF(cUF));
}

std::string TNFeStatusServico::MensagemDeErro(const std::exception&) { return dfe::kStatusServicoInoperante; }

}  // namespace nfe
