/*
 * Prepares and shows the dialog that issues a manifest for the invoices selected on the page.
 * PrepararMDFe narrows the page's list to the selection, configures the dialog's own manifest
 * component, and turns the authorised rows into a tree of municipality, invoice key and amounts.
 * It hands back a form ready to show, or null once the user has been told why none can be issued.
 * EmitirMDFe only runs the form it receives.
 */
#include "plugin/issued_invoices/manifest/emitir_mdfe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "mdfe/damdfe/damdfe_fr.h"
#include "mdfe/vst_mdfe.h"
#include "plugin/issued_invoices/manifest/form_mdfe.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/prompter.h"

namespace plugin {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void PreencherLista(QComboBox* c, rtl::TClientDataSet& ds, const char* campo) {
  // A table that did not open leaves the combo box empty instead of raising an error.
  if (!ds.Active()) return;
  for (ds.First(); !ds.Eof(); ds.Next()) c->addItem(Q(ds.FieldByName(campo).AsString()));
}

}  // namespace

std::unique_ptr<TFormMDFe> PrepararMDFe(TPaginaNFeEmitidas& p) {
  if (hostdb::utils::QuantidadeSelecionados() <= 0) {
    MostrarAviso("Selecione pelo menos uma nf-e para emitir o MDF-e");
    return nullptr;
  }
  TPaginaNFeEmitidas& pagina = p;
  // The filter is set before the query runs, as the rows read further down are those this run
  // leaves in Qry_NFe. The box stays checked afterwards, even when no form is returned.
  pagina.CSelecao->setChecked(true);
  pagina.Consultar1Click();

  auto f = std::make_unique<TFormMDFe>();
  f->Paginas->setCurrentIndex(0);
  LigarDAMDFE(*f->MDFeEmissao);
  p.Janela.ConfigurarMDFe(*f->MDFeEmissao);
  f->Banco = p.Janela.AIBZendro;
  f->Razao = p.Janela.ChaveEmitente();
  f->MInfo->clear();

  f->Motoristas = hostdb::utils::AbrirTempData("seg11.data");
  f->Veiculos = hostdb::utils::AbrirTempData("seg10.data");
  {
    // Filling the lists chooses nothing yet.
    const QSignalBlocker a(f->CMotoristas), b(f->CVeiculos);
    PreencherLista(f->CMotoristas, *f->Motoristas, "NOME");
    PreencherLista(f->CVeiculos, *f->Veiculos, "PLACA");
    // Qt makes the first item added to an empty combo box current, so the choice has to be taken
    // back.
    f->CMotoristas->setCurrentIndex(-1);
    f->CVeiculos->setCurrentIndex(-1);
  }

  f->LCondutores->clear();
  f->CUFDest->clear();
  f->LNFe->clear();
  rtl::TClientDataSet& lista = *pagina.Qry_NFe;
  if (lista.Active()) {
    for (lista.First(); !lista.Eof(); lista.Next()) {
      if (lista.FieldByName("STATUS").AsString() != "AUTORIZADA") continue;
      const QString municipio =
          Q(lista.FieldByName("COD_CIDADE").AsString() + " | " + lista.FieldByName("CIDADE").AsString());
      // Invoices for the same city share one root; code and name together form its text, and a new
      // root is made only when none has it.
      QTreeWidgetItem* raiz = hostdb::utils::LocalizarNo(f->LNFe, municipio);
      if (!raiz) raiz = new QTreeWidgetItem(f->LNFe, {municipio});
      auto* nota = new QTreeWidgetItem(raiz, {Q(lista.FieldByName("CHAVE").AsString())});
      new QTreeWidgetItem(nota, {Q("TOTAL = " + FormatarValorMDFe(lista.FieldByName("TOTAL_NFE").AsFloat()))});
      new QTreeWidgetItem(nota, {Q("PESO = " + FormatarValorMDFe(lista.FieldByName("PESO_TOTAL").AsFloat()))});
      const QString uf = Q(lista.FieldByName("UF_DESTINO").AsString());
      // Each state enters once, so the count below is the number of different states: SP, SP and
      // PR give 2, and the manifest is refused.
      if (f->CUFDest->findText(uf) < 0) f->CUFDest->addItem(uf);
    }
    lista.First();
  }
  f->LNFe->expandAll();
  if (f->CUFDest->count() > 1) {
    // A manifest unloads in one state (UFFim): its unloading municipalities are all of that state.
    QStringList ufs;
    for (int i = 0; i < f->CUFDest->count(); ++i) ufs << f->CUFDest->itemText(i);
    ufs.sort();
    MostrarInformacao("As NF-e selecionadas são descarregadas em mais de uma UF (" +
                      ufs.join(", ").toStdString() +
                      "). Emita um MDF-e por UF de descarregamento: selecione só as NF-e de uma UF.");
    return nullptr;
  }
  // With no authorised row there is no state to choose, and the form opens with none selected.
  f->CUFDest->setCurrentIndex(f->CUFDest->count() == 1 ? 0 : -1);

  f->ENumero->setText(QString::number(f->UltimoNumero() + 1));
  f->Emitente = p.Janela.LerEmitente();
  return f;
}

void EmitirMDFe(TPaginaNFeEmitidas& p) {
  std::unique_ptr<TFormMDFe> f = PrepararMDFe(p);
  // The form is destroyed when this function returns, so nothing may keep a pointer to it after
  // exec.
  if (f) f->exec();
}

}  // namespace plugin
