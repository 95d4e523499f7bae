/*
 * Prints issued invoices and asks the authority for their situation, each in variants that take
 * the invoice from the current row, from a chosen file or, for the query, from a typed key. The
 * commands share the window's single invoice list and the process-wide DANFE printer. Printing
 * therefore runs under two guards: one empties the list and the other takes the cancellation marks
 * off the printer, even when printing fails. Imprimir decides whether the reprint is marked as
 * cancelled by asking Cancelamento, which trusts the saved event file before the database row.
 */
#include "plugin/issued_invoices/consultar_nfe.h"

#include "foundation/codes/document_codes.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/nfe_consulta.h"
#include "nfe/services/nfe_status_servico.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/services/arquivo_escolhido.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/shell/prompter.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// The invoice list is emptied when the command ends, however it ends.
struct TListaLimpa {
  // Borrowed from the component, which must outlive the guard.
  nfe::TNotasFiscais& notas;
  ~TListaLimpa() { notas.Clear(); }
};

// The cancellation of the invoice loaded for a reprint: from the processed
// cancellation event saved in the output folder, else from the row of the
// page (`linha`), whose protocol and receipt the cancellation rewrote.
bool Cancelamento(TPaginaNFeEmitidas& p, bool linha, std::string& protocolo) {
  nfe::TNotasFiscais& notas = p.Janela.NfeConsulta->NotasFiscais();
  if (notas.Empty()) return false;
  // The ID attribute carries the prefix "NFe" before the 44 digits of the key, and both the file
  // search and the comparison with the row need the bare digits.
  const std::string chave = rtl::KeepDigits(notas[0].NFe().infNFe.ID);
  const std::string arquivo = LocalizarArquivoEventoNFe(*p.Janela.NfeConsulta, foundation::teCancelamento, chave, 1);
  if (!arquivo.empty()) {
    nfe::TEventoNFe lido;
    // A file that cannot be read, holds no event or records a refusal does not settle the matter:
    // control falls through to the row.
    if (lido.LerXML(arquivo) && lido.Evento.Count() > 0) {
      const nfe::TRetInfEvento& r = lido.Evento[0].RetInfEvento;
      if ((r.cStat == 135 || r.cStat == 155) && !rtl::Trim(r.nProt).empty()) {
        protocolo = rtl::Trim(r.nProt);
        // A time of zero counts as absent and leaves the protocol alone. Otherwise the text
        // becomes protocol, " - ", then the time.
        if (r.dhRegEvento != 0) protocolo += " - " + rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", r.dhRegEvento);
        return true;
      }
    }
  }
  // For an invoice opened from a file the selected row may belong to another invoice, so it is not
  // consulted.
  if (!linha) return false;
  hostdb::TQuorIBQuery& lista = *p.Qry_NFe;
  // Without the status test the authorisation protocol of a valid invoice would be printed as that
  // of a cancellation.
  if (!lista.Active() || lista.IsEmpty() || rtl::Trim(lista.FieldByName("STATUS").AsString()) != "CANCELADA" ||
      rtl::Trim(lista.FieldByName("CHAVE").AsString()) != chave)
    return false;
  protocolo = rtl::Trim(lista.FieldByName("PROTOCOLO").AsString());
  // On a cancelled row this column holds the registration time that AtualizarCancelamento wrote,
  // already as text, so both sources give the same form.
  const std::string recibo = rtl::Trim(lista.FieldByName("RECIBO").AsString());
  if (!recibo.empty()) protocolo += " - " + recibo;
  return true;
}

// The printer serves the whole process: the marks of one reprint end with it.
struct TMarcasDaReimpressao {
  nfe::TVstNFeDANFEFR& danfe;
  // Copied when the guard is built, which must therefore happen before Imprimir changes the
  // report. It relies on danfe being declared above it, since members are initialised in that
  // order.
  const std::string fastFile = danfe.FastFile;
  ~TMarcasDaReimpressao() {
    danfe.NFeCancelada = false;
    danfe.ProtocoloNFe.clear();
    danfe.FastFile = fastFile;
  }
};

