/*
 * Fetches the manifests an issuer still has open and keeps their keys and protocols. The base
 * class drives the call through the overrides, and the caller must set CNPJ beforehand.
 * TratarResposta parses the answer into FRetorno, copies its status, fills FInfMDFe and judges
 * success from cStat alone.
 */
#include "mdfe/mdfe_cons_nao_enc.h"

#include "foundation/codigos_ibge.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

TMDFeConsultaMDFeNaoEnc::TMDFeConsultaMDFeNaoEnc(TVstMDFe& AOwner) : TMDFeWebService(AOwner) { Clear(); }

TMDFeConsultaMDFeNaoEnc::~TMDFeConsultaMDFeNaoEnc() = default;

// CNPJ stays as the caller set it; the answer's message, list and parsed object start afresh.
void TMDFeConsultaMDFeNaoEnc::Clear() {
  TMDFeWebService::Clear();
  Identificar(stmConsulta, lmConsNaoEnc, "ped-cons", "cons");
  MsgNaoEnc.clear();
  FInfMDFe = std::make_unique<TRetInfMDFeCollection>();
  FRetorno = std::make_unique<TRetConsMDFeNaoEnc>();
}

void TMDFeConsultaMDFeNaoEnc::DefinirURL() {
  LayoutServico = lmConsNaoEnc;
  TMDFeWebService::DefinirURL();
}

void TMDFeConsultaMDFeNaoEnc::DefinirServicoEAction() {
  DefinirServicoWsdl("MDFeConsNaoEnc", "/mdfeConsNaoEnc");
}

void TMDFeConsultaMDFeNaoEnc::DefinirDadosMsg() {
  TConsMDFeNaoEnc m;
  m.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
  // Punctuation is dropped, so 12.345.678/0001-95 is sent as 12345678000195.
  m.CNPJCPF = rtl::KeepDigits(CNPJ);
  DadosMsg = GerarPedido(m, [](foundation::TGeradorOpcoes& o) { o.RetirarAcentos = false; });
}

bool TMDFeConsultaMDFeNaoEnc::TratarResposta() {
  ExtrairResposta("mdfeConsNaoEncResult");
  FRetorno = std::make_unique<TRetConsMDFeNaoEnc>();
  TRetConsMDFeNaoEnc& r = *FRetorno;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  CopiarCampos(r);
  // xMotivo has this answer's text once CopiarCampos has run, so the copy must follow it.
  MsgNaoEnc = xMotivo;
  for (const auto& i : r.InfMDFe) {
    auto& n = FInfMDFe->Add();
    n.chMDFe = i.chMDFe;
    n.nProt = i.nProt;
  }
  return cStat == 111 || cStat == 112;
}

std::string TMDFeConsultaMDFeNaoEnc::MensagemDeRetorno() {
  return dfe::ResumoDoRetorno(*this) + dfe::LinhaResumo("UF", foundation::CodigoUFParaUF(cUF));
}

std::string TMDFeConsultaMDFeNaoEnc::MensagemDeErro(const std::exception&) {
  return "WebService Consulta MDF-e nao Encerradas:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace mdfe
