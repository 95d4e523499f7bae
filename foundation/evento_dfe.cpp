/*
 * Derives the texts of an event from its type and from the access key. The descriptions come from
 * one constant table through Localizar, and both description functions turn a type it does not
 * find into a fallback text; cancellation alone has its printed wording chosen in code.
 */
#include "foundation/evento_dfe.h"

#include "foundation/time_zone.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace foundation {

namespace {

// A row gives the written and the printed wording of a type. SomenteNFe hides the row from the
// other document kinds, which then get the same answer as for an unknown type.
struct TDescricaoEvento {
  TfisTpEvento Tipo;
  std::string_view Curta;
  std::string_view Impressa;  // empty: the same as the short one
  bool SomenteNFe;
};

// The first row of a type wins, so a second one for the same type would never be reached. The
// empty printed text of teCancelamento is not used: DescricaoTipoEvento answers that type before
// the lookup.
constexpr TDescricaoEvento kDescricoes[] = {
    {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA", false},
    {teCancelamento, "Cancelamento", "", false},
    {teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO", false},
    {teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO", false},
    {teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO", false},
    {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA", false},
    {teEncerramento, "Encerramento", "ENCERRAMENTO", false},
    {teEPEC, "EPEC", "EPEC", false},
    {teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR", false},
    {teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL", false},
    {teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM", false},
    {teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId", false},
    {teEPECNFe, "EPEC", "EPEC", false},
    {teRegistroCTe, "CT-e Autorizado para NF-e", "", false},
    {teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", "", false},
    {teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", "", false},
    {teCTeCancelado, "CT-e Cancelado", "", false},
    {teMDFeCancelado, "MDF-e Cancelado", "", false},
    {teMDFeCancelado2, "MDF-e Cancelado", "", false},
    {teVistoriaSuframa, "Vistoria SUFRAMA", "", false},
    {tePedProrrog1, "Pedido de Prorrogacao", "", true},
    {tePedProrrog2, "Pedido de Prorrogacao", "", true},
    {teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", "", true},
    {teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", "", true},
    {teEventoFiscoPP1, "Evento Fisco", "", true},
    {teEventoFiscoPP2, "Evento Fisco", "", true},
    {teEventoFiscoCPP1, "Evento Fisco", "", true},
    {teEventoFiscoCPP2, "Evento Fisco", "", true},
    {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e", true},
    {teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", "", false},
    {teCTeAutorizado, "CT-e Autorizado", "", false},
    {teMDFeAutorizado, "MDF-e Autorizado", "", false},
    {teMDFeAutorizado2, "MDF-e Autorizado", "", false},
};

const TDescricaoEvento* Localizar(TfisTpEvento tipo, TDocumentoEvento documento) {
  for (const auto& d : kDescricoes) {
    if (d.Tipo == tipo) return d.SomenteNFe && documento != deNFe ? nullptr : &d;
  }
  return nullptr;
}

}  // namespace

std::string GerarIdEvento(std::string_view TipoEvento, std::string_view Chave, int nSeqEvento) {
  std::string seq = rtl::IntToStr(nSeqEvento);
  // Sequence 1 becomes "01" and 12 stays; 100 is not cut, which makes an otherwise well-formed Id
  // 55 characters long.
  if (seq.size() < 2) seq = IntToStrZeros(nSeqEvento, 2);
  return rtl::Concat("ID", TipoEvento, rtl::KeepDigits(Chave)) + seq;
}

int OrgaoDoEvento(int cOrgao, std::string_view Chave) {
  if (cOrgao != 0) return cOrgao;
  // A key that begins with 35 gives 35; text that is no number gives 0, the same value that means
  // no authority was set.
  return rtl::StrToIntDef(rtl::Copy(Chave, 1, 2), 0);
}

std::string DescricaoCurtaEvento(TfisTpEvento Tipo, TDocumentoEvento Documento) {
  const TDescricaoEvento* d = Localizar(Tipo, Documento);
  return d ? std::string(d->Curta) : std::string();
}

std::string DescricaoTipoEvento(TfisTpEvento Tipo, TDocumentoEvento Documento) {
  if (Tipo == teCancelamento)
    return Documento == deNFe ? "CANCELAMENTO DE NF-e" : "CANCELAMENTO DO MDF-e";
  const TDescricaoEvento* d = Localizar(Tipo, Documento);
  if (!d) return "Não Definido";
  // teRegistroCTe has no printed text and so prints "CT-e Autorizado para NF-e", its short one.
  return std::string(d->Impressa.empty() ? d->Curta : d->Impressa);
}

}  // namespace foundation
