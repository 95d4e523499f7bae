/*
 * Queries the situation of one manifest by its key and merges the answer into the loaded manifest
 * with that key, if there is one. SetChaveConsulta must come first, since the state code, the
 * request and the file names are taken from the key. DefinirURL settles cUF and tpAmb, which
 * MontarUF and DefinirDadosMsg then send. TratarResposta decides between authorisation and
 * cancellation data and leaves it in NumeroProtocolo and dhRecbto, from which AtualizarManifesto
 * updates the manifest before composing and saving its XML.
 */
#include "mdfe/mdfe_consulta.h"

#include "dfe/consulta_dfe.h"
#include "dfe/dfe_ssl_util.h"
#include "dfe/envio_pendente.h"
#include "dfe/protocolos_lote.h"
#include "foundation/codigos_ibge.h"
#include "mdfe/manifestos.h"
#include "mdfe/mdfe_ret_recepcao.h"
#include "mdfe/vst_mdfe_exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

const dfe::TNomesDocumentoComEventos kNomesMDFeDFe{"MDFeDFe", "procMDFe", "mdfeProc", "procEventoMDFe",
                                                   "retConsSitMDFe", false};

}  // namespace

TMDFeConsulta::TMDFeConsulta(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebService(AOwner), FManifestos(Manifestos) {
  Clear();
}

TMDFeConsulta::~TMDFeConsulta() = default;

void TMDFeConsulta::Clear() {
  TMDFeWebService::Clear();
  Identificar(stmConsulta, lmConsultaProtocolo, "ped-sit", "sit");
  NumeroProtocolo.clear();
  dhRecbto = 0;
  XMLMDFeDFe.clear();
  FProt = std::make_unique<TProcMDFe>();
  FEventos = std::make_unique<TRetEventoMDFeCollection>();
}

// A value equal to the current key returns before the check, so an empty value passes while no key
// is set. When the check raises, the assignment does not happen and the earlier key stays.
void TMDFeConsulta::SetChaveConsulta(const std::string& Valor) {
  if (Valor == FChave) return;
  FChave = dfe::DigitosDaChave<EVstMDFeException>(Valor);
}

void TMDFeConsulta::DefinirURL() {
  // The key begins with the two-digit state code: a key starting with 35 gives cUF 35, and an
  // empty key gives 0.
  cUF = rtl::StrToIntDef(FChave.substr(0, 2), 0);
  tpAmb = FManifestos.Count() > 0 ? FManifestos[0].MDFe().Ide.tpAmb
                                  : ConfiguracoesMDFe().WebServices().Ambiente;
  LayoutServico = lmConsultaProtocolo;
  DefinirURLDaUF(cUF, tpAmb, VersaoMDFeToDbl(ConfiguracoesMDFe().Geral().VersaoDF));
}

std::string TMDFeConsulta::MontarUF() { return "<cUF>" + rtl::IntToStr(cUF) + "</cUF>"; }

void TMDFeConsulta::DefinirServicoEAction() {
  DefinirServicoWsdl("MDFeConsulta", "/mdfeConsultaMDF");
}

void TMDFeConsulta::DefinirDadosMsg() {
  TConsSitMDFe m;
  m.tpAmb = tpAmb;
  m.chMDFe = FChave;
  DadosMsg = GerarPedido(m);
}

bool TMDFeConsulta::TratarResposta() {
  ExtrairResposta("mdfeConsultaMDFResult");
  TRetConsSitMDFe r;
  r.Leitor().Arquivo = RetornoServico;
  r.LerXML();
  CopiarRetorno(r);

  TProcMDFe& p = *FProt;
  p.PathMDFe = r.protMDFe.PathMDFe;
  p.PathRetConsReciMDFe = r.protMDFe.PathRetConsReciMDFe;
  p.PathRetConsSitMDFe = r.protMDFe.PathRetConsSitMDFe;
  CopiarProtocoloMDFe(p, r.protMDFe);

  // Set by a cancellation event, whose protocol, time and reason then take the place of the
  // authorisation's. With several such events the last one read wins.
  bool cancelado = false;
  if (r.procEventoMDFe.Count() > 0) {
    FEventos->Clear();
    for (const auto& e : r.procEventoMDFe) {
      TRetEventoMDFe& copia = FEventos->Add().RetEventoMDFe;
      // The event is parsed again from its own XML, so the copy in FEventos outlives the local
      // answer object.
      copia.Leitor().Arquivo = e.RetEventoMDFe.XML;
      copia.XML = e.RetEventoMDFe.XML;
      copia.LerXML();
      for (const auto& reg : copia.retEvento) {
        if (reg.RetInfEvento.tpEvento != foundation::teCancelamento) continue;
        cancelado = true;
        NumeroProtocolo = reg.RetInfEvento.nProt;
        dhRecbto = reg.RetInfEvento.dhRegEvento;
        Msg = reg.RetInfEvento.xMotivo;
      }
    }
  }
  if (!cancelado && !r.protMDFe.nProt.empty()) {
    NumeroProtocolo = r.protMDFe.nProt;
    dhRecbto = r.protMDFe.dhRecbto;
    Msg = r.protMDFe.xMotivo;
  }
  const bool resultado = TVstMDFe::StatusProcessado(cStat) || TVstMDFe::StatusCancelado(cStat);
  // This comes last because AtualizarManifesto reads the NumeroProtocolo and dhRecbto chosen
  // above.
  if (Manifesto* m = dfe::DocumentoDaChave(FManifestos, FChave)) AtualizarManifesto(*m, r, resultado);
  return resultado;
}

void TMDFeConsulta::AtualizarManifesto(Manifesto& M, const TRetConsSitMDFe& r, bool Resultado) {
  TConfiguracoesMDFe& c = ConfiguracoesMDFe();
  // False for a cancelled manifest or an answer without a protocol: then cStat is the one field
  // updated, and the XML and files are left alone.
  const bool atualizar = !r.XMLprotMDFe.empty() && !TVstMDFe::StatusCancelado(cStat);
  // The digest is compared before the manifest is touched, so an EVstMDFeException raised here
  // leaves its protocol data as it was.
  dfe::ConferirDigest<EVstMDFeException>(c.Geral().ValidarDigest, r.protMDFe.digVal,
                                         M.MDFe().signature.DigestValue, M.NumID(),
                                         dfe::TConferenciaDigest::Consulta);
  TProcMDFe& proc = M.MDFe().procMDFe;
  proc.cStat = cStat;
  if (!atualizar) return;
  proc.tpAmb = r.protMDFe.tpAmb;
  proc.verAplic = r.protMDFe.verAplic;
  proc.chMDFe = r.protMDFe.chMDFe;
  proc.dhRecbto = dhRecbto;
  proc.nProt = NumeroProtocolo;
  proc.digVal = r.protMDFe.digVal;
  proc.cStat = cStat;
  proc.xMotivo = xMotivo;

  TProcMDFe envelope;
  // The document is about to be nested inside an envelope, and XML allows a declaration only at
  // the very start of a text.
  envelope.XML_MDFe = dfe::RemoverDeclaracaoXML(M.XMLOriginal());
  envelope.XML_Prot = r.XMLprotMDFe;
  envelope.Versao = VersaoDados;
  envelope.GerarXML();
  M.SetXMLOriginal(envelope.Gerador().ArquivoFormatoXML);

  // Built after SetXMLOriginal so that it takes in the manifest already joined with its protocol.
  XMLMDFeDFe = dfe::DocumentoComEventos(kNomesMDFeDFe, versao, M.XMLOriginal(), RetornoServico);

  const TArquivosConfMDFe& a = c.Arquivos();
  if (!Resultado || !a.Salvar || (a.SalvarApenasMDFeProcessados && !M.Processado())) return;
  // The folder date is the manifest's emission or the present moment, as EmissaoPathMDFe says.
  const rtl::TDateTime data = a.EmissaoPathMDFe ? M.MDFe().Ide.dhEmi : rtl::Now();
  const std::string pasta =
      rtl::IncludeTrailingPathDelimiter(c.Arquivos().GetPathMDFe(data, M.MDFe().emit.CNPJCPF));
  if (!XMLMDFeDFe.empty()) Componente().SalvarArquivo(pasta + FChave + "-MDFeDFe.xml", XMLMDFeDFe);
  // Into the document folder only, and once: the file the manifest was read
  // from may be one the user chose, holding other documents besides this one.
  if (!dfe::ArquivoProcessado(M.CalcularNomeArquivoCompleto())) M.GravarXML();
}

std::string TMDFeConsulta::MensagemDeRetorno() {
  // The time is written also when it is zero.
  return dfe::ResumoDaConsulta(*this, FChave, foundation::CodigoUFParaUF(cUF),
                               rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", dhRecbto), NumeroProtocolo,
                               FProt->digVal);
}

}  // namespace mdfe
