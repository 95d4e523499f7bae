#pragma once
// What the service-status clients of both document families share: the
// summary of the answer, the message of a service that does not answer, and
// the wait before the first receipt query taken from the answer.
#include <exception>
#include <string>

#include "dfe/configuracoes.h"
#include "dfe/web_service_documento.h"
#include "foundation/codes/document_codes.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace dfe {

inline constexpr const char* kStatusServicoInoperante =
    "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";

// With AjustaAguardaConsultaRet set, the answer's average time tMed (seconds)
// becomes the wait before the first receipt query.
void AjustarAguardaConsultaRet(TWebServicesConf& ws, int tMed);

// The summary of a service-status answer, a "Label: value" line each, up to
// the observation; UF is the state of the answer.
template <class Cliente>
std::string ResumoStatusServico(const Cliente& c, const std::string& UF) {
  const std::string nl = "\r\n";
  return "Versão Layout: " + c.versao + " " + nl +
         "Ambiente: " + foundation::TipoAmbienteToStr(c.tpAmb) + nl +
         "Versão Aplicativo: " + c.verAplic + " " + nl +
         "Status Código: " + rtl::IntToStr(c.cStat) + nl +
         "Status Descrição: " + c.xMotivo + nl +
         "UF: " + UF + nl +
         "Recebimento: " + DataHoraTexto(c.dhRecbto) + nl +
         "Tempo Médio: " + rtl::IntToStr(c.tMed) + nl +
         "Retorno: " + DataHoraTexto(c.dhRetorno) + nl +
         "Observação: " + c.xObs + nl;
}

// A service-status client over its family's web-service base: the answer's
// times and observation, the request by the family's message class, and the
// reading of the answer into the client.
template <class Base>
class TStatusServicoDFe : public Base {
public:
  using Base::Base;

  void Clear() override {
    Base::Clear();
    this->SufixoEnvio = "ped-sta";
    this->SufixoResposta = "sta";
    dhRecbto = 0;
    tMed = 0;
    dhRetorno = 0;
    xObs.clear();
  }

  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;
  rtl::TDateTime dhRetorno = 0;
  std::string xObs;

protected:
  // The request consStatServ of the configured environment and state.
  template <class Pedido>
  std::string DadosStatusServico(const TWebServicesConf& ws) {
    Pedido m;
    m.tpAmb = ws.Ambiente;
    m.cUF = ws.UFCodigo();
    return this->GerarPedido(m);
  }

  // The answer r into the client; the message is xMotivo and xObs. True
  // when the services run (107).
  template <class Resposta>
  bool CopiarStatusServico(const Resposta& r, TWebServicesConf& ws) {
    this->CopiarRetorno(r);
    dhRecbto = r.dhRecbto;
    tMed = r.tMed;
    dhRetorno = r.dhRetorno;
    xObs = r.xObs;
    this->Mensagem = this->xMotivo + "\r\n" + xObs;
    AjustarAguardaConsultaRet(ws, tMed);
    return this->cStat == 107;
  }

  std::string MensagemDeErro(const std::exception&) override { return kStatusServicoInoperante; }
};

}  // namespace dfe
