/*
 * Issues correction letters for the current row's invoice and prints events already registered.
 * Both paths load the invoice into the window's component and then ask the authority about it,
 * because its answer, not the database, tells which events exist. The letter command derives the
 * next sequence number from that answer and repeats its dialog until the authority accepts the
 * letter or the user cancels. The print command offers the events in a dialog whose labels also
 * serve as data, since the event code is cut back out of the text to find the file.
 * LigarEventosNFe ties these commands, and the voiding of a number range, to the page.
 */
#include "plugin/issued_invoices/events/eventos_nfe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextCursor>
#include <QVariant>

#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "hostdb/controles_xp.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/issued_invoices/consultar_nfe.h"
#include "plugin/issued_invoices/events/form_carta_correcao.h"
#include "plugin/issued_invoices/events/form_eventos.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/issued_invoices/voiding/inutilizar_faixa.h"
#include "plugin/services/arquivo_escolhido.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/services/lote_evento.h"
#include "plugin/shell/prompter.h"
#include "rtl/data_set.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/format.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

const char* const kSemEvento = "Não é possível criar um evento para essa NF-e";

// The invoice list holds only the invoices of the file, whose situation the authority is asked for.
nfe::TNFeConsulta& Consultar(nfe::TVstNFe& nfe) {
  // The result lives in the component and the next query overwrites it, so callers read what they
  // need from the reference before asking again.
  nfe.Consultar();
  return nfe.WebServices().Consulta;
}

}  // namespace