// `linha`: the invoice is the one of the selected row.
void Imprimir(TPaginaNFeEmitidas& p, bool linha) {
  LigarImpressora(*p.Janela.NfeConsulta);
  AplicarConfiguracaoImpressao(*p.Janela.NfeConsulta);
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  TMarcasDaReimpressao marcas{danfe};
  nfe::TNotasFiscais& notas = p.Janela.NfeConsulta->NotasFiscais();
  // Model 65, the consumer invoice, has its own report layout. Other models keep the printer's
  // current one.
  if (!notas.Empty() && notas[0].NFe().Ide.modelo == 65) danfe.FastFile = rtl::HostFolder() + "Report/DANFeNFCe.fr3";
  std::string protocolo;
  // Assigned in both cases, so the outcome for this invoice replaces whatever the printer held.
  danfe.NFeCancelada = Cancelamento(p, linha, protocolo);
  if (danfe.NFeCancelada) danfe.ProtocoloNFe = protocolo;
  notas.Imprimir();
}

}  // namespace

std::string ChaveDaLinha(TPaginaNFeEmitidas& p) {
  hostdb::TQuorIBQuery& lista = *p.Qry_NFe;
  // Checked before the field is read, so callers get "" and not an access to a row that does not
  // exist.
  if (!lista.Active() || lista.IsEmpty()) return "";
  return rtl::Trim(lista.FieldByName("CHAVE").AsString());
}

std::string ArquivoNFeDaLinha(TPaginaNFeEmitidas& p) { return LocalizarArquivoNFe(*p.Janela.NfeConsulta, ChaveDaLinha(p)); }

void Imprimir1Click(TPaginaNFeEmitidas& p) {
  LigarImpressora(*p.Janela.NfeConsulta);
  const std::string arquivo = ArquivoNFeDaLinha(p);
  if (arquivo.empty()) {
    MostrarAviso("Arquivo não encontrado");
    return;
  }
  nfe::TNotasFiscais& notas = p.Janela.NfeConsulta->NotasFiscais();
  notas.Clear();
  // Placed before the load, so a file that fails halfway does not leave its invoices in the list.
  TListaLimpa limpa{notas};
  notas.LoadFromFile(arquivo);
  Imprimir(p, true);
}

void ImprimirpeloXML1Click(TPaginaNFeEmitidas& p) {
  LigarImpressora(*p.Janela.NfeConsulta);
  PrepararDialogoNFe(*p.Janela.OpenDialog1, p.Janela.NfeConsulta->Configuracoes().Arquivos().PathSalvar());
  nfe::TNotasFiscais& notas = p.Janela.NfeConsulta->NotasFiscais();
  // Placed before the dialog, so the list is emptied even when the user cancels the choice.
  TListaLimpa limpa{notas};
  if (!p.Janela.OpenDialog1->Execute()) return;
  notas.Clear();
  CarregarNFeEscolhida(*p.Janela.NfeConsulta, p.Janela.OpenDialog1->FileName);
  Imprimir(p, false);
}

void Consultar3Click(TPaginaNFeEmitidas& p) {
  LigarImpressora(*p.Janela.NfeConsulta);
  // This query goes by key alone, and the invoices of an earlier command have no part in it.
  p.Janela.NfeConsulta->NotasFiscais().Clear();
  nfe::TNFeConsulta& c = p.Janela.NfeConsulta->WebServices().Consulta;
  c.DefinirChave(ChaveDaLinha(p));
  c.Executar();
  MostrarAviso(c.xMotivo);
}

void Consultar2Click(TPaginaNFeEmitidas& p) {
  LigarImpressora(*p.Janela.NfeConsulta);
  std::string chave;
  if (!InputQuery("WebServices Consultar", "Chave da NF-e:", chave)) return;
  // Done only after the prompt is accepted, so cancelling leaves the list as it was.
  p.Janela.NfeConsulta->NotasFiscais().Clear();
  nfe::TNFeConsulta& c = p.Janela.NfeConsulta->WebServices().Consulta;
  c.DefinirChave(chave);
  c.Executar();
  MostrarAviso(c.Msg);
}

void ConsultarpeloXML1Click(TPaginaNFeEmitidas& p) {
  LigarImpressora(*p.Janela.NfeConsulta);
  PrepararDialogoNFe(*p.Janela.OpenDialog1, p.Janela.NfeConsulta->Configuracoes().Arquivos().PathSalvar());
  if (!p.Janela.OpenDialog1->Execute()) return;
  p.Janela.NfeConsulta->NotasFiscais().Clear();
  CarregarNFeEscolhida(*p.Janela.NfeConsulta, p.Janela.OpenDialog1->FileName);
  // Unlike the queries by key, this one works on the loaded invoice, and its answer is read from
  // the same Consulta service. The invoice stays in the list afterwards.
  p.Janela.NfeConsulta->Consultar();
  MostrarAviso(p.Janela.NfeConsulta->WebServices().Consulta.Msg);
}

}  // namespace plugin
