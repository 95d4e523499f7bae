/*
 * Cancels an authorised invoice by sending a cancellation event to the authority and then
 * recording the result in the host's database. The two click commands differ in where the invoice
 * comes from, the list's current row or a chosen file, but both load it into the window's NF-e
 * component and ask for a justification before they meet in EnviarAteRegistrar. That loop sends
 * the event through EnviarCancelamento until it is registered or the user stops giving a
 * justification. Only after registration does AtualizarCancelamento write the invoice's row and
 * then the order, and a failed write can be retried without sending the event again.
 */
#include "plugin/issued_invoices/cancellation/cancelar_nfe.h"

#include "foundation/codes/event_codes.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/nfe_env_evento.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/configuration/configurar_componentes.h"
#include "plugin/issued_invoices/consultar_nfe.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/services/arquivo_escolhido.h"
#include "plugin/services/conexao_propria.h"
#include "plugin/services/gravacao_incompleta.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/lote_evento.h"
#include "plugin/shell/prompter.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// Closing question handed to GravarPassos for its failure message, which EnviarCancelamento then
// shows as a yes/no prompt.
const char* const kCompletarCancelamento = "Deseja tentar gravar de novo?";

// Steps 5 to 9 of both commands: the event of the loaded invoice sent under
// the lot number, the rows updated when the authority registered it, the
// answer shown.
bool EnviarCancelamento(TPaginaNFeEmitidas& p, int64_t lote, const std::string& chave, const std::string& protocolo,
                        const std::string& justificativa) {
  nfe::TVstNFe& n = *p.Janela.NfeConsulta;
  // The caller must have loaded the invoice. This refers into the component's list, so the list
  // has to stay untouched until the recipient and the number are read for the database update
  // below.
  const nfe::TNFe& nota = n.NotasFiscais()[0].NFe();
  // The component keeps its events between commands, so without this a refused event from the
  // previous attempt would go out again beside the new one.
  n.EventoNFe().Evento.Clear();
  nfe::TInfEvento& e = n.EventoNFe().Evento.New().InfEvento;
  e.chNFe = chave;
  e.CNPJ = nota.Emit.CNPJCPF;
  e.SetcOrgao(nota.Ide.cUF);
  e.dhEvento = rtl::Now();
  e.tpEvento = foundation::teCancelamento;
  e.detEvento.xJust = justificativa;
  e.detEvento.nProt = protocolo;
  n.EnviarEvento(lote);

  nfe::TRetInfEventoCollection& registros = n.WebServices().EnvEvento.RetEventoNFe().retEvento;
  // An answer without any event leaves a default record here instead of an access past the end of
  // the collection.
  const nfe::TRetInfEvento r = registros.Empty() ? nfe::TRetInfEvento() : registros[0].RetInfEvento;
  const std::string resposta = "Motivo: " + r.xMotivo + "\r" + "Chave: " + r.chNFe + "\r" +
                               "Tipo de Evento: " + foundation::TpEventoToStr(r.tpEvento) + "\r" +
                               "Data/Hora do Registro de Evento: " + rtl::DateTimeToStr(r.dhRegEvento) + "\r" +
                               "Protocolo: " + r.nProt;
  // A refusal is an error; the caller asks the justification again, with its text.
  if (r.cStat != 135 && r.cStat != 155) {
    // False sends the caller back to the justification prompt. Nothing has been written to the
    // database at this point.
    MostrarErro(resposta);
    return false;
  }
  // Lives outside the loop so that it survives a failed attempt. If the invoice's row is committed
  // and the order update then fails, the next call finds it true and repeats the order update
  // alone.
  bool linhaGravada = false;
  for (;;) {
    try {
      // The key written to is the one in the authority's answer, while the recipient and the
      // number come from the loaded invoice.
      AtualizarCancelamento(*p.Janela.AIBZendro, r.xMotivo, r.nProt, r.chNFe, nota.Dest.CNPJCPF, r.dhRegEvento,
                            nota.Ide.nNF, linhaGravada);
      break;
    } catch (const EGravacaoIncompleta& e) {
      // Declining the retry still ends in true: the cancellation is already registered, and false
      // would make the caller send it a second time.
      if (!Confirmar(e.Message())) break;
    }
  }
  MostrarAviso(resposta);
  return true;
}

// Until the authority registers the cancellation or the user gives up.
void EnviarAteRegistrar(TPaginaNFeEmitidas& p, int64_t lote, const std::string& chave, const std::string& protocolo,
                        std::string justificativa) {
  // The justification is a copy owned by this loop. InputQuery edits it in place, so the user
  // corrects the refused text instead of typing it again, and each attempt goes out under the same
  // lot number.
  while (!EnviarCancelamento(p, lote, chave, protocolo, justificativa))
    if (!InputQuery("WebServices Cancelamento", "Justificativa", justificativa)) return;
}

bool PedirJustificativa(std::string& justificativa) {
  // The first prompt starts blank, unlike the prompt after a refusal, which keeps the text.
  justificativa.clear();
  return InputQuery("WebServices Cancelamento", "Justificativa", justificativa);
}

}  // namespace

