/*
 * Collects the XML files of the invoices in the page's list and exports them, either packed into
 * an archive, optionally e-mailed, or copied to a folder. Each export goes through
 * ArquivosDaLista, which walks the page's own query and so moves its current row. The object also
 * lends its mail account to the window's NF-e component from construction to destruction, and its
 * own sending reuses that same account, so a message must be cleared before it is filled.
 */
#include "plugin/issued_invoices/comandos_nfe_emitidas.h"

#include <QApplication>
#include <QBoxLayout>
#include <QProgressBar>
#include <QWidget>
#include <filesystem>
#include <system_error>

#include "hostdb/quor_ib_query.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/services/arquivo_rar.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/shell/prompter.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace plugin {

namespace fs = std::filesystem;

TComandosNFeEmitidas::TComandosNFeEmitidas(TPaginaNFeEmitidas& p) : p_(p) {
  // Null when the tab's layout is not a box layout. The bars then still exist as children of the
  // tab but are not placed in a layout.
  auto* lay = qobject_cast<QBoxLayout*>(p.TabNFeEmitidas->layout());
  // The tab is the Qt parent and deletes both bars, so the destructor leaves them alone.
  ProgressBar1 = new QProgressBar(p.TabNFeEmitidas);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar2 = new QProgressBar(p.TabNFeEmitidas);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  for (QProgressBar* b : {ProgressBar1, ProgressBar2}) {
    b->setVisible(false);
    if (lay) lay->addWidget(b);
  }
  // The component keeps a plain pointer to this member, which the destructor has to withdraw
  // before Correio is gone.
  p.Janela.NfeConsulta->SetMAIL(&Correio);
}

TComandosNFeEmitidas::~TComandosNFeEmitidas() {
  if (p_.Janela.NfeConsulta) p_.Janela.NfeConsulta->SetMAIL(nullptr);
}

void TComandosNFeEmitidas::MostrarProgresso(QProgressBar* b, int maximo) {
  // With a range of 0 to 0 Qt shows a busy indicator, so an empty list gets a maximum of 1.
  b->setMaximum(std::max(maximo, 1));
  b->setValue(0);
  b->setVisible(true);
}

void TComandosNFeEmitidas::EsconderProgresso(QProgressBar* b) {
  b->setValue(0);
  b->setVisible(false);
}

std::vector<std::string> TComandosNFeEmitidas::ArquivosDaLista(bool comProgresso) {
  hostdb::TQuorIBQuery& q = *p_.Qry_NFe;
  std::vector<std::string> arquivos;
  // A query that was never opened counts as an empty list, not as an error.
  if (!q.Active()) return arquivos;
  if (comProgresso) MostrarProgresso(ProgressBar1, q.RecordCount());
  for (q.First(); !q.Eof(); q.Next()) {
    if (comProgresso) {
      ProgressBar1->setValue(ProgressBar1->value() + 1);
      ProgressBar1->repaint();
    }
    // An invoice whose file is not found is skipped without a message, so the result can be
    // shorter than the list.
    const std::string arquivo = LocalizarArquivoNFe(*p_.Janela.NfeConsulta, q.FieldByName("CHAVE").AsString());
    if (!arquivo.empty()) arquivos.push_back(arquivo);
  }
  // The row the user had selected is not restored.
  q.First();
  if (comProgresso) EsconderProgresso(ProgressBar1);
  return arquivos;
}

std::string NomeArquivoExportacao(const std::string& mes) {
  std::string nome = rtl::UpperCase(mes);
  // The test ignores case, so "maio" gives "MAIO.rar" while "maio.rar" gives "MAIO.RAR" with
  // nothing appended.
  if (!rtl::EndsText(".rar", nome)) nome += ".rar";
  return nome;
}

