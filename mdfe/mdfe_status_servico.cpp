/*
 * Asks whether the service is running: the request is built from the WebServices settings, and the
 * answer is read and copied into the client's fields.
 */
#include "mdfe/mdfe_status_servico.h"

#include "foundation/codigos_ibge.h"
#include "mdfe/cons_stat_serv_mdfe.h"

namespace mdfe {

TMDFeStatusServico::TMDFeStatusServico(TVstMDFe& AOwner) : TStatusServicoDFe(AOwner) { Clear(); }

void TMDFeStatusServico::Clear() {
  TStatusServicoDFe::Clear();
  StatusComponente = stmStatusServico;
  LayoutServico = lmStatusServico;
}

void TMDFeStatusServico::DefinirServicoEAction() {
  DefinirServicoWsdl("MDFeStatusServico", "/mdfeStatusServicoMDF");
}

void TMDFeStatusServico::DefinirDadosMsg() {
  DadosMsg = DadosStatusServico<TConsStatServ>(ConfiguracoesMDFe().WebServices());
}

bool TMDFeStatusServico::TratarResposta() {
  ExtrairResposta("mdfeStatusServicoMDFResult");
  // The parsed answer lives only for this call, so whatever callers need later must be copied out
  // by CopiarStatusServico.
  TRetConsStatServ r;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  return CopiarStatusServico(r, ConfiguracoesMDFe().WebServices());
}

std::string TMDFeStatusServico::MensagemDeRetorno() {
  return dfe::ResumoStatusServico(*this, foundation::CodigoUFParaUF(cUF));
}

}  // namespace mdfe
