/*
 * Receives a company's documents from the distribution service, names those it recognises and
 * saves them when saving is on; a second class posts a request the caller has already written.
 * TratarResposta walks the returned items, derives a file name and folder from the schema of each,
 * and collects the names in ListaArqs. TMDFeEnvioWebService skips parsing altogether and hands
 * back the body of the answer.
 */
#include "mdfe/mdfe_distribuicao.h"

#include "dfe/envio_evento_dfe.h"
#include "dfe/resposta_soap.h"
#include "foundation/chave_acesso.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

TDistribuicaoDFe::TDistribuicaoDFe(TVstMDFe& AOwner) : TDistribuicaoDFeBase(AOwner) { Clear(); }

TDistribuicaoDFe::~TDistribuicaoDFe() = default;

void TDistribuicaoDFe::Clear() {
  TDistribuicaoDFeBase::Clear();
  StatusComponente = stmDistDFeInt;
  LayoutServico = lmDistDFeInt;
  NomeArquivo.clear();
  ListaArqs.Clear();
}

void TDistribuicaoDFe::DefinirURL() {
  LayoutServico = lmDistDFeInt;
  TMDFeWebService::DefinirURL();
}

void TDistribuicaoDFe::DefinirServicoEAction() {
  DefinirServicoWsdl("MDFeDistribuicaoDFe", "/mdfeDistDFeInteresse");
}

void TDistribuicaoDFe::DefinirDadosMsg() {
  TDistDFeInt m;
  m.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
  m.CNPJCPF = CNPJCPF;
  m.ultNSU = ultNSU;
  m.NSU = NSU;
  DadosMsg = GerarPedido(m);
}

bool TDistribuicaoDFe::TratarResposta() {
  ExtrairResposta("mdfeDistDFeInteresseResult");
  FRetDistDFeInt = std::make_unique<TRetDistDFeInt>();
  TRetDistDFeInt& r = *FRetDistDFeInt;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  auto& a = ConfiguracoesMDFe().Arquivos();
  for (const TdocZipCollectionItem& d : r.docZip) {
    // Cleared for each item, so a name left by the previous document cannot be given to one that
    // gets none. After the loop it holds the last item's name, or nothing.
    NomeArquivo.clear();
    const std::string xml = d.XML();
    if (xml.empty()) continue;
    std::string pasta;
    rtl::TDateTime data = rtl::Now();
    // With EmissaoPathMDFe the folder follows the document's own date: the manifest's emission if
    // it has one, otherwise the event's date.
    if (a.EmissaoPathMDFe) data = d.resMDFe.dhEmi != 0 ? d.resMDFe.dhEmi : d.procEvento.dhEvento;
    // A name made from the answer is taken only from a well-formed key or event Id.
    if (d.schema == schprocMDFe && foundation::ValidarChaveAcesso(d.resMDFe.chMDFe)) {
      NomeArquivo = d.resMDFe.chMDFe + "-mdfe.xml";
      if (a.Salvar) pasta = a.GetPathDownload(d.resMDFe.xNome, d.resMDFe.CNPJCPF, data);
    } else if (d.schema == schprocEventoMDFe) {
      if (dfe::IdDeEventoValido(d.procEvento.Id)) {
        NomeArquivo = rtl::KeepDigits(d.procEvento.Id) + "-procEventoMDFe.xml";
        if (a.Salvar) pasta = a.GetPathEvento(d.procEvento.tpEvento, d.procEvento.CNPJ, data);
      }
    }
    if (NomeArquivo.empty()) continue;
    // The name is listed even when saving is off, so ListaArqs tells what was recognised, not what
    // is on disk.
    ListaArqs.Add(NomeArquivo);
    if (a.Salvar) Componente().SalvarArquivo(rtl::IncludeTrailingPathDelimiter(pasta) + NomeArquivo, xml);
  }
  CopiarRetorno(r);
  return dfe::DistribuicaoRespondida(cStat);
}

// ---------------------------------------------------------------------------

TMDFeEnvioWebService::TMDFeEnvioWebService(TVstMDFe& AOwner) : TMDFeWebService(AOwner) {
  StatusComponente = stmEnvioWebService;
}

void TMDFeEnvioWebService::Clear() {
  TMDFeWebService::Clear();
  Versao.clear();
}

void TMDFeEnvioWebService::DefinirDadosMsg() {
  // The version is taken from the request text itself, because GerarVersaoDadosSoap writes Versao
  // into the SOAP header and the two should agree.
  Versao = dfe::VersaoDoPedido(XMLPedido);
  DadosMsg = XMLPedido;
}

bool TMDFeEnvioWebService::TratarResposta() {
  // No status is read here: the answer counts as handled whatever it holds, and the caller must
  // inspect RetornoServico.
  RetornoServico = dfe::ConteudoDoElemento(Resposta, {"Body"});
  return true;
}

}  // namespace mdfe