void CartaCorrecaoNFe(TPaginaNFeEmitidas& p) {
  nfe::TVstNFe& nfe = *p.Janela.NfeConsulta;
  LigarImpressora(*p.Janela.NfeConsulta);
  hostdb::TQuorIBQuery& linha = *p.Qry_NFe;
  // Compared in lower case, so "AUTORIZADA" as stored passes. The check uses the stored row and
  // comes before the authority is contacted.
  if (rtl::AnsiLowerCase(linha.FieldByName("STATUS").AsString()) != "autorizada") {
    MostrarErro(std::string(kSemEvento) + ": Não autorizada");
    return;
  }
  // Date values count in days, so a difference of exactly 30 passes and anything above it is
  // refused. The server's date is used, so a wrong clock on the workstation does not shift the
  // limit.
  if (hostdb::utils::LerDataServidor() - linha.FieldByName("DATA_EMISSAO").AsDateTime() > 30) {
    MostrarErro(std::string(kSemEvento) + ": Ultrapassou 30 dias desde a emissão");
    return;
  }
  const std::string arquivo = ArquivoNFeDaLinha(p);
  if (arquivo.empty()) {
    MostrarAviso("Arquivo não encontrado");
    return;
  }
  // The query and the event both rely on the list holding this invoice alone, at position 0.
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(arquivo);
  nfe::TNFeConsulta& consulta = Consultar(nfe);
  // A status still at zero is taken as no usable answer, and without one the letters already
  // issued cannot be counted.
  if (consulta.cStat == 0) {
    MostrarErro(kSemEvento);
    return;
  }
  // Counts the correction letters the authority already lists, leaving out other kinds of event.
  // With two on record the form proposes number 3.
  int cartas = 0;
  if (!rtl::Trim(consulta.protNFe().nProt).empty())
    for (const auto& e : consulta.procEventoNFe())
      if (e.RetEventoNFe().InfEvento.tpEvento == foundation::teCCe) ++cartas;
  const int64_t lote = LoteEvento();
  if (cartas < 0 || cartas > 20) {
    MostrarErro(std::string(kSemEvento) + ": Número de ocorrência inválido: " + rtl::IntToStr(cartas));
    return;
  }
  if (!Confirmar("Deseja realmente criar Carta de Correção para essa NFe?")) return;

  // A letter the authority refuses is shown again, with its text, after the reason.
  std::string texto;
  // The lot and the sequence number stay the same on each pass, since a refused letter has not
  // used up its number. The loop ends by acceptance or by closing the form.
  for (;;) {
    TFormCartaCorrecao f(p.Janela.Janela);
    f.ENumeroOcorrencia->setText(QString::number(cartas + 1));
    // A fresh form is built on each pass, so the typed text has to be put back by hand. The first
    // pass has none.
    if (!texto.empty()) {
      f.MCorrecao->setPlainText(QString::fromStdString(texto));
      f.MCorrecao->moveCursor(QTextCursor::End);
    }
    if (f.exec() != QDialog::Accepted) return;
    // The text as typed is kept for the next pass, while the event takes what the form's Correcao
    // returns.
    texto = f.MCorrecao->toPlainText().toStdString();
    nfe::TEventoNFe& eventos = nfe.EventoNFe();
    // Drops the refused letter of the previous pass, which would otherwise be sent again in the
    // same lot.
    eventos.Evento.Clear();
    eventos.idLote = lote;
    nfe::TInfEvento& e = eventos.Evento.New().InfEvento;
    e.SetcOrgao(nfe.NotasFiscais()[0].NFe().Ide.cUF);
    e.dhEvento = rtl::Now();
    e.tpEvento = foundation::teCCe;
    // Read back from the form, so the number shown there is the number sent.
    e.nSeqEvento = rtl::StrToInt(f.ENumeroOcorrencia->text().toStdString());
    e.detEvento.xCorrecao = f.Correcao();
    const bool enviado = nfe.EnviarEvento(lote);
    nfe::TRetEventoNFe& r = nfe.WebServices().EnvEvento.RetEventoNFe();
    // Failure has two levels: the lot as a whole may fail, reported here with the lot's status, or
    // the lot may go through while its event is refused, which is tested further down.
    if (!enviado) {
      MostrarErro("Ocorreram erros ao enviar a Carta de Correção:\r\nLote: " + rtl::IntToStr(r.idLote) +
                  "\r\nAmbiente: " + foundation::TipoAmbienteToStr(r.tpAmb) + "\r\nOrgao: " +
                  rtl::IntToStr(r.cOrgao) + "\r\n\r\nStatus: " + rtl::IntToStr(r.cStat) +
                  "\r\nMotivo: " + r.xMotivo);
      continue;
    }
    nfe::TRetInfEvento registro;
    // A lot answered without an event keeps the default record, which then meets the same status
    // test.
    if (r.retEvento.Count() > 0) registro = r.retEvento[0].RetInfEvento;
    // Letters accept 135 and 136, whereas the cancellation accepts 135 and 155. The two lists are
    // not interchangeable.
    if (registro.cStat != 135 && registro.cStat != 136) {
      MostrarErro(rtl::Format("Ocorreu o seguinte erro ao enviar a carta de correção:\r\nCódigo:%d\r\nMotivo: %s",
                              {registro.cStat, registro.xMotivo}));
      continue;
    }
    MostrarAviso("Data/Hora: " + rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", registro.dhRegEvento) +
                 "\r\nProtocolo: " + registro.nProt + "\r\nStatus: " + rtl::IntToStr(registro.cStat) +
                 "\r\nMotivo: " + registro.xMotivo);
    return;
  }
}

// The invoice must be loaded beforehand. Without an answer or an authorisation protocol the box
// stays empty, and the callers find out by its negative index.
void OferecerEventosNFe(nfe::TVstNFe& nfe, TFormEventos& f) {
  nfe::TNFeConsulta& consulta = Consultar(nfe);
  if (consulta.cStat != 0 && !rtl::Trim(consulta.protNFe().nProt).empty())
    for (const auto& item : consulta.procEventoNFe()) {
      const nfe::TInfEvento& e = item.RetEventoNFe().InfEvento;
      // The form of this label is a contract: callers cut the first six characters as the event
      // code and read the sequence from the item's data. Changing the start of the text breaks the
      // file search here and in the event e-mail.
      f.CEventos->addItem(QString::fromStdString(e.TipoEvento() + " - " + e.DescEvento() + " NS:" +
                                                 rtl::IntToStr(e.nSeqEvento)),
                          QVariant::fromValue(e.nSeqEvento));
    }
}

