/*
 * Queries a lot by its receipt number; the base class builds the request and reads the answer, and
 * TNFeRetRecepcao adds polling and the update of the invoices. Each round replaces the status, and
 * only a final 104 leads to the protocols being merged. Clearing also removes from the invoices
 * the protocols of the previous answer.
 */
#include "nfe/services/nfe_ret_recepcao.h"

#include "dfe/protocolos_lote.h"
#include "dfe/recibo_lote.h"
#include "foundation/codes/fis_conversao.h"
#include "nfe/services/notas_fiscais.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

// Clear is left to the derived constructors, since a virtual call made here would not reach their
// versions.
TNFeReciboBase::TNFeReciboBase(TVstNFe& AOwner, TNotasFiscais& Notas)
    : TReciboLoteDFe(AOwner, Notas, lyNfeRetAutorizacao, lyNfeRetRecepcao) {}

TNFeReciboBase::~TNFeReciboBase() = default;

void TNFeReciboBase::Clear() {
  TReciboLoteDFe::Clear();
  LayoutServico = lyNfeRetRecepcao;
}

void TNFeReciboBase::DefinirServicoEAction() {
  DefinirServicoEActionDoLote("NfeRetRecepcao2", "NfeRetAutorizacao", "NFeRetAutorizacao4",
                              "/nfeRetAutorizacaoLote");
}

void TNFeReciboBase::DefinirDadosMsg() {
  TConsReciNFe m;
  m.tpAmb = tpAmb;
  m.nRec = rtl::Trim(nRec);
  DadosMsg = GerarPedido(m);
}

// Returns the status so that each derived class can decide for itself what counts as success.
int TNFeReciboBase::LerResposta() {
  ExtrairResposta(
      {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
  LerRetorno(*FRetorno);
  return CopiarRecibo();
}

std::string TNFeReciboBase::Resumo(bool Completa) {
  return dfe::ResumoDoRecibo(*this, rtl::Trim(nRec), foundation::CodigoIBGEParaUF(cUF), Completa);
}

// ---------------------------------------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TVstNFe& AOwner, TNotasFiscais& Notas) : TNFeReciboBase(AOwner, Notas) {
  Clear();
}

void TNFeRetRecepcao::Clear() {
  // The protocols of the last answer, whose data the invoices lose below.
  std::unique_ptr<TRetConsReciNFe> anterior = std::move(FRetorno);
  // The old answer was moved out beforehand so that its protocol list survives this call. With no
  // old answer the invoices are left alone.
  TNFeReciboBase::Clear();
  StatusComponente = stnRetRecepcao;
  // The invoices never keep a protocol of an earlier answer.
  if (anterior)
    dfe::LimparProtocolosAnteriores(
        anterior->ProtNFe, FNotas, [](const TProtNFeCollectionItem& p) { return p.chNFe; },
        [](NotaFiscal& n) {
          // The key goes as well as the protocol data, so the invoice no longer appears tied to
          // the old answer.
          TProcNFe& proc = n.NFe().procNFe;
          proc.chNFe.clear();
          dfe::LimparProtocolo(proc);
        });
}

bool TNFeRetRecepcao::Executar() {
  const int ultimo = dfe::ConsultarReciboDoLote(Componente(), stnRetRecepcao, stnOcioso,
                                                ConfiguracoesNFe().WebServices(), Dormir, [this] {
                                                  // The base version is named explicitly; a plain
                                                  // Executar() would come back to this override and
                                                  // start polling again.
                                                  TNFeWebService::Executar();
                                                  return cStat;
                                                });
  // Invoices are touched only after 104; with any other final status AtualizarNotas is not run.
  return ultimo == 104 && AtualizarNotas();
}

// True here means that the lot is still being processed, not that it succeeded. Executar gives the
// verdict.
bool TNFeRetRecepcao::TratarResposta() { return LerResposta() == dfe::kLoteEmProcessamento; }

// Merges each protocol into its invoice, then lists those not confirmed. One confirmed invoice is
// enough for true, so a partly refused lot also succeeds.
bool TNFeRetRecepcao::AtualizarNotas() {
  TRetConsReciNFe& r = *FRetorno;
  const dfe::TConferenciaDoLote lote = dfe::MesclarProtocolosDoLote(
      *this, r.ProtNFe, FNotas, "Nota(s) não confirmadas:\r\n",
      [this](const TProtNFeCollectionItem& p) {
        MesclarProtocolo(Componente(), FNotas, ProtocoloRecebido(p, p.XMLprotNFe), VersaoDados);
      },
      [](NotaFiscal& n) {
        return dfe::TSituacaoNoLote{n.Confirmada(), n.NFe().Ide.nNF, n.cStat(), n.Msg()};
      });
  // Only the first protocol is shown in these two fields; an answer without protocols leaves them
  // unchanged.
  if (r.ProtNFe.Count() > 0) {
    chNFe = r.ProtNFe[0].chNFe;
    nProt = r.ProtNFe[0].nProt;
  }
  return lote.AlgumConfirmado;
}

void TNFeRetRecepcao::EncerrarServico() { RestaurarPreparacao(); }

std::string TNFeRetRecepcao::PrefixoArquivo() { return rtl::Trim(nRec); }

std::string TNFeRetRecepcao::MensagemDeRetorno() { return Resumo(true); }

}  // namespace nfe
