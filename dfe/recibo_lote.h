#pragma once
// What the invoice and manifest receipt clients share: the polling of the
// receipt of a sent lot, the handing of the processed lot's protocols to its
// documents, and the summary lines of the answer.
#include <memory>
#include <string>
#include <string_view>

#include "dfe/configuracoes.h"
#include "dfe/protocolos_lote.h"
#include "dfe/resposta_soap.h"
#include "dfe/web_service_documento.h"
#include "foundation/codes/document_codes.h"
#include "rtl/numbers.h"

namespace dfe {

// The status code of a lot still being processed: another query follows.
inline constexpr int kLoteEmProcessamento = 105;

// A receipt-query client over its family's lot base: the authority's message
// cMsg and xMsg, the answer Retorno it owns (recreated by Clear) and the
// suffixes of the saved request and answer.
template <class Base, class Retorno>
class TReciboLoteDFe : public Base {
public:
  using Base::Base;

  void Clear() override {
    Base::Clear();
    this->SufixoEnvio = "ped-rec";
    this->SufixoResposta = "pro-rec";
    cMsg = 0;
    xMsg.clear();
    FRetorno = std::make_unique<Retorno>();
  }

  int cMsg = 0;
  std::string xMsg;

protected:
  // The answer read into FRetorno copied into the client (Msg := xMotivo);
  // gives its cStat.
  int CopiarRecibo() {
    this->CopiarRetorno(*FRetorno);
    cMsg = FRetorno->cMsg;
    xMsg = FRetorno->xMsg;
    return this->cStat;
  }

  std::unique_ptr<Retorno> FRetorno;
};

// Queries by Consultar (see ConsultarRecibo) while the lot is being
// processed, with the waits and attempts of ws; the component's status is
// Consultando while it runs and Ocioso after, however it ends. Gives the
// last status code.
template <class Componente, class Status, class Consulta>
int ConsultarReciboDoLote(Componente& comp, Status Consultando, Status Ocioso, const TWebServicesConf& ws,
                          const TDormir& Dormir, Consulta Consultar) {
  comp.AlterarStatus(Consultando);
  int ultimo = 0;
  try {
    TConsultaRecibo p;
    p.Consultar = Consultar;
    p.EmProcessamento = {kLoteEmProcessamento};
    p.AguardarAntes = ws.AguardarConsultaRet;
    p.Tentativas = ws.Tentativas();
    p.Intervalo = ws.IntervaloTentativas();
    p.Dormir = Dormir;
    ultimo = ConsultarRecibo(p);
  } catch (...) {
    comp.AlterarStatus(Ocioso);
    throw;
  }
  comp.AlterarStatus(Ocioso);
  return ultimo;
}

// Hands each protocol of a processed lot to Mesclar, then checks the lot's
// documents by Situacao. The client's message (Mensagem and xMotivo) is the
// first protocol's, or NaoConfirmados followed by the documents not
// confirmed, and its cStat the first protocol's.
template <class Cliente, class Protocolos, class Lista, class Mesclar, class Situacao>
TConferenciaDoLote MesclarProtocolosDoLote(Cliente& c, const Protocolos& protocolos, Lista& lista,
                                           std::string_view NaoConfirmados, Mesclar mesclar,
                                           Situacao situacao) {
  if (protocolos.Count() > 0) {
    c.Mensagem = protocolos[0].xMotivo;
    c.xMotivo = c.Mensagem;
  }
  for (const auto& p : protocolos) mesclar(p);
  TConferenciaDoLote lote = ConferirLote(lista, situacao);
  if (!lote.NaoConfirmados.empty()) c.Mensagem = std::string(NaoConfirmados) + lote.NaoConfirmados;
  if (protocolos.Count() > 0) c.cStat = protocolos[0].cStat;
  return lote;
}

// The summary of a receipt answer, a "Label: value \r\n" line each, from the
// layout version to the state (UF); then cMsg and xMsg when Completo.
template <class Cliente>
std::string ResumoDoRecibo(const Cliente& c, const std::string& Recibo, const std::string& UF,
                           bool Completo) {
  std::string r = LinhaResumo("Versão Layout", c.versao) +
                  LinhaResumo("Ambiente", foundation::TipoAmbienteToStr(c.tpAmb)) +
                  LinhaResumo("Versão Aplicativo", c.verAplic) + LinhaResumo("Recibo", Recibo) +
                  LinhaResumo("Status Código", rtl::IntToStr(c.cStat)) +
                  LinhaResumo("Status Descrição", c.xMotivo) + LinhaResumo("UF", UF);
  if (Completo) r += LinhaResumo("cMsg", rtl::IntToStr(c.cMsg)) + LinhaResumo("xMsg", c.xMsg);
  return r;
}

}  // namespace dfe
