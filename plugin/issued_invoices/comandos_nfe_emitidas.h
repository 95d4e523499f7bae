#pragma once
// The summaries, the export of the listed invoices' files and the customer
// e-mails of the issued-invoice page, with the page's two progress bars and
// the main window's mail account, which every e-mail reuses.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/services/correio_smtp.h"
#include "rtl/strings.h"

class QProgressBar;

namespace nfe {
class TNFe;
}

namespace report {
class TReport;
}

namespace plugin {

class TPaginaNFeEmitidas;
namespace reports {
class TFormGNRE;
}

class TComandosNFeEmitidas {
public:
  // Adds the progress bars (hidden) under the page's totals.
  explicit TComandosNFeEmitidas(TPaginaNFeEmitidas& p);
  ~TComandosNFeEmitidas();

  QProgressBar *ProgressBar1, *ProgressBar2;
  TCorreioSmtp Correio;

  // ---- export ----
  void PorEmail1Click() { ExportarMes(false); }
  void ParaAquivo1Click() { ExportarMes(true); }
  void ParaPasta1Click();
  void ExportarMes(bool somenteArquivo);
  void EnviarEmailExportacao(const std::string& mes, const std::string& destino, const std::string& arquivo);

  // ---- e-mail to the customer ----
  void EnviarporEmail1Click();  // the invoice, its XML and DANFE
  void EnviarporEmail2Click();  // one of its events, the event's file and PDF

  // ---- summaries ----
  void Saltos2Click();
  void SubTotais2Click();
  void ResumodeFaturamentoPB1Click();
  void ResumodeFaturamentoRN1Click();
  void RelatrioAcessriodeGNRE1Click();
  // How a filled summary and the GNRE dialog are shown (modal preview and dialog).
  std::function<void(report::TReport&)> MostrarResumo;
  std::function<void(reports::TFormGNRE&)> MostrarGNRE;

  // The listed rows' invoice files that exist (the one locator), in list order;
  // the list returns to its first row.
  std::vector<std::string> ArquivosDaLista(bool comProgresso);

private:
  TPaginaNFeEmitidas& p_;
  std::string EmailDoCliente();
  // The customer's address and the current row's invoice file, loaded, with the
  // printer set up; false (after its message) when the e-mail cannot go.
  bool PrepararEmail(bool avisarSemEmail, std::string& para, std::string& arquivo);
  static std::vector<std::string> LinhasEmail(const nfe::TNFe& nota);
  rtl::TStringList CopiaEmail();
  void MostrarProgresso(QProgressBar* barra, int maximo);
  void EsconderProgresso(QProgressBar* barra);
  void ResumoDeFaturamento(bool rn);
  // Clears the component's invoice list and loads the file into it; raises
  // when the file holds no invoice.
  const nfe::TNFe& CarregarNota(const std::string& arquivo);
};

// The archive of a month: the typed text upper-cased (letters a to z only),
// then ".rar" unless it already ends so in any letter case.
std::string NomeArquivoExportacao(const std::string& mes);
// Not blank, and nothing a file name may not hold (separators, : " * ? < > |, control characters).
bool MesExportacaoValido(const std::string& mes);

}  // namespace plugin
