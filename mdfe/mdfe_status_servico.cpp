#include "mdfe/mdfe_status_servico.h"

#include <algorithm>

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
  auto& ws = ConfiguracoesMDFe().WebServices();
  if (ws.AjustaAguardaConsultaRet) ws.AguardarConsultaRet = static_cast<uint32_t>(std::max(0, tMed) * 1000);
  return cStat == 107;
}

std::string TMDFeStatusServico::MensagemDeRetorno() {
  return Linha("Versão Layout", versao + " ", "\r\n") +
         Linha("Ambiente", foundation::TipoAmbienteToStr(tpAmb), "\r\n") +
         Linha("Versão Aplicativo", verAplic + " ", "\r\n") +
         Linha("Status Código", rtl::IntToStr(cStat), "\r\n") + Linha("Status Descrição", xMotivo, "\r\n") +
         Linha("UF", foundation::CodigoUFParaUF(cUF), "\r\n") +
         Linha("Recebimento", DataHoraTexto(dhRecbto), "\r\n") +
         Linha("Tempo Médio", rtl::IntToStr(tMed), "\r\n") + Linha("Retorno", DataHoraTexto(dhRetorno), "\r\n") +
         Linha("Observação", xObs, "\r\n");
}

std::string TMDFeStatusServico::MensagemDeErro(const std::exception&) {
  return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace mdfe
