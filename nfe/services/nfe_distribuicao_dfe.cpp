/*
 * Asks the national environment for a company's documents and goes through the reply one document
 * at a time. Each is given a file name built from its key or event Id, then a folder chosen by its
 * schema and date, and is saved if the configuration allows. Documents without a usable name are
 * gathered into the final message instead of stopping the loop.
 */
#include "nfe/services/nfe_distribuicao_dfe.h"

#include <regex>

#include "dfe/envio_evento_dfe.h"
#include "foundation/codes/event_codes.h"
#include "nfe/services/nfe_status_servico.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

namespace {

// Checks the form only: exactly 44 digits. The check digit is not verified.
bool Chave(const std::string& s) {
  static const std::regex k("^\\d{44}$");
  return std::regex_match(s, k);
}

bool DocumentoDeEvento(TSchemaNFe s) { return s == schresEvento || s == schprocEventoNFe; }

}  // namespace

TDistribuicaoDFe::TDistribuicaoDFe(TVstNFe& AOwner) : TDistribuicaoDFeBase(AOwner) { Clear(); }

TDistribuicaoDFe::~TDistribuicaoDFe() = default;

// The file list is emptied here and only added to in TratarResposta, so without a Clear the names
// of several answers would pile up.
void TDistribuicaoDFe::Clear() {
  TDistribuicaoDFeBase::Clear();
  StatusComponente = stnDistDFeInt;
  LayoutServico = lyNFeDistribuicaoDFe;
  ElementoCorpo = "nfeDistDFeInteresse";
  ElementoCabecalho.clear();
  ListaArquivos.Clear();
  UltimoArquivo.clear();
}

void TDistribuicaoDFe::DefinirURL() {
  VersaoDados.clear();
  URL.clear();
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  // The section is fixed to "AN", so the configured state has no part in the choice of address.
  BuscarURL(Componente().NomeModelo(), "AN", c.WebServices().Ambiente, c.Geral().VersaoDF);
}

void TDistribuicaoDFe::DefinirServicoEAction() {
  DefinirServicoWsdl("NFeDistribuicaoDFe", "/nfeDistDFeInteresse");
}

void TDistribuicaoDFe::DefinirDadosMsg() {
  TDistDFeInt m;
  m.tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  m.cUFAutor = cUFAutor;
  m.CNPJCPF = CNPJCPF;
  m.ultNSU = rtl::Trim(ultNSU);
  m.NSU = rtl::Trim(NSU);
  m.chNFe = rtl::Trim(chNFe);
  DadosMsg = GerarPedido(m);
}

// An empty result means "do not save". Names rest on text from the answer, so a key must pass
// Chave and an Id must pass IdDeEventoValido before becoming part of a path.
std::string TDistribuicaoDFe::NomeDoDocumento(const TdocZipCollectionItem& d) const {
  switch (d.schema) {
    case schresNFe:
    case schprocNFe:
      return Chave(d.resNFe.chNFe) ? d.resNFe.chNFe + (d.schema == schresNFe ? "-resNFe.xml" : "-nfe.xml") : "";
    case schresEvento:
      // The name joins the event type's digits, the key and a two-digit sequence: sequence 7 gives
      // "07". The type and sequence keep several events of one invoice apart.
      if (!Chave(d.resEvento.chNFe)) return "";
      return rtl::KeepDigits(foundation::TpEventoToStr(d.resEvento.tpEvento)) + d.resEvento.chNFe +
             rtl::FillLeftToWidth(rtl::IntToStr(d.resEvento.nSeqEvento % 100), 2, '0') + "-resEventoNFe.xml";
    case schprocEventoNFe:
      return dfe::IdDeEventoValido(d.procEvento.Id) ? rtl::KeepDigits(d.procEvento.Id) + "-procEventoNFe.xml" : "";
    default:
      return "";
  }
}

std::string TDistribuicaoDFe::PastaDistribuicao(const TdocZipCollectionItem& d) {
  TArquivosConfNFe& a = ConfiguracoesNFe().Arquivos();
  rtl::TDateTime data = rtl::Now();
  // Without EmissaoPathNFe the folder follows today's date. With it, the first non-zero date wins:
  // the invoice's issue, then the event summary's, then the processed event's.
  if (a.EmissaoPathNFe) {
    data = d.resNFe.dhEmi != 0 ? d.resNFe.dhEmi : d.resEvento.dhEvento != 0 ? d.resEvento.dhEvento : d.procEvento.dhEvento;
  }
  switch (d.schema) {
    case schresNFe:
    case schprocNFe: return a.MontarPastaDownload(d.resNFe.xNome, d.resNFe.CNPJCPF, data);
    case schresEvento: return a.MontarPastaEvento(d.resEvento.tpEvento, d.resEvento.CNPJCPF, data);
    case schprocEventoNFe: return a.MontarPastaEvento(d.procEvento.tpEvento, d.procEvento.CNPJ, data);
    default: return "";
  }
}

bool TDistribuicaoDFe::TratarResposta() {
  ExtrairResposta({"nfeDistDFeInteresseResult", "nfeResultMsg"});
  TRetDistDFeInt& r = *FRetDistDFeInt;
  LerRetorno(r);
  std::string recusados;
  const TArquivosConfNFe& a = ConfiguracoesNFe().Arquivos();
  for (const TdocZipCollectionItem& d : r.docZip) {
    const std::string xml = d.XML();
    // UltimoArquivo describes the last document visited, so it is emptied when that one has no
    // content.
    if (xml.empty()) {
      UltimoArquivo.clear();
      continue;
    }
    const std::string nome = NomeDoDocumento(d);
    UltimoArquivo = nome;
    if (nome.empty()) {
      // Only the four known schemas are reported; other documents are skipped silently. Just the
      // NSU's digits, at most 15, go into the message.
      if (d.schema == schresNFe || d.schema == schprocNFe || DocumentoDeEvento(d.schema))
        recusados += "\r\nDocumento do NSU " + rtl::Utf8Copy(rtl::KeepDigits(d.NSU), 1, 15) +
                     " sem chave ou Id válido: não salvo.";
      continue;
    }
    ListaArquivos.Add(nome);
    // The name is already listed by now, so ListaArquivos also holds documents that were not
    // written. Events need both Salvar and SalvarEvento; invoices need only Salvar.
    if (!a.Salvar || (DocumentoDeEvento(d.schema) && !a.SalvarEvento)) continue;
    Componente().SalvarArquivo(nome, xml, PastaDistribuicao(d));
  }
  CopiarCampos(r);
  Mensagem = xMotivo + recusados;
  return dfe::DistribuicaoRespondida(cStat);
}

}  // namespace nfe