void ImprimirEventoNFe(TPaginaNFeEmitidas& p) {
  nfe::TVstNFe& nfe = *p.Janela.NfeConsulta;
  LigarImpressora(*p.Janela.NfeConsulta);
  AplicarConfiguracaoImpressao(*p.Janela.NfeConsulta);
  // With files, the same open dialog runs twice, first for the invoice and later for the event.
  const bool porArquivo = Confirmar(
      "Deseja abrir por arquivo XML?\rEm caso afirmativo: Selecione a NF-e na primeira opção e o Evento na segunda");
  std::string arquivo;
  if (porArquivo) {
    PrepararDialogoNFe(*p.Janela.OpenDialog1, nfe.Configuracoes().Arquivos().PathSalvar());
    if (!p.Janela.OpenDialog1->Execute()) return;
    arquivo = p.Janela.OpenDialog1->FileName;
  } else {
    arquivo = ArquivoNFeDaLinha(p);
  }
  // Covers both an empty path from the list and a typed name that does not exist.
  if (arquivo.empty() || !rtl::FileExists(arquivo)) {
    MostrarAviso("Arquivo da NF-e não encontrado");
    return;
  }
  nfe.NotasFiscais().Clear();
  if (porArquivo) {
    CarregarNFeEscolhida(nfe, arquivo);
    // Only a chosen file can belong to another issuer, so the invoice of the list's row is not
    // checked against the selected one.
    ConferirEmitenteNFe(nfe, Coluna(p.Janela.LerEmitente(), "CNPJ"));
  } else {
    nfe.NotasFiscais().LoadFromFile(arquivo);
  }
  TFormEventos f(p.Janela.Janela);
  OferecerEventosNFe(nfe, f);
  // In file mode the dialog must still be accepted, although the event selected in it is not used.
  if (f.exec() != QDialog::Accepted) return;

  std::string evento, nome;
  if (porArquivo) {
    if (!p.Janela.OpenDialog1->Execute()) return;
    evento = nome = p.Janela.OpenDialog1->FileName;
  } else if (f.CEventos->currentIndex() >= 0) {
    // Printing by list looks in the folder of the correction letters, whatever the event.
    const std::string codigo = f.CEventos->currentText().left(6).toStdString();
    const int sequencia = f.CEventos->currentData().toInt();
    const std::string chave = ChaveDaLinha(p);
    bool ok = false;
    const foundation::TfisTpEvento tipo = foundation::StrToTpEvento(ok, codigo);
    // The name passed here is built from the event type, the key and the sequence. An unknown code
    // skips the search and leaves the path empty.
    if (ok) evento = LocalizarArquivoSaida(nfe, "Evento/CCe", NomeArquivoEventoNFe(tipo, chave, sequencia));
    // Serves only the message below, because a failed search returns no path to show. Sequence 3
    // is written with two digits, so the name ends in "03-ProcEventoNFe.xml".
    nome = rtl::IncludeTrailingPathDelimiter(nfe.Configuracoes().Arquivos().PathSalvar()) + "Evento/CCe/" + codigo +
           chave + rtl::Format("%.2d", {sequencia}) + "-ProcEventoNFe.xml";
  }
  if (evento.empty() || !rtl::FileExists(evento)) {
    MostrarAviso("Arquivo de evento não encontrado: " + nome);
    return;
  }
  // Printing takes the component's whole lot of events, so those of an earlier command have to be
  // removed first.
  nfe.EventoNFe().Evento.Clear();
  // A file picked by the user is read through LerXMLEscolhido and parsed from text, while a
  // located one is read directly from its path.
  if (porArquivo) nfe.EventoNFe().LerXMLFromString(LerXMLEscolhido(evento));
  else nfe.EventoNFe().LerXML(evento);
  nfe.ImprimirLoteEventos();
}

void LigarEventosNFe(TPaginaNFeEmitidas& p) {
  // The handlers keep a reference to the page, which must live as long as its menu entries.
  TPaginaNFeEmitidas::Ligar(p.CartadeCorreo1, [&p] { CartaCorrecaoNFe(p); });
  TPaginaNFeEmitidas::Ligar(p.Imprimir2, [&p] { ImprimirEventoNFe(p); });
  TPaginaNFeEmitidas::Ligar(p.InutilizarFaixa1, [&p] { InutilizarFaixaNFe(p); });
}

}  // namespace plugin
