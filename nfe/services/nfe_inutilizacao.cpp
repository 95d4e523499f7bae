/*
 * Voids a range of invoice numbers: the request is generated and signed, sent to the configured
 * state, and joined with the answer in one envelope. Generating the request yields the ID, whose
 * digits name the files, so nothing should rely on PrefixoArquivo before DefinirDadosMsg has run.
 * Request and answer are also written to a voiding folder of their own.
 */
#include "nfe/services/nfe_inutilizacao.h"

#include "dfe/dfe_ssl_util.h"
#include "foundation/codes/fis_conversao.h"
#include "nfe/services/inut_nfe.h"
#include "nfe/services/nfe_status_servico.h"
#include "nfe/services/vst_nfe_exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

TNFeInutilizacao::TNFeInutilizacao(TVstNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

// The range, CNPJ and justification are left untouched, so they need not be given again after a
// Clear.
void TNFeInutilizacao::Clear() {
  TNFeWebService::Clear();
  Identificar(stnInutilizacao, lyNfeInutilizacao, "ped-inu", "inu");
  dhRecbto = 0;
  XMLProcInut.clear();
}

// The length is counted in characters after trimming, not in bytes: "Falha na seção" takes 16
// bytes in UTF-8 but has 14 characters, so it is refused.
void TNFeInutilizacao::DefinirJustificativa(const std::string& Justificativa) {
  const std::string j = rtl::Trim(Justificativa);
  if (j.empty())
    LancarErro("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
  else if (rtl::Utf8Length(j) < 15)
    LancarErro(
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
        "caracteres");
  FxJust = j;
}

std::string TNFeInutilizacao::PastaInutilizacao() {
  TArquivosConfNFe& a = ConfiguracoesNFe().Arquivos();
  // The CNPJ is passed on only when folders are separated by company; otherwise an empty text
  // takes its place.
  return a.MontarPastaInutilizacao(a.SepararPorCNPJ ? CNPJ : std::string());
}

void TNFeInutilizacao::DefinirURL() {
  VersaoDados.clear();
  URL.clear();
  bool ok = false;
  const TfisModeloDF m = StrToModeloDF(ok, rtl::IntToStr(modelo));
  // An unknown model stops here with an exception, before any address is looked up.
  if (!ok) throw EVstNFeException("Modelo Inválido: " + rtl::IntToStr(modelo));
  // The section is the plain configured state; FormaEmissao is deliberately not consulted.
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  // Voiding is always asked of the state, never of a contingency authoriser.
  BuscarURL(ModeloDFToPrefixo(m), c.WebServices().UF(), c.WebServices().Ambiente, c.Geral().VersaoDF);
}

void TNFeInutilizacao::DefinirServicoEAction() {
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  const std::string prefixo = PrefixoWsdl();
  if (c.Geral().VersaoDF >= ve400) {
    if (Servico.empty()) Servico = prefixo + "NFeInutilizacao4";
    // Built from Servico, so the service name has to be settled first.
    if (SoapAction.empty()) SoapAction = Servico + "/nfeInutilizacaoNF";
  } else if (c.WebServices().UFCodigo() == 29 && modelo == 55 && c.Geral().VersaoDF == ve310 &&
             c.Geral().FormaEmissao == foundation::teNormal) {
    if (Servico.empty()) Servico = prefixo + "NfeInutilizacao";
    SoapAction = Servico + "/NfeInutilizacao";
  } else {
    Servico = prefixo + "NfeInutilizacao2";
    SoapAction = Servico;
  }
}

void TNFeInutilizacao::DefinirDadosMsg() {
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  TinutNFe m;
  m.tpAmb = c.WebServices().Ambiente;
  m.cUF = c.WebServices().UFCodigo();
  m.ano = ano;
  m.CNPJ = CNPJ;
  m.modelo = modelo;
  m.serie = serie;
  m.nNFIni = nNFIni;
  m.nNFFin = nNFFin;
  m.xJust = FxJust;
  AssinarDados(GerarPedido(m), "inutNFe", "infInut",
               "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
  // Read after GerarPedido, because the ID does not exist before the request is generated.
  ID = m.ID;
}

void TNFeInutilizacao::GravarRequisicao() {
  TNFeWebService::GravarRequisicao();
  // This copy comes on top of the base class's own step, which must stay for the general files.
  GravarNaPasta(PastaInutilizacao(), true, false);
}

void TNFeInutilizacao::GravarRetorno() {
  TNFeWebService::GravarRetorno();
  GravarNaPasta(PastaInutilizacao(), false, false);
}

bool TNFeInutilizacao::TratarResposta() {
  ExtrairResposta({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
  TRetInutNFe r;
  LerRetorno(r);
  CopiarRetorno(r);
  dhRecbto = r.dhRecbto;
  nProt = r.nProt;
  // 563 also builds the envelope, yet the method returns true for 102 alone. XML declarations are
  // removed from both parts because one may stand only at the very start of a document.
  if (cStat == 102 || cStat == 563) {
    // The signed request and the authority's answer, both as they stand.
    XMLProcInut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"" + VersaoDados +
                  "\" xmlns=\"" + NAME_SPACE + "\">" + dfe::RemoverDeclaracaoXML(DadosMsg) +
                  dfe::RemoverDeclaracaoXML(RetornoServico) + "</ProcInutNFe>";
    const std::string pasta = PastaInutilizacao();
    // Set even when nothing is written, so after a 563 it names the envelope kept from before.
    ArquivoProcInut = rtl::IncludeTrailingPathDelimiter(pasta) + PrefixoArquivo() + "-procInutNFe.xml";
    // A repeated request (563) never replaces the envelope of the accepted one.
    const bool guardado = cStat == 563 && rtl::FileExists(ArquivoProcInut);
    // With 563 and no file on disk, the envelope is still saved, so a lost one is replaced.
    if (ConfiguracoesNFe().Arquivos().Salvar && !guardado)
      Componente().SalvarArquivo(PrefixoArquivo() + "-procInutNFe.xml", XMLProcInut, pasta);
  }
  return cStat == 102;
}

std::string TNFeInutilizacao::MensagemDeRetorno() {
  return dfe::ResumoDoRetorno(*this) + dfe::LinhaResumo("UF", foundation::CodigoIBGEParaUF(cUF)) +
         dfe::LinhaResumo("Recebimento", DataHoraTexto(dhRecbto));
}

}  // namespace nfe
