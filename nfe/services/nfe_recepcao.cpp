/*
 * Sends a lot of signed invoices, plain or compressed, and reads the answer in one of two ways. An
 * asynchronous answer gives only a receipt number to be queried later; a synchronous one carries a
 * protocol that is merged into its invoice. RespostaSincrona makes that choice for both the answer
 * and the summary, while nRec and SufixoResposta settle the file names.
 */
#include "nfe/services/nfe_recepcao.h"

#include "dfe/doc_zip.h"
#include "dfe/lote_dfe.h"
#include "foundation/codes/fis_conversao.h"
#include "nfe/services/nfe_status_servico.h"
#include "nfe/services/notas_fiscais.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace nfe {

namespace {

// Bytes of the message as sent, so a compressed lot is measured after compression and Base64.
constexpr size_t kTamanhoMaximoLote = 512000;

// The ampersand has to be replaced first; done last, it would turn the "&lt;" made from "<" into
// "&amp;lt;".
std::string EscaparTexto(const std::string& s) {
  return rtl::StringReplace(rtl::StringReplace(rtl::StringReplace(s, "&", "&amp;"), "<", "&lt;"), ">",
                            "&gt;");
}

}  // namespace

TNFeRecepcao::TNFeRecepcao(TVstNFe& AOwner, TNotasFiscais& Notas)
    : TRecepcaoLoteDFe(AOwner, Notas, lyNfeAutorizacao, lyNfeRecepcao) {
  Clear();
}

TNFeRecepcao::~TNFeRecepcao() = default;

// idLote, EnvioSincrono and Compactado are the caller's settings and stay as they are.
void TNFeRecepcao::Clear() {
  TRecepcaoLoteDFe::Clear();
  StatusComponente = stnRecepcao;
  LayoutServico = lyNfeRecepcao;
  nRec.clear();
  FRetEnviNFe = std::make_unique<TretEnvNFe>();
  FRetConsSitNFe = std::make_unique<TRetConsSitNFe>();
}

void TNFeRecepcao::DefinirServicoEAction() {
  DefinirServicoEActionDoLote("NfeRecepcao2", "NfeAutorizacao", "NFeAutorizacao4", "/nfeAutorizacaoLote");
  if (Compactado) {
    // The suffix extends the action set by the call above, so the order matters.
    SoapAction += FVersaoLote < ve400 ? "LoteZip" : "ZIP";
    ElementoCorpo = "nfeDadosMsgZip";
  } else {
    // Needed because an earlier compressed send may have left the Zip element in place.
    ElementoCorpo = "nfeDadosMsg";
  }
}

void TNFeRecepcao::DefinirDadosMsg() {
  std::string indSinc;
  // One condition is enough. An NF-e lot at 3.00 under lyNfeRecepcao goes without indSinc; the
  // same lot at 3.10 carries it.
  if (LayoutServico == lyNfeAutorizacao || ConfiguracoesNFe().Geral().ModeloDF() == moNFCe ||
      FVersaoLote > ve300)
    indSinc = std::string("<indSinc>") + (EnvioSincrono ? "1" : "0") + "</indSinc>";

  DadosMsg = dfe::MensagemDoLote("enviNFe", NAME_SPACE, VersaoDados, EscaparTexto(idLote),
                                 indSinc + dfe::DocumentosDoLote(FNotas, "NFe"));
  if (Compactado) DadosMsg = rtl::EncodeBase64(dfe::CompactarGzip(DadosMsg));
  const std::string excesso = dfe::ExcessoDoLote(DadosMsg.size(), kTamanhoMaximoLote);
  if (!excesso.empty()) LancarErro(excesso);
  // PrefixoArquivo prefers a receipt number when there is one, so an old one would name this lot's
  // files in synchronous mode.
  nRec.clear();
}

// The request for a synchronous send is not enough: an NF-e lot below 3.10 is still read as
// asynchronous. Other models follow EnvioSincrono at any version.
bool TNFeRecepcao::RespostaSincrona() const {
  if (!EnvioSincrono) return false;
  return !(ConfiguracoesNFe().Geral().ModeloDF() == moNFe && FVersaoLote < ve310);
}

bool TNFeRecepcao::TratarResposta() {
  ExtrairResposta({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                   "nfeResultMsg", "nfeRecepcaoLote2Result"});
  if (!RespostaSincrona()) {
    TretEnvNFe& r = *FRetEnviNFe;
    LerRetorno(r);
    nRec = rtl::Trim(CopiarRecebimento(r));
    return cStat == 103;
  }

  // The root element is renamed in a copy so that the retConsSitNFe reader can parse either form.
  // RetornoServico keeps the answer as received.
  std::string texto = RetornoServico;
  if (rtl::ContainsText(texto, "retEnviNFe"))
    texto = rtl::StringReplace(texto, "retEnviNFe", "retConsSitNFe", rtl::rfReplaceAll | rtl::rfIgnoreCase);
  else if (rtl::ContainsText(texto, "retConsReciNFe"))
    texto = rtl::StringReplace(texto, "retConsReciNFe", "retConsSitNFe", rtl::rfReplaceAll | rtl::rfIgnoreCase);
  TRetConsSitNFe& r = *FRetConsSitNFe;
  r.Leitor().Arquivo = texto;
  r.LerXml();
  versao = r.versao;
  tpAmb = r.tpAmb;
  verAplic = r.verAplic;
  nRec = rtl::Trim(r.nRec);
  cUF = r.cUF;
  const TProcNFe& prot = r.protNFe;
  // The invoice's own status hides the lot's when present: lot 104 with protocol 100 leaves cStat
  // at 100.
  cStat = prot.cStat > 0 ? prot.cStat : r.cStat;
  xMotivo = !prot.xMotivo.empty() ? prot.xMotivo : r.xMotivo;
  Mensagem = xMotivo;
  dhRecbto = prot.dhRecbto;
  // The lot's status is taken from r, because cStat may already hold the protocol's.
  if (r.cStat != 104 || !TVstNFe::StatusProcessado(prot.cStat)) return false;

  TProtocoloRecebido p = ProtocoloRecebido(prot, r.XMLprotNFe);
  // Environment and application version come from the lot's answer, not from the protocol.
  p.tpAmb = r.tpAmb;
  p.verAplic = r.verAplic;
  // Success is an invoice of this lot authorised, not an answer about another key.
  if (!MesclarProtocolo(Componente(), FNotas, p, VersaoDados)) {
    Mensagem = "O protocolo recebido (chave " + prot.chNFe + ") não é de nenhuma NF-e do lote";
    return false;
  }
  return true;
}

// Besides returning the name, this sets SufixoResposta for synchronous sends, so it must be called
// before the answer's file name is put together.
std::string TNFeRecepcao::PrefixoArquivo() {
  if (!EnvioSincrono) return rtl::Trim(idLote);
  if (!nRec.empty()) {
    SufixoResposta = "pro-rec";
    return nRec;
  }
  SufixoResposta = "pro-lot";
  return rtl::Trim(idLote);
}

std::string TNFeRecepcao::MensagemDeRetorno() {
  const std::string UF = foundation::CodigoIBGEParaUF(cUF);
  if (!RespostaSincrona()) return dfe::ResumoDoLoteRecebido(*this, UF, nRec);
  return dfe::ResumoDoRetorno(*this) + dfe::LinhaResumo("UF", UF) +
         dfe::LinhaResumo("dhRecbto", DataHoraTexto(dhRecbto)) +
         dfe::LinhaResumo("chNFe", FRetConsSitNFe->protNFe.chNFe);
}

}  // namespace nfe