void CancelarNFe1Click(TPaginaNFeEmitidas& p) {
  // Taken once per command and passed down, so resending after a refusal does not take a new
  // number.
  const int64_t lote = LoteEvento();
  LigarImpressora(*p.Janela.NfeConsulta);
  if (!Confirmar("Deseja realmente cancelar essa NFe?")) return;
  const std::string arquivo = ArquivoNFeDaLinha(p);
  if (arquivo.empty()) {
    MostrarAviso("Arquivo não encontrado");
    return;
  }
  std::string justificativa;
  if (!PedirJustificativa(justificativa)) return;
  nfe::TNotasFiscais& notas = p.Janela.NfeConsulta->NotasFiscais();
  // The sending code reads invoice 0, so an invoice left by an earlier command must not stay in
  // front of this one.
  notas.Clear();
  notas.LoadFromFile(arquivo);
  // Guards the access to invoice 0 in EnviarCancelamento when the file holds no invoice.
  if (notas.Empty()) throw rtl::Exception("Nenhuma NF-e encontrada no arquivo: " + arquivo);
  hostdb::TQuorIBQuery& lista = *p.Qry_NFe;
  // Here the key and the authorisation protocol come from the list's row, not from the file. The
  // row must therefore still be the current one, since the query is read only now, after the
  // prompts.
  EnviarAteRegistrar(p, lote, ChaveDaLinha(p), lista.FieldByName("PROTOCOLO").AsString(), justificativa);
}

void CancelarpeloXML1Click(TPaginaNFeEmitidas& p) {
  const int64_t lote = LoteEvento();
  LigarImpressora(*p.Janela.NfeConsulta);
  PrepararDialogoNFe(*p.Janela.OpenDialog1, p.Janela.NfeConsulta->Configuracoes().Arquivos().PathSalvar());
  if (!p.Janela.OpenDialog1->Execute()) return;
  nfe::TNotasFiscais& notas = p.Janela.NfeConsulta->NotasFiscais();
  notas.Clear();
  CarregarNFeEscolhida(*p.Janela.NfeConsulta, p.Janela.OpenDialog1->FileName);
  // Only the selected issuer's own invoices are cancelled with its certificate.
  ConferirEmitenteNFe(*p.Janela.NfeConsulta, Coluna(p.Janela.LerEmitente(), "CNPJ"));
  std::string justificativa;
  if (!PedirJustificativa(justificativa)) return;
  const nfe::NotaFiscal& nota = notas[0];
  // Without a row to rely on, the key and the protocol are taken from the chosen file itself, so a
  // file with no authorisation protocol in it sends an empty one.
  EnviarAteRegistrar(p, lote, nota.NumID(), nota.NFe().procNFe.nProt, justificativa);
}

void AtualizarCancelamento(const hostdb::TIBDatabase& banco, const std::string& xMotivo, const std::string& nProt,
                           const std::string& chNFe, const std::string& cnpjCpfDestinatario,
                           rtl::TDateTime dhRegEvento, int nNF, bool& linhaGravada) {
  // Opens the failure text of both steps, so the user learns that the authority has the
  // cancellation even though the database does not show it yet.
  const std::string fato = "A NF-e " + rtl::IntToStr(nNF) + " (chave " + chNFe +
                           ") teve o cancelamento registrado pela autoridade (protocolo " + nProt + ")";
  TConexaoPropria c(banco);
  // The invoice's row first and on its own: a locked order cannot keep it "AUTORIZADA".
  if (!linhaGravada) {
    // Each GravarPassos call stands for its own transaction, which is why the two updates are not
    // passed as two steps of one call.
    GravarPassos(c, fato,
                 {{"a situação CANCELADA na linha da NF-e",
                   [&](hostdb::TQuorIBQuery& q) {
                     q.SetSQL({"UPDATE NFE", "SET MENSAGEM  =:xMENSAGEM,", "    PROTOCOLO =:xPROTOCOLO,",
                               "    RECIBO    =:xRECIBO,", "    STATUS    =:xSTATUS", "WHERE CHAVE =:xCHAVE"});
                     q.ParamByName("xMENSAGEM").SetAsString(xMotivo);
                     // Replaces the authorisation protocol, and RECIBO below receives the
                     // registration time as text. Cancelamento in consultar_nfe.cpp reads both
                     // columns back to mark a reprint, so the meaning of the two must change
                     // together.
                     q.ParamByName("xPROTOCOLO").SetAsString(nProt);
                     q.ParamByName("xRECIBO").SetAsString(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", dhRegEvento));
                     q.ParamByName("xSTATUS").SetAsString("CANCELADA");
                     q.ParamByName("xCHAVE").SetAsString(chNFe);
                     q.ExecSQL();
                   }}},
                 kCompletarCancelamento);
    // Reached only when the update went through, because a failure leaves by exception and keeps
    // the flag false for the next call.
    linhaGravada = true;
  }
  GravarPassos(c, fato,
               {{"o número da NF-e liberado no pedido",
                 [&](hostdb::TQuorIBQuery& q) {
                   // The host's orders name their customer by code: the
                   // recipient's CNPJ or CPF finds it among the customers.
                   q.SetSQL({"UPDATE PEDIDOS_MESTRE", "SET NUMERO_NFE = 0",
                             "WHERE (NUMERO_NFE =:xNUMERO_NFE) AND (BAIXADO = 'NÃO') AND",
                             "(COD_CLIENTE IN (SELECT CODIGO FROM CLIENTES WHERE CPF_CNPJ =:xID))"});
                   // Repeating this update does no harm: once an order's 1234 has become 0, a
                   // second run for 1234 no longer matches it. Orders whose BAIXADO is not 'NÃO'
                   // keep their number.
                   q.ParamByName("xNUMERO_NFE").SetAsInteger(nNF);
                   q.ParamByName("xID").SetAsString(cnpjCpfDestinatario);
                   q.ExecSQL();
                 }}},
               kCompletarCancelamento);
}

}  // namespace plugin
