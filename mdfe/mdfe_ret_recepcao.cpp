/*
 * Asks for the result of a sent lot by its receipt number and brings the protocols back into the
 * manifests. Both clients share the request and LerResposta. TMDFeRetRecepcao repeats the query
 * through ConsultarReciboDoLote and, once the lot is processed, passes the answer's protocols to
 * MesclarProtocoloMDFe. TMDFeRecibo only reads the answer and leaves the manifests alone.
 */
#include "mdfe/mdfe_ret_recepcao.h"

#include "dfe/dfe_ssl_util.h"
#include "dfe/protocolos_lote.h"
#include "dfe/recibo_lote.h"
#include "foundation/codigos_ibge.h"
#include "mdfe/manifestos.h"
#include "mdfe/proc_mdfe.h"
#include "mdfe/vst_mdfe_exception.h"
#include "rtl/text.h"

namespace mdfe {

void MesclarProtocoloMDFe(TVstMDFe& Componente, TManifestos& Manifestos,
                          const TProtMDFeCollectionItem& p, const std::string& VersaoDados) {
  Manifesto* achado = dfe::DocumentoDaChave(Manifestos, p.chMDFe);
  // A protocol whose key matches no manifest in the list is ignored.
  if (!achado) return;
  Manifesto& m = *achado;
  TConfiguracoesMDFe& c = Componente.Configuracoes();
  // Checked before the copy, so a digest mismatch that raises leaves procMDFe as it was.
  dfe::ConferirDigest<EVstMDFeException>(c.Geral().ValidarDigest, p.digVal, m.MDFe().signature.DigestValue,
                                         m.NumID(), dfe::TConferenciaDigest::Lote);
  CopiarProtocoloMDFe(m.MDFe().procMDFe, p);
  // A rejected manifest keeps its protocol fields, and so its reason, but gets no processed XML.
  if (p.cStat != 100) return;

  TProcMDFe envelope;
  // An XML declaration may stand only at the start of a document, so it must go before the
  // manifest is nested in the envelope.
  envelope.XML_MDFe = dfe::RemoverDeclaracaoXML(m.XMLAssinado());
  envelope.XML_Prot = p.XMLprotMDFe;
  envelope.Versao = VersaoDados;
  envelope.GerarXML();
  m.SetXMLOriginal(envelope.Gerador().ArquivoFormatoXML);

  const TArquivosConfMDFe& a = c.Arquivos();
  // With Salvar off nothing is written; with SalvarApenasMDFeProcessados also on, the manifest
  // must be Processado() too.
  if (a.Salvar && !(a.SalvarApenasMDFeProcessados && !m.Processado()))
    dfe::GravarDocumentoProcessado(Componente, m);
}

// ---------------------------------------------------------------------------

TMDFeWebServiceRecibo::TMDFeWebServiceRecibo(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TReciboLoteDFe(AOwner, Manifestos) {}

TMDFeWebServiceRecibo::~TMDFeWebServiceRecibo() = default;

void TMDFeWebServiceRecibo::Clear() {
  TReciboLoteDFe::Clear();
  LayoutServico = lmRetRecepcao;
}

void TMDFeWebServiceRecibo::DefinirServicoEAction() {
  DefinirServicoWsdl("MDFeRetRecepcao", "/mdfeRetRecepcao");
}

void TMDFeWebServiceRecibo::DefinirDadosMsg() {
  TConsReciMDFe m;
  m.tpAmb = tpAmb;
  m.nRec = Recibo;
  DadosMsg = GerarPedido(m);
}

int TMDFeWebServiceRecibo::LerResposta() {
  ExtrairResposta("mdfeRetRecepcaoResult");
  FRetorno->Leitor().Arquivo = RetornoServico;
  FRetorno->LerXML();
  return CopiarRecibo();
}

// ---------------------------------------------------------------------------

TMDFeRetRecepcao::TMDFeRetRecepcao(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebServiceRecibo(AOwner, Manifestos) {
  Clear();
}

void TMDFeRetRecepcao::Clear() {
  // The manifests never keep a protocol of an earlier answer.
  if (FRetorno)
    dfe::LimparProtocolosAnteriores(
        FRetorno->ProtMDFe, FManifestos, [](const TProtMDFeCollectionItem& p) { return p.chMDFe; },
        [](Manifesto& m) {
          TProcMDFe& proc = m.MDFe().procMDFe;
          proc.chMDFe.clear();
          dfe::LimparProtocolo(proc);
        });
  TMDFeWebServiceRecibo::Clear();
  StatusComponente = stmRetRecepcao;
}

bool TMDFeRetRecepcao::Executar() {
  const int ultimo = dfe::ConsultarReciboDoLote(Componente(), stmRetRecepcao, stmOcioso,
                                                ConfiguracoesMDFe().WebServices(), Dormir, [this] {
                                                  // The qualified name runs one plain query; an
                                                  // unqualified Executar() would come back to this
                                                  // override and recurse without end.
                                                  TMDFeWebService::Executar();
                                                  return cStat;
                                                });
  // Merging happens only after a final 104. If the queries run out while the lot still gives 105,
  // the result is false and no protocol is merged.
  return ultimo == 104 && TratarRecibo();
}

// True here means "still in processing", not success: 105 gives true and 104 gives false. Executar
// judges the final outcome from cStat.
bool TMDFeRetRecepcao::TratarResposta() { return LerResposta() == dfe::kLoteEmProcessamento; }

bool TMDFeRetRecepcao::TratarRecibo() {
  TRetConsReciMDFe& r = *FRetorno;
  const dfe::TConferenciaDoLote lote = dfe::MesclarProtocolosDoLote(
      *this, r.ProtMDFe, FManifestos, "Manifesto(s) não confirmado(s):\r\n",
      [this](const TProtMDFeCollectionItem& p) {
        MesclarProtocoloMDFe(Componente(), FManifestos, p, VersaoDados);
      },
      [](Manifesto& m) {
        return dfe::TSituacaoNoLote{m.Confirmado(), m.MDFe().Ide.nMDF, m.cStat(), m.Msg()};
      });
  // Only the first protocol fills these two fields, even when the lot brought several; an empty
  // list has no item 0 to read.
  if (r.ProtMDFe.Count() > 0) {
    ChaveRetorno = r.ProtMDFe[0].chMDFe;
    NumeroProtocolo = r.ProtMDFe[0].nProt;
  }
  // One confirmed manifest is enough for true, even if others in the lot were refused.
  return lote.AlgumConfirmado;
}

std::string TMDFeRetRecepcao::MensagemDeRetorno() {
  return dfe::ResumoDoRecibo(*this, Recibo, foundation::CodigoUFParaUF(cUF), true);
}

std::string TMDFeRetRecepcao::PrefixoArquivo() { return rtl::Trim(Recibo); }

// ---------------------------------------------------------------------------

TMDFeRecibo::TMDFeRecibo(TVstMDFe& AOwner, TManifestos& Manifestos)
    : TMDFeWebServiceRecibo(AOwner, Manifestos) {
  Clear();
}

void TMDFeRecibo::Clear() {
  TMDFeWebServiceRecibo::Clear();
  StatusComponente = stmRecibo;
}

// A single query has no later attempt, so a lot still in processing (105) gives false.
bool TMDFeRecibo::TratarResposta() { return LerResposta() == 104; }

std::string TMDFeRecibo::MensagemDeRetorno() {
  return dfe::ResumoDoRecibo(*this, Recibo, foundation::CodigoUFParaUF(cUF), false);
}

}  // namespace mdfe
