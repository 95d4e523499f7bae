/*
 * Sends the manifest list as one enviMDFe message and keeps the receipt number that comes back.
 * DefinirDadosMsg builds and measures the message, and TratarResposta reads the answer into
 * FRetorno and copies its fields to the client.
 */
#include "mdfe/mdfe_recepcao.h"

#include "dfe/lote_dfe.h"
#include "foundation/codigos_ibge.h"
#include "mdfe/manifestos.h"
#include "mdfe/mensagem_mdfe.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

constexpr size_t kTamanhoMaximoLote = 1024 * 1024;

}  // namespace

TMDFeRecepcao::TMDFeRecepcao(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TRecepcaoLoteDFe(AOwner, Manifestos) {
  // A virtual call in a constructor runs this class's own version, so FRetorno exists from the
  // start.
  Clear();
}

TMDFeRecepcao::~TMDFeRecepcao() = default;

void TMDFeRecepcao::Clear() {
  TRecepcaoLoteDFe::Clear();
  StatusComponente = stmRecepcao;
  LayoutServico = lmRecepcao;
  Recibo.clear();
  // A new object drops everything of the previous answer; references taken earlier from
  // MDFeRetorno() dangle afterwards.
  FRetorno = std::make_unique<TretEnvMDFe>();
}

void TMDFeRecepcao::DefinirServicoEAction() {
  DefinirServicoWsdl("MDFeRecepcao", "/mdfeRecepcaoLote");
}

void TMDFeRecepcao::DefinirDadosMsg() {
  DadosMsg = dfe::MensagemDoLote("enviMDFe", NAME_SPACE_MDFE, VersaoDados, mensagem::Atributo(Lote),
                                 dfe::DocumentosDoLote(FManifestos, "MDFe"));
  // The limit applies to the whole message, envelope included.
  const std::string excesso = dfe::ExcessoDoLote(DadosMsg.size(), kTamanhoMaximoLote);
  if (!excesso.empty()) LancarErro(excesso);
  Recibo.clear();
}

bool TMDFeRecepcao::TratarResposta() {
  ExtrairResposta("mdfeRecepcaoLoteResult");
  TretEnvMDFe& r = *FRetorno;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  Recibo = CopiarRecebimento(r);
  return cStat == 103;
}

std::string TMDFeRecepcao::MensagemDeRetorno() {
  return dfe::ResumoDoLoteRecebido(*this, foundation::CodigoUFParaUF(cUF), Recibo);
}

std::string TMDFeRecepcao::PrefixoArquivo() { return rtl::Trim(Lote); }

}  // namespace mdfe