bool MesExportacaoValido(const std::string& mes) {
  if (rtl::Trim(mes).empty()) return false;
  // Unsigned, so that the bytes of accented letters lie above 0x7F. As signed values they would be
  // negative, fall below 0x20 and make "março" invalid.
  for (unsigned char c : mes)
    if (c < 0x20 || c == 0x7F || std::string_view("/\\:\"*?<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return true;
}

void TComandosNFeEmitidas::ExportarMes(bool somenteArquivo) {
  // Only a suggested name. The month names the archive and the e-mail subject but filters nothing:
  // the files packed are those of the list as it stands.
  std::string mes = rtl::FormatDateTime("mmmm", rtl::Now());
  if (!InputQuery("Especifique o Mês", "Mês:", mes)) return;
  if (!MesExportacaoValido(mes)) {
    MostrarErro("Mês inválido");
    return;
  }
  // Trimmed after the check, so " maio " passes and names the archive "MAIO.rar".
  mes = rtl::Trim(mes);
  const std::string pasta = rtl::IncludeTrailingPathDelimiter(p_.Janela.NfeConsulta->Configuracoes().Arquivos().PathSalvar());
  const std::string caminho = pasta + NomeArquivoExportacao(mes);
  TArquivoRar rar(caminho);
  for (const std::string& a : ArquivosDaLista(true)) rar.Adicionar(a);
  // The writer's rename replaces an earlier archive, which a failed export therefore keeps.
  // With no file to pack there is no archive, and the export still succeeds.
  if (rar.Quantidade() > 0) {
    rar.Gravar();
  } else {
    // An archive left by an earlier export under this name would otherwise pass for the result of
    // this one.
    std::error_code ec;
    if (fs::exists(caminho, ec) && !fs::remove(caminho, ec))
      throw rtl::EInOutError("Não foi possível substituir o arquivo: " + caminho);
  }
  if (somenteArquivo) {
    MostrarAviso("Exportação concluída com êxito.");
    return;
  }
  std::string destino;
  // Giving up here, or typing an invalid address, leaves the finished archive in the output
  // folder.
  if (!InputQuery("Especifique o e-mail de destino", "E-Mail:", destino)) return;
  destino = rtl::LowerCase(rtl::Trim(destino));
  if (!EnderecoEmailValido(destino)) {
    MostrarErro("E-mail inválido");
    return;
  }
  EnviarEmailExportacao(mes, destino, caminho);
  MostrarAviso("Exportação concluída com êxito.");
}

void TComandosNFeEmitidas::EnviarEmailExportacao(const std::string& mes, const std::string& destino,
                                                 const std::string& arquivo) {
  TCorreioSmtp& m = Correio;
  // The account object is shared by the page's e-mails, so the recipients and attachments of the
  // previous message have to go first.
  m.LimparMensagem();
  m.Conta = LerContaEmail();
  m.AdicionarDestinatario(rtl::LowerCase(destino));
  m.Prioridade = 2;
  m.SetAssunto("Nf-e " + mes);
  m.SetCorpo("Segue anexo NF-e(XML).\r\n");
  m.AnexarArquivo(arquivo);
  m.Enviar();
}

void TComandosNFeEmitidas::ParaPasta1Click() {
  TPrompt p;
  p.tipo = TTipoPrompt::EscolherPasta;
  p.texto = "Selecione a Pasta";
  p.valor = "/";
  const TResposta r = Prompter().Perguntar(p);
  // An empty folder would make the target paths relative and put the copies in the process's
  // working directory.
  if (!r.aceito || r.valor.empty()) return;
  const fs::path pasta(r.valor);
  std::vector<std::string> falhas;
  for (const std::string& a : ArquivosDaLista(true)) {
    std::error_code ec;
    // The error code form does not throw for a failed copy, which lets the remaining files be
    // tried. A file of the same name in the folder is overwritten.
    fs::copy_file(a, pasta / fs::path(a).filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) falhas.push_back(fs::path(a).filename().string());
  }
  // The loop goes on past a failed copy, but the user is told which files are missing.
  if (!falhas.empty()) MostrarErro("Não foi possível copiar os arquivos:\r\n" + rtl::Join(falhas, "\r\n"));
}

}  // namespace plugin
