// The summaries of the issued-invoice page.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <map>

#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "plugin/issued_invoices/nfe_emitidas.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/issued_invoices/reports/form_gnre.h"
#include "plugin/issued_invoices/reports/resumo_faturamento.h"
#include "plugin/issued_invoices/reports/sub_totais.h"
#include "plugin/issued_invoices/saltos_nfe.h"
#include "plugin/services/consulta_propria.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/shell/controles.h"
#include "plugin/shell/prompter.h"
#include "report/report.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

// The result refers into the list of the window's shared NF-e component, so it holds only until
// that list is cleared or loaded again; a caller must finish with one invoice before loading the
// next. Clearing first makes index 0 the file just read, and a file that yields no invoice raises
// EInOutError.
const nfe::TNFe& TComandosNFeEmitidas::CarregarNota(const std::string& arquivo) {
  nfe::TNotasFiscais& notas = p_.Janela.NfeConsulta->NotasFiscais();
  notas.Clear();
  notas.LoadFromFile(arquivo);
  if (notas.Count() == 0) throw rtl::EInOutError("Arquivo de NF-e inválido: " + arquivo);
  return notas[0].NFe();
}

void TComandosNFeEmitidas::Saltos2Click() { MostrarSaltosNFe(*p_.Qry_NFe); }

// Walks the rows of the open list, loads each row's XML and lets SomarSubTotais add its items to
// one accumulator, shown as a notice at the end. A row whose file is not found ends the command
// with an exception, so no partial totals appear.
void TComandosNFeEmitidas::SubTotais2Click() {
  hostdb::TQuorIBQuery& q = *p_.Qry_NFe;
  if (!q.Active()) return;
  nfe::TVstNFe& n = *p_.Janela.NfeConsulta;
  TConsultaPropria produtos(*p_.Janela.AIBZendro);
  produtos.Q.SetSQL({"select filo from produtos where codigo = :xCODIGO"});
  std::map<int, std::string> linhas;
  // Looks up each product code once per run and keeps the answer in `linhas`, an absent product
  // included: it is stored as an empty line, which SomarSubTotais counts among the motorcycles.
  auto linhaProduto = [&](const std::string& cProd) {
    const int codigo = rtl::StrToInt(cProd);
    auto it = linhas.find(codigo);
    if (it != linhas.end()) return it->second;
    produtos.Q.Close();
    produtos.Q.ParamByName("xCODIGO").SetAsInteger(codigo);
    produtos.Q.Open();
    const std::string filo = produtos.Q.IsEmpty() ? std::string() : produtos.Q.Fields(0).AsString();
    return linhas[codigo] = filo;
  };
  reports::TSubTotais t;
  MostrarProgresso(ProgressBar1, q.RecordCount());
  ProgressBar2->setVisible(true);
  // Hides both bars when the function is left, also when a missing or invalid file throws in the
  // middle of the loop.
  struct Esconder {
    TComandosNFeEmitidas& c;
    ~Esconder() {
      c.EsconderProgresso(c.ProgressBar1);
      c.EsconderProgresso(c.ProgressBar2);
    }
  } esconder{*this};
  for (q.First(); !q.Eof(); q.Next()) {
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    const std::string chave = q.FieldByName("CHAVE").AsString();
    const std::string arquivo = LocalizarArquivoNFe(n, chave);
    if (arquivo.empty()) throw rtl::EInOutError("Arquivo da NF-e não encontrado: " + chave + "-nfe.xml");
    const nfe::TNFe& nota = CarregarNota(arquivo);
    // At least 1, because a QProgressBar whose minimum and maximum are both 0 turns into a busy
    // indicator.
    ProgressBar2->setMaximum(std::max(nota.Det.Count(), 1));
    ProgressBar2->setValue(nota.Det.Count());
    reports::SomarSubTotais(nota, q.FieldByName("UF_DESTINO").AsString(), q.FieldByName("PESSOA_F_J").AsString(),
                            linhaProduto, t);
    ProgressBar2->setValue(0);
    // The loop holds the GUI thread, so pending events are handled here to let the bars repaint
    // between invoices.
    QApplication::processEvents();
  }
  q.First();
  MostrarAviso(reports::TextoSubTotais(t));
}

