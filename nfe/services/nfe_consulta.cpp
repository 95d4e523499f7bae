/*
 * Queries the authority for the situation of one invoice key and carries the answer over to the
 * loaded invoice. DefinirChave has to come first, because address, state and message all draw on
 * the key. DefinirURL also fixes tpAmb and cUF, which DefinirDadosMsg and MontarUF reuse.
 * TratarResposta works out protocol, date and message, letting a cancellation outrank the
 * authorisation, and then hands a matching loaded invoice to AtualizarNota, which updates its
 * protocol and XML and may save files.
 */
#include "nfe/services/nfe_consulta.h"

#include "dfe/consulta_dfe.h"
#include "dfe/dfe_ssl_util.h"
#include "dfe/envio_pendente.h"
#include "dfe/protocolos_lote.h"
#include "foundation/chave_acesso.h"
#include "foundation/codes/fis_conversao.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/nfe_status_servico.h"
#include "nfe/services/vst_nfe_exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

namespace {

const dfe::TNomesDocumentoComEventos kNomesNFeDFe{"NFeDFe", "procNFe", "nfeProc", "procEventoNFe",
                                                  "retConsSitNFe", true};

}  // namespace

TNFeConsulta::TNFeConsulta(TVstNFe& AOwner, TNotasFiscais& Notas) : TNFeWebService(AOwner), FNotas(Notas) {
  Clear();
}

TNFeConsulta::~TNFeConsulta() = default;

// FchNFe is kept, so the key set through DefinirChave survives a reset.
void TNFeConsulta::Clear() {
  TNFeWebService::Clear();
  Identificar(stnConsulta, lyNfeConsultaProtocolo, "ped-sit", "sit");
  nProt.clear();
  dhRecbto = 0;
  XMLNFeDFe.clear();
  FprotNFe = std::make_unique<TProcNFe>();
  FretCancNFe = TRetCancNFe{};
  FRetConsSitNFe = std::make_unique<TRetConsSitNFe>();
}

void TNFeConsulta::DefinirChave(const std::string& Chave) {
  if (Chave == FchNFe) return;
  FchNFe = dfe::DigitosDaChave<EVstNFeException>(Chave);
}

void TNFeConsulta::DefinirURL() {
  VersaoDados.clear();
  URL.clear();
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  cUF = foundation::ExtrairUFChave(FchNFe);
  // The first loaded invoice decides the environment, even over the configured one;
  // DefinirDadosMsg sends the same tpAmb.
  tpAmb = FNotas.Empty() ? c.WebServices().Ambiente : FNotas[0].NFe().Ide.tpAmb;
  bool ok = false;
  const TfisModeloDF modelo = StrToModeloDF(ok, foundation::ExtrairModeloChave(FchNFe));
  BuscarURL(ModeloDFToPrefixo(modelo),
            SecaoDoServico(c.Geral().FormaEmissao, foundation::CodigoIBGEParaUF(cUF)), tpAmb,
            c.Geral().VersaoDF);
}

void TNFeConsulta::DefinirServicoEAction() {
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  const std::string prefixo = PrefixoWsdl();
  // Below 4.00 the names are set anew each time. Only state 29 with model NF-e, layout 3.10 and
  // normal emission uses NfeConsulta; change any one of these and NfeConsulta2 is used.
  if (c.Geral().VersaoDF < ve400) {
    const bool bahia = c.WebServices().UFCodigo() == 29 && c.Geral().ModeloDF() == moNFe &&
                       c.Geral().VersaoDF == ve310 && c.Geral().FormaEmissao == foundation::teNormal;
    Servico = prefixo + (bahia ? "NfeConsulta" : "NfeConsulta2");
    SoapAction = Servico;
    return;
  }
  // From 4.00 on, names already filled in are kept and the defaults cover only the empty ones.
  if (Servico.empty()) Servico = prefixo + "NFeConsultaProtocolo4";
  if (SoapAction.empty()) SoapAction = Servico + "/nfeConsultaNF";
}

std::string TNFeConsulta::MontarUF() { return "<cUF>" + rtl::IntToStr(cUF) + "</cUF>"; }

void TNFeConsulta::DefinirDadosMsg() {
  TConsSitNFe m;
  m.tpAmb = tpAmb;
  m.chNFe = FchNFe;
  DadosMsg = GerarPedido(m);
}

