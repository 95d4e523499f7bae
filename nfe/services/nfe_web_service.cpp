/*
 * Gives the NF-e clients their common preparation, address lookup and clean-up, and merges
 * authority protocols into invoices. PrepararServico saves the connection settings that a client
 * may change, and EncerrarServico puts them back and sets the component idle. The lot clients take
 * version, model and state from the first invoice through LoteDasNotas, and that choice drives the
 * address, the layout and the service names. MesclarProtocolo works on the answer side: it finds
 * the invoice, fills its procNFe and, for a processed status, builds and saves the envelope.
 */
#include "nfe/services/nfe_web_service.h"

#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "dfe/protocolos_lote.h"
#include "dfe/resposta_soap.h"
#include "foundation/codes/fis_conversao.h"
#include "nfe/model/proc_nfe.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe_exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

TNFeWebService::TNFeWebService(TVstNFe& AOwner) : TWebServiceDocumento(AOwner, lyNfeStatusServico) {}

void TNFeWebService::PrepararServico() {
  dfe::TDFeWebService::PrepararServico();
  // The TLS type and header are saved before the header is cleared, since RestaurarPreparacao can
  // only give back what was stored here.
  FSSLTypeSalvo = Componente().SSL().SSLType;
  FCabecalhoSalvo = ElementoCabecalho;
  if (ConfiguracoesNFe().Geral().VersaoDF > ve310) ElementoCabecalho.clear();
  Componente().AlterarStatus(StatusComponente);
}

void TNFeWebService::DefinirURL() {
  VersaoDados.clear();
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  double versao = 0;
  // versao enters as 0 and is filled by the lookup, while BuscarURL enters with the version it
  // wants. Both write it with two decimals, so 4 keeps its two zeros in VersaoDados.
  Componente().ServicoDoLayout(LayoutServico, versao, URL, Servico, SoapAction);
  VersaoDados = rtl::FormatFloat("0.00", versao);
}

void TNFeWebService::BuscarURL(const std::string& Modelo, const std::string& Secao,
                               foundation::TfisTipoAmbiente Ambiente, TfisVersaoDF Versao) {
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  VersaoDados.clear();
  double versao = VersaoDFToDbl(Versao);
  Componente().BuscarServico(Modelo, Secao, Ambiente, LayoutNFeToServico(LayoutServico), versao, URL, Servico,
                     SoapAction);
  VersaoDados = rtl::FormatFloat("0.00", versao);
}

void TNFeWebService::DefinirURLDoLote(TfisModeloDF Modelo, int cUF, TfisVersaoDF Versao) {
  TConfiguracoesNFe& c = ConfiguracoesNFe();
  BuscarURL(ModeloDFToPrefixo(Modelo), SecaoDoServico(c.Geral().FormaEmissao, foundation::CodigoIBGEParaUF(cUF)),
            c.WebServices().Ambiente, Versao);
}

void TNFeWebService::RestaurarPreparacao() {
  // Needs an earlier PrepararServico: without one, the members' initial values, LT_all and an
  // empty header, would overwrite the component's settings.
  Componente().SSL().SSLType = FSSLTypeSalvo;
  ElementoCabecalho = FCabecalhoSalvo;
}

void TNFeWebService::EncerrarServico() {
  RestaurarPreparacao();
  Componente().AlterarStatus(stnOcioso);
}

void TNFeWebService::ExtrairResposta(std::initializer_list<std::string_view> Elementos) {
  RetornoServico = dfe::ConteudoDoElemento(Resposta, Elementos);
  ExigirResposta();
}

// ---------------------------------------------------------------------------

TNFeWebServiceLote::TNFeWebServiceLote(TVstNFe& AOwner, TNotasFiscais& Notas,
                                       TLayoutNFe LayoutAutorizacao, TLayoutNFe LayoutAnterior)
    : TNFeWebService(AOwner),
      FNotas(Notas),
      FLayoutAutorizacao(LayoutAutorizacao),
      FLayoutAnterior(LayoutAnterior) {}

void TNFeWebServiceLote::PrepararServico() {
  // Set before the base preparation because DefinirURL and DefinirServicoEActionDoLote choose by
  // this version.
  FVersaoLote = LoteDasNotas(Componente(), FNotas).Versao;
  TNFeWebService::PrepararServico();
  // The base decided on the header by the configured version, but the lot's may differ. With 4.00
  // configured and a 3.10 invoice, the base cleared the header and this line brings the saved one
  // back.
  ElementoCabecalho = FVersaoLote < ve400 ? CabecalhoSalvo() : std::string();
}

void TNFeWebServiceLote::DefinirURL() {
  const TLoteNFe lote = LoteDasNotas(Componente(), FNotas);
  cUF = lote.cUF;
  tpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  // This choice is also what DefinirServicoEActionDoLote compares later, so it must be made before
  // the service names are set.
  LayoutServico = Componente().UsaAutorizacao(FVersaoLote, lote.Modelo, lote.cUF) ? FLayoutAutorizacao
                                                                                   : FLayoutAnterior;
  DefinirURLDoLote(lote.Modelo, lote.cUF, FVersaoLote);
}

