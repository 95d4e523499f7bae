#pragma once
// The base both document families' web-service clients share: the layout
// and component status the client works under, the fields every answer
// carries, and the versaoDados of the SOAP header.
#include <string>
#include <string_view>

#include "dfe/dfe_web_service.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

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
  // What a client is, set by its Clear: the component's status while it
  // works, its layout and the suffixes of its saved request and answer.
  void Identificar(TStatus Status, TLayout Layout, std::string_view Envio, std::string_view Resposta) {
    StatusComponente = Status;
    LayoutServico = Layout;
    SufixoEnvio = Envio;
    SufixoResposta = Resposta;
  }

  TWebServiceDocumento(TComponente& AOwner, TLayout Layout)
      : TDFeWebService(&AOwner), LayoutServico(Layout), FComponente(AOwner) {}

  TComponente& Componente() const { return FComponente; }

  std::string GerarVersaoDadosSoap() override {
    if (VersaoDados.empty()) VersaoDados = FComponente.VersaoDoLayout(LayoutServico);
    return "<versaoDados>" + VersaoDados + "</versaoDados>";
  }

  // The XML of a request m of its family's message classes, written with
  // Versao := VersaoDados and the configured writer options, which Ajustar
  // may then change.
  template <class Pedido, class Ajustar = void (*)(foundation::TGeradorOpcoes&)>
  std::string GerarPedido(Pedido& m, Ajustar AjustarOpcoes = [](foundation::TGeradorOpcoes&) {}) {
    m.Versao = VersaoDados;
    CopiarOpcoesGerador(m.Gerador().Opcoes);
    AjustarOpcoes(m.Gerador().Opcoes);
    m.GerarXML();
    return m.Gerador().ArquivoFormatoXML;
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

// Why a lot is refused before it is posted when its first document's
// environment is not the configured one.
inline constexpr const char* kAmbienteDiferente =
    "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
    "(Configuracoes.WebServices.Ambiente)";

// For the generic sender: the value of the first versao attribute of a
// request the caller prepared, and the text of a post that failed.
std::string VersaoDoPedido(const std::string& XMLPedido);
std::string EnvioInoperante(const std::string& Servico);

// "dd/mm/yyyy hh:nn:ss" for the answers' summaries, empty for the zero date.
std::string DataHoraTexto(rtl::TDateTime d);

// One line of an answer's summary: "Rotulo: valor " and CR LF.
std::string LinhaResumo(std::string_view Rotulo, std::string_view Valor);

// The lines that open most summaries: the answer's layout version,
// environment, application version, status code and reason.
template <class R>
std::string ResumoDoRetorno(const R& r) {
  return LinhaResumo("Versão Layout", r.versao) +
         LinhaResumo("Ambiente", foundation::TipoAmbienteToStr(r.tpAmb)) +
         LinhaResumo("Versão Aplicativo", r.verAplic) + LinhaResumo("Status Código", rtl::IntToStr(r.cStat)) +
         LinhaResumo("Status Descrição", r.xMotivo);
}

// The summary of a lot received for processing: the lines above, the state,
// the receipt, when it was received and the average processing time.
template <class Cliente>
std::string ResumoDoLoteRecebido(const Cliente& c, const std::string& UF, const std::string& Recibo) {
  return ResumoDoRetorno(c) + LinhaResumo("UF", UF) + LinhaResumo("Recibo", Recibo) +
         LinhaResumo("Recebimento", DataHoraTexto(c.dhRecbto)) + LinhaResumo("Tempo Médio", rtl::IntToStr(c.tMed));
}

// The summary of a protocol query of the document Chave; Recebimento is the
// time of the protocol as each family writes it.
template <class Cliente>
std::string ResumoDaConsulta(const Cliente& c, const std::string& Chave, const std::string& UF,
                             const std::string& Recebimento, const std::string& Protocolo,
                             const std::string& DigestValue) {
  return LinhaResumo("Versão Layout", c.versao) + LinhaResumo("Identificador", Chave) +
         LinhaResumo("Ambiente", foundation::TipoAmbienteToStr(c.tpAmb)) +
         LinhaResumo("Versão Aplicativo", c.verAplic) + LinhaResumo("Status Código", rtl::IntToStr(c.cStat)) +
         LinhaResumo("Status Descrição", c.xMotivo) + LinhaResumo("UF", UF) + LinhaResumo("Chave Acesso", Chave) +
         LinhaResumo("Recebimento", Recebimento) + LinhaResumo("Protocolo", Protocolo) +
         LinhaResumo("Digest Value", DigestValue);
}

}  // namespace dfe
