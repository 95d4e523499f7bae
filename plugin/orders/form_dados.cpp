/*
 * Builds the dialog that collects tax codes and rates to be used for all products, and tells
 * whether the user chose anything. The five code lists are created empty, and each rate has a
 * check box that opens its field for typing. Since index 0 counts as no choice, whoever fills a
 * list must put a neutral entry first.
 */
#include "plugin/orders/form_dados.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plugin {

TFormDados::TFormDados(QWidget* pai) : QDialog(pai) {
  setObjectName("FormDados");
  setWindowTitle(QStringLiteral("Dados Fiscais"));
  auto* v = new QVBoxLayout(this);
  auto* dados = new QGroupBox(QString::fromUtf8("Os dados alterados aqui serão usados para todos os produtos"), this);
  auto* f = new QFormLayout(dados);
  // Creates one labelled list in the form; the group box owns it, and the member only points to
  // it.
  auto lista = [&](const char* nome, const char* rotulo) {
    auto* c = new QComboBox(dados);
    c->setObjectName(nome);
    f->addRow(QString::fromUtf8(rotulo), c);
    return c;
  };
  CCFOP = lista("CCFOP", "CFOP:");
  CCSTICMS = lista("CCSTICMS", "CST ICMS:");
  CCSTIPI = lista("CCSTIPI", "CST IPI:");
  CCSTPIS = lista("CCSTPIS", "CST PIS:");
  CCSTCOFINS = lista("CCSTCOFINS", "CST COFINS:");
  v->addWidget(dados);
  auto* aliquotas = new QGroupBox(QString::fromUtf8("Alíquotas"), this);
  auto* a = new QFormLayout(aliquotas);
  // The last two parameters are references to the members, so the helper creates the pair and
  // stores it in one call.
  auto taxa = [&](const char* caixa, const char* edicao, const char* rotulo, QCheckBox*& c, QLineEdit*& e) {
    c = new QCheckBox(QString::fromUtf8(rotulo), aliquotas);
    c->setObjectName(caixa);
    e = new QLineEdit(QStringLiteral("0,00"), aliquotas);
    e->setObjectName(edicao);
    e->setEnabled(false);
    a->addRow(c, e);
    // Ticking opens the field with "0,00" selected, so the first key typed replaces it. Unticking
    // only disables the field and its text stays, so readers must look at the check box and not at
    // the text.
    connect(c, &QCheckBox::toggled, e, [e](bool marcado) {
      e->setEnabled(marcado);
      if (marcado) {
        e->setFocus();
        e->selectAll();
      }
    });
  };
  taxa("CICMS", "EICMS", "Alíquota ICMS:", CICMS, EICMS);
  taxa("CIPI", "EIPI", "Alíquota IPI:", CIPI, EIPI);
  taxa("CPIS", "EPIS", "Alíquota PIS:", CPIS, EPIS);
  taxa("CCOFINS", "ECOFINS", "Alíquota COFINS:", CCOFINS, ECOFINS);
  v->addWidget(aliquotas);
  auto* botoes = new QDialogButtonBox(this);
  botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(botoes);
}

// An empty list has index -1 and counts as no choice, like index 0. A ticked rate counts as a
// choice even if its field still shows "0,00".
bool TFormDados::NadaEscolhido() const {
  for (const QComboBox* c : {CCFOP, CCSTICMS, CCSTIPI, CCSTPIS, CCSTCOFINS})
    if (c->currentIndex() > 0) return false;
  for (const QCheckBox* c : {CICMS, CIPI, CPIS, CCOFINS})
    if (c->isChecked()) return false;
  return true;
}

}  // namespace plugin