void TNFeWebServiceLote::DefinirServicoEActionDoLote(const char* Anterior, const char* Autorizacao,
                                                     const char* Autorizacao4, const char* Acao4) {
  const std::string prefixo = PrefixoWsdl();
  if (LayoutServico == FLayoutAnterior) {
    Servico = prefixo + Anterior;
    SoapAction = Servico;
  } else if (FVersaoLote < ve400) {
    Servico = prefixo + Autorizacao;
    SoapAction = Servico;
  } else {
    // The namespace is completed first because a missing action is built from it.
    if (Servico.empty()) Servico = prefixo + Autorizacao4;
    if (SoapAction.empty()) SoapAction = Servico + Acao4;
  }
}

std::string SecaoDoServico(foundation::TfisTipoEmissao FormaEmissao, const std::string& UF) {
  if (FormaEmissao == foundation::teSVCAN) return "SVC-AN";
  if (FormaEmissao == foundation::teSVCRS) return "SVC-RS";
  return UF;
}

TLoteNFe LoteDasNotas(TVstNFe& Componente, TNotasFiscais& Notas) {
  TConfiguracoesNFe& c = Componente.Configuracoes();
  TLoteNFe l;
  if (Notas.Empty()) {
    l.Versao = c.Geral().VersaoDF;
    l.Modelo = c.Geral().ModeloDF();
    l.cUF = c.WebServices().UFCodigo();
    return l;
  }
  // Only the first invoice is looked at; the others are not compared with it, so the lot has to be
  // uniform. A model other than 65 counts as NF-e.
  const TNFe& n = Notas[0].NFe();
  bool ok = false;
  l.Versao = DblToVersaoDF(ok, n.infNFe.Versao());
  l.Modelo = n.Ide.modelo == 65 ? moNFCe : moNFe;
  l.cUF = n.Ide.cUF;
  if (n.Ide.tpAmb != c.WebServices().Ambiente) throw EVstNFeException(dfe::kAmbienteDiferente);
  return l;
}

bool MesclarProtocolo(TVstNFe& Componente, TNotasFiscais& Notas, const TProtocoloRecebido& p,
                      const std::string& VersaoDados) {
  NotaFiscal* achada = dfe::DocumentoDaChave(Notas, p.chNFe);
  if (!achada) return false;
  NotaFiscal& Nota = *achada;
  TConfiguracoesNFe& c = Componente.Configuracoes();
  // Runs before procNFe is touched, so an exception raised here leaves the invoice's earlier
  // protocol as it was.
  dfe::ConferirDigest<EVstNFeException>(c.Geral().ValidarDigest, p.digVal, Nota.NFe().signature.DigestValue,
                                        Nota.NumID(), dfe::TConferenciaDigest::Lote);
  TProcNFe& proc = Nota.NFe().procNFe;
  proc.tpAmb = p.tpAmb;
  proc.verAplic = p.verAplic;
  proc.chNFe = p.chNFe;
  proc.dhRecbto = p.dhRecbto;
  proc.nProt = p.nProt;
  proc.digVal = p.digVal;
  proc.cStat = p.cStat;
  proc.xMotivo = p.xMotivo;
  // True means that the invoice was found, not that it was accepted: a rejected one keeps its
  // cStat and xMotivo for the caller but gets no envelope.
  if (!TVstNFe::StatusProcessado(p.cStat)) return true;

  // The authority's protNFe goes in as received, never re-encoded.
  TProcNFe envelope;
  // The declaration has to go because XML allows it only at the start of a document, and here the
  // invoice is nested in the envelope.
  envelope.XML_NFe = dfe::RemoverDeclaracaoXML(Nota.XMLAssinado());
  envelope.XML_prot = p.XMLprotNFe;
  envelope.Versao = VersaoDados;
  foundation::TGeradorOpcoes& o = envelope.Gerador().Opcoes;
  o.FormatoAlerta = c.Geral().FormatoAlerta();
  o.RetirarAcentos = c.Geral().RetirarAcentos;
  o.RetirarEspacos = c.Geral().RetirarEspacos;
  o.IdentarXML = c.Geral().IdentarXML;
  envelope.GerarXML();
  Nota.SetXMLOriginal(envelope.Gerador().ArquivoFormatoXML);

  const TArquivosConfNFe& a = c.Arquivos();
  // Processada reads the cStat copied into procNFe above, so the merge must come before this test.
  if (a.Salvar && !(a.SalvarApenasNFeProcessadas && !Nota.Processada()))
    dfe::GravarDocumentoProcessado(Componente, Nota);
  return true;
}

}  // namespace nfe
