#include "mdfe/mdfe_recepcao.h"

#include "foundation/codigos_ibge.h"
#include "mdfe/manifestos.h"
#include "mdfe/mensagem_mdfe.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

constexpr size_t kTamanhoMaximoLote = 1024 * 1024;

}  // namespace

TMDFeRecepcao::TMDFeRecepcao(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebServiceLote(AOwner, Manifestos) {
  Clear();
}

TMDFeRecepcao::~TMDFeRecepcao() = default;

void TMDFeRecepcao::Clear() {
  TMDFeWebService::Clear();
  StatusComponente = stmRecepcao;
  LayoutServico = lmRecepcao;
  SufixoEnvio = "env-lot";
  SufixoResposta = "rec";
  tMed = 0;
  Recibo.clear();
  dhRecbto = 0;
  FRetorno = std::make_unique<TretEnvMDFe>();
}

void TMDFeRecepcao::DefinirServicoEAction() {
  Servico = PrefixoWsdl() + "MDFeRecepcao";
  SoapAction = Servico + "/mdfeRecepcaoLote";
}

void TMDFeRecepcao::DefinirDadosMsg() {
  std::string manifestos;
  for (int i = 0; i < FManifestos.Count(); ++i) {
    const std::string& xml = FManifestos[i].XMLAssinado();
    const size_t inicio = xml.find("<MDFe");
    if (inicio == std::string::npos) continue;
    const size_t de = inicio + 5;
    const size_t fim = xml.find("</MDFe>", de);
    manifestos += "<MDFe" + xml.substr(de, fim == std::string::npos ? std::string::npos : fim - de) + "</MDFe>";
  }
  DadosMsg = "<enviMDFe xmlns=\"" + std::string(NAME_SPACE_MDFE) + "\" versao=\"" + VersaoDados +
             "\"><idLote>" + mensagem::Atributo(Lote) + "</idLote>" + manifestos + "</enviMDFe>";
  if (DadosMsg.size() > kTamanhoMaximoLote)
    LancarErro("Tamanho do XML de Dados superior a 1024 Kbytes. Tamanho atual: " +
               rtl::IntToStr(static_cast<int64_t>(DadosMsg.size() / 1024)) + " Kbytes");
  Recibo.clear();
}

bool TMDFeRecepcao::TratarResposta() {
  ExtrairResposta("mdfeRecepcaoLoteResult");
  TretEnvMDFe& r = *FRetorno;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  CopiarRetorno(r);
  dhRecbto = r.infRec.dhRecbto;
  tMed = r.infRec.tMed;
  Recibo = r.infRec.nRec;
  return cStat == 103;
}

std::string TMDFeRecepcao::MensagemDeRetorno() {
  return dfe::ResumoDoLoteRecebido(*this, foundation::CodigoUFParaUF(cUF), Recibo);
}

std::string TMDFeRecepcao::PrefixoArquivo() { return rtl::Trim(Lote); }

}  // namespace mdfe
