#include "mdfe/mdfe_status_servico.h"

#include <algorithm>

#include "dfe/status_servico_dfe.h"
#include "foundation/codigos_ibge.h"
#include "mdfe/cons_stat_serv_mdfe.h"
#include "rtl/numbers.h"

namespace mdfe {

TMDFeStatusServico::TMDFeStatusServico(TVstMDFe& AOwner) : TMDFeWebService(AOwner) { Clear(); }

void TMDFeStatusServico::Clear() {
  TMDFeWebService::Clear();
  StatusComponente = stmStatusServico;
  LayoutServico = lmStatusServico;
  SufixoEnvio = "ped-sta";
  SufixoResposta = "sta";
  dhRecbto = 0;
  tMed = 0;
  dhRetorno = 0;
  xObs.clear();
}

void TMDFeStatusServico::DefinirServicoEAction() {
  Servico = PrefixoWsdl() + "MDFeStatusServico";
  SoapAction = Servico + "/mdfeStatusServicoMDF";
}

void TMDFeStatusServico::DefinirDadosMsg() {
  TConsStatServ m;
  m.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
  m.cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
  m.Versao = VersaoDados;
  CopiarOpcoesGerador(m.Gerador().Opcoes);
  m.GerarXML();
  DadosMsg = m.Gerador().ArquivoFormatoXML;
}

bool TMDFeStatusServico::TratarResposta() {
  ExtrairResposta("mdfeStatusServicoMDFResult");
  TRetConsStatServ r;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  CopiarRetorno(r);
  dhRecbto = r.dhRecbto;
  tMed = r.tMed;
  dhRetorno = r.dhRetorno;
  xObs = r.xObs;
  Msg = xMotivo + "\r\n" + xObs;
  dfe::AjustarAguardaConsultaRet(ConfiguracoesMDFe().WebServices(), tMed);
  return cStat == 107;
}

std::string TMDFeStatusServico::MensagemDeRetorno() {
  return dfe::ResumoStatusServico(*this, foundation::CodigoUFParaUF(cUF));
}

std::string TMDFeStatusServico::MensagemDeErro(const std::exception&) {
  return dfe::kStatusServicoInoperante;
}

}  // namespace mdfe