// Shared by both summaries; `rn` picks the template and the way it is filled. The steps depend on
// their order: the check boxes are set, the list is queried again with them, and only then is the
// total read from the page. The check boxes keep their new state afterwards.
void TComandosNFeEmitidas::ResumoDeFaturamento(bool rn) {
  TPaginaNFeEmitidas& p = p_;
  for (QCheckBox* c : {p.CRejeitadas, p.CCanceladas, p.COutro}) c->setChecked(false);
  p.CAutorizadas->setChecked(true);
  p.Consultar1Click();
  reports::TPeriodoNFe periodo{DataDe(p_.DConsultaNFe1), DataDe(p_.DConsultaNFe2), p_.Janela.ChaveEmitente()};
  // Holds every number whose status does not begin with "AUTO", not just the cancelled ones.
  const std::string canceladas = reports::NotasNaoAutorizadas(*p_.Janela.AIBZendro, periodo);
  const std::string vendaTotal = p.Totais[3]->text().toStdString();
  report::TReport r;
  r.LoadFromFile(rtl::HostFolder() + (rn ? "Report/ResumoFaturamentoRN.fr3" : "Report/ResumoFaturamentoPB.fr3"));
  // The RN filler runs its own sums through the database, while the PB filler takes sums made
  // beforehand.
  if (rn)
    reports::PreencherResumoRN(r, *p_.Janela.AIBZendro, periodo, canceladas, vendaTotal);
  else
    reports::PreencherResumoPB(r, periodo, canceladas, vendaTotal, reports::SomarResumoPB(*p_.Janela.AIBZendro, periodo));
  r.PrepareReport();
  // When MostrarResumo is set it receives the prepared report in place of the preview; MostrarGNRE
  // does the same for the dialog below.
  if (MostrarResumo)
    MostrarResumo(r);
  else
    r.ShowPreparedReport();
}

void TComandosNFeEmitidas::ResumodeFaturamentoPB1Click() { ResumoDeFaturamento(false); }
void TComandosNFeEmitidas::ResumodeFaturamentoRN1Click() { ResumoDeFaturamento(true); }

// Checks the current row before any file is touched: a natural person ("F") or a destination in
// the issuer's own state is refused with a notice. An issuer record without UF passes the state
// check.
void TComandosNFeEmitidas::RelatrioAcessriodeGNRE1Click() {
  hostdb::TQuorIBQuery& q = *p_.Qry_NFe;
  if (!q.Active() || q.IsEmpty()) return;
  if (q.FieldByName("PESSOA_F_J").AsString() == "F") {
    MostrarAviso("Informação não permitida para Contribuintes pessoa Física");
    return;
  }
  const TLinhaEmitente emitente = p_.Janela.LerEmitente();
  const auto uf = emitente.find("UF");
  if (uf != emitente.end() && q.FieldByName("UF_DESTINO").AsString() == uf->second) {
    MostrarAviso("Informação não permitida para Contribuintes de dentro do estado");
    return;
  }
  nfe::TVstNFe& n = *p_.Janela.NfeConsulta;
  const std::string arquivo = LocalizarArquivoNFe(n, q.FieldByName("CHAVE").AsString());
  if (arquivo.empty()) {
    MostrarAviso("Arquivo não encontrado");
    return;
  }
  const nfe::TNFe& nota = CarregarNota(arquivo);
  reports::TFormGNRE f(p_.Janela.Janela);
  // The number, CNPJ, state and total come from the list row; the name and the ICMS bases come
  // from the XML, which holds the items.
  f.LNumero->setText(QString::fromStdString(q.FieldByName("NUMERO").AsString()));
  f.LRazao->setText(QString::fromStdString(nota.Dest.xNome));
  f.LCNPJ->setText(QString::fromStdString(q.FieldByName("CNPJ").AsString()));
  f.LUF->setText(QString::fromStdString(q.FieldByName("UF_DESTINO").AsString()));
  f.LTotal->setText(QString::fromStdString(FormatarValorNFe(q.FieldByName("TOTAL_NFE").AsFloat())));
  f.MostrarBases(reports::CalcularBasesGNRE(nota));
  if (MostrarGNRE)
    MostrarGNRE(f);
  else
    f.exec();
}

}  // namespace plugin