bool TNFeConsulta::TratarResposta() {
  ExtrairResposta({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
  TRetConsSitNFe& r = *FRetConsSitNFe;
  LerRetorno(r);
  CopiarRetorno(r);
  bool cancelada = false;
  // Cancellation is looked for in two places. An event in the loop below overwrites these values,
  // and with several cancellation events the last one in the answer stands.
  if (r.retCancNFe.cStat > 0) {
    FretCancNFe = r.retCancNFe;
    nProt = r.retCancNFe.nProt;
    dhRecbto = r.retCancNFe.dhRecbto;
    Mensagem = r.xMotivo;
    cancelada = true;
  }
  *FprotNFe = r.protNFe;
  for (const TRetEventoNFeCollectionItem& e : r.procEventoNFe)
    for (const TRetInfEventoCollectionItem& item : e.RetEventoNFe().retEvento) {
      const TRetInfEvento& ri = item.RetInfEvento;
      if (ri.tpEvento != foundation::teCancelamento) continue;
      nProt = ri.nProt;
      dhRecbto = ri.dhRegEvento;
      Mensagem = ri.xMotivo;
      cancelada = true;
    }
  // The authorisation supplies the values only when no cancellation was found; otherwise it would
  // overwrite the cancellation's protocol and date.
  if (!cancelada && !r.protNFe.nProt.empty()) {
    nProt = r.protNFe.nProt;
    dhRecbto = r.protNFe.dhRecbto;
    Mensagem = r.protNFe.xMotivo;
  }
  const bool resultado = TVstNFe::StatusProcessado(cStat) || TVstNFe::StatusCancelado(cStat);

  if (NotaFiscal* nota = dfe::DocumentoDaChave(FNotas, FchNFe)) AtualizarNota(*nota);
  return resultado;
}

void TNFeConsulta::AtualizarNota(NotaFiscal& Nota) {
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  const TRetConsSitNFe& r = *FRetConsSitNFe;
  const TProcNFe& prot = r.protNFe;
  const bool cancelada = TVstNFe::StatusCancelado(cStat);
  // A received protNFe allows the update, a cancelled status with AtualizarXMLCancelado off
  // withdraws it, and a protocol with a processed status grants it again. So a cancelled invoice
  // with the option off can still be updated, through the else branch below.
  bool atualizar = !r.XMLprotNFe.empty();
  if (atualizar && cancelada && !c.Geral().AtualizarXMLCancelado) atualizar = false;
  if (!atualizar && TVstNFe::StatusProcessado(prot.cStat)) atualizar = true;

  // Placed before the first change to the invoice, so that an exception raised here leaves it as
  // it was.
  dfe::ConferirDigest<EVstNFeException>(c.Geral().ValidarDigest, prot.digVal, Nota.NFe().signature.DigestValue,
                                        Nota.NumID(), dfe::TConferenciaDigest::Consulta);

  TProcNFe& proc = Nota.NFe().procNFe;
  proc.cStat = cStat;
  if (atualizar) {
    // Here the XML is generated again from the model; the other branch wraps the existing text
    // together with the received protocol.
    if (cancelada && c.Geral().AtualizarXMLCancelado) {
      proc.tpAmb = r.tpAmb;
      proc.verAplic = r.verAplic;
      proc.chNFe = FchNFe;
      proc.dhRecbto = dhRecbto;
      proc.nProt = nProt;
      proc.digVal = prot.digVal;
      proc.cStat = cStat;
      proc.xMotivo = r.xMotivo;
      proc.Versao = prot.Versao;
      Nota.GerarXML();
    } else {
      proc.tpAmb = prot.tpAmb;
      proc.verAplic = prot.verAplic;
      proc.chNFe = prot.chNFe;
      proc.dhRecbto = prot.dhRecbto;
      proc.nProt = prot.nProt;
      proc.digVal = prot.digVal;
      // The authorisation protocol goes into the file; a cancelled invoice is no longer confirmed.
      proc.cStat = cancelada ? cStat : prot.cStat;
      proc.xMotivo = cancelada ? r.xMotivo : prot.xMotivo;
      proc.Versao = prot.Versao;
      // The authority's protNFe goes in as received.
      TProcNFe envelope;
      // XML allows a declaration only at the very start of a document, so it must go before the
      // invoice is nested.
      envelope.XML_NFe = dfe::RemoverDeclaracaoXML(Nota.XMLOriginal());
      envelope.XML_prot = r.XMLprotNFe;
      envelope.Versao = !prot.Versao.empty() ? prot.Versao : VersaoDados;
      envelope.GerarXML();
      Nota.SetXMLOriginal(envelope.Gerador().ArquivoFormatoXML);
    }
  }

  // Built after the update above, so that it takes in the invoice's new XML.
  XMLNFeDFe = dfe::DocumentoComEventos(kNomesNFeDFe, versao, Nota.XMLOriginal(), RetornoServico);

  const bool resultado = TVstNFe::StatusProcessado(cStat) || TVstNFe::StatusCancelado(cStat);
  // Files are written only for a processed or cancelled status, with the invoice updated above and
  // Salvar on.
  if (!resultado || !atualizar || !c.Arquivos().Salvar) return;
  TArquivosConfNFe& a = c.Arquivos();
  const std::string pasta = a.MontarPastaNFe(a.EmissaoPathNFe ? Nota.NFe().Ide.dEmi : rtl::Now(),
                                             Nota.NFe().Emit.CNPJCPF, Nota.NFe().Ide.modelo);
  if (!XMLNFeDFe.empty()) Componente().SalvarArquivo(FchNFe + "-NFeDFe.xml", XMLNFeDFe, pasta);
  // Into the document folder only, and once: the file the invoice was read
  // from may be one the user chose, holding other documents besides this one.
  if (!dfe::ArquivoProcessado(Nota.CalcularNomeArquivoCompleto())) Nota.GravarXML();
}

std::string TNFeConsulta::MensagemDeRetorno() {
  return dfe::ResumoDaConsulta(*this, FchNFe, foundation::CodigoIBGEParaUF(cUF), DataHoraTexto(dhRecbto), nProt,
                               FprotNFe->digVal);
}

}  // namespace nfe
