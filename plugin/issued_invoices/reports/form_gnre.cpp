/*
 * Splits one invoice's ICMS bases by rate and product family and shows them in a dialog.
 * CalcularBasesGNRE is a plain sum over the items and knows nothing of the form; its result is
 * handed to MostrarBases, which writes the six base labels. The constructor builds the widgets and
 * leaves the five invoice labels empty for the caller to fill.
 */
#include "plugin/issued_invoices/reports/form_gnre.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "nfe/model/nfe_class.h"
#include "plugin/issued_invoices/nfe_emitidas.h"

namespace plugin::reports {

namespace {

// The search is case-sensitive and finds the word anywhere in the name, so "KIT PNEU ARO 20"
// counts as a tyre.
bool PneuOuCamara(const std::string& xProd) {
  return xProd.find("PNEU") != std::string::npos || xProd.find("CAMARA") != std::string::npos;
}

// Starts at "0,00", so the table reads as zeros until MostrarBases runs.
QLabel* Valor(QWidget* pai, const char* nome) {
  auto* l = new QLabel(QStringLiteral("0,00"), pai);
  l->setObjectName(QString::fromLatin1(nome));
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QString Texto(rtl::Currency v) { return QString::fromStdString(FormatarValorNFe(v.ToDouble())); }

}  // namespace

TBasesGNRE CalcularBasesGNRE(const nfe::TNFe& nota) {
  TBasesGNRE b;
  const rtl::Currency doze(12), quatro(4);
  for (int i = 0; i < nota.Det.Count(); ++i) {
    const nfe::TDetCollectionItem& d = nota.Det[i];
    const rtl::Currency aliquota = d.Imposto.ICMS.pICMS, base = d.Imposto.ICMS.vBC;
    // Items at other rates enter no sum, so the two totals together can be less than the invoice's
    // whole ICMS base. With bases of 100.00 for a "PNEU" and 50.00 for a "CORRENTE", both at 12 %,
    // total12 is 150.00, pneusCamaras12 100.00 and pecas12 50.00; an item at 7 % adds nothing.
    if (aliquota != doze && aliquota != quatro) continue;
    const bool de12 = aliquota == doze;
    (de12 ? b.total12 : b.total4) += base;
    // A counted base goes to exactly one family, which keeps each total equal to its tyres and
    // tubes plus its parts.
    if (PneuOuCamara(d.Prod.xProd))
      (de12 ? b.pneusCamaras12 : b.pneusCamaras4) += base;
    else
      (de12 ? b.pecas12 : b.pecas4) += base;
  }
  return b;
}

TFormGNRE::TFormGNRE(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("FormGNRE"));
  setWindowTitle(QString::fromUtf8("Relatório Acessório de GNRE"));
  auto* lay = new QVBoxLayout(this);
  auto* dados = new QGridLayout;
  const std::pair<const char*, QLabel**> campos[] = {
      {"Número:", &LNumero}, {"Razão Social:", &LRazao}, {"CNPJ:", &LCNPJ}, {"UF:", &LUF}, {"Total NF-e:", &LTotal}};
  // Runs parallel to `campos`: `linha` picks the object name and the grid row, so a new field
  // needs an entry at the same position in both arrays.
  const char* const nomes[] = {"LNumero", "LRazao", "LCNPJ", "LUF", "LTotal"};
  int linha = 0;
  for (const auto& [rotulo, campo] : campos) {
    *campo = new QLabel(this);
    (*campo)->setTextFormat(Qt::PlainText);  // the names come from the invoice file
    (*campo)->setObjectName(QString::fromLatin1(nomes[linha]));
    dados->addWidget(new QLabel(QString::fromUtf8(rotulo), this), linha, 0);
    dados->addWidget(*campo, linha, 1);
    ++linha;
  }
  lay->addLayout(dados);

  auto* tabela = new QGridLayout;
  const char* const colunas[] = {"Alíquota", "Base Total", "Base Pneus/Câmaras", "Base Peças"};
  for (int c = 0; c < 4; ++c) {
    auto* t = new QLabel(QString::fromUtf8(colunas[c]), this);
    t->setStyleSheet(QStringLiteral("font-weight: bold"));
    tabela->addWidget(t, 0, c);
  }
  tabela->addWidget(new QLabel(QStringLiteral("12 %"), this), 1, 0);
  tabela->addWidget(LBT12 = Valor(this, "LBT12"), 1, 1);
  tabela->addWidget(LBPC12 = Valor(this, "LBPC12"), 1, 2);
  tabela->addWidget(LBP12 = Valor(this, "LBP12"), 1, 3);
  tabela->addWidget(new QLabel(QStringLiteral("4 %"), this), 2, 0);
  tabela->addWidget(LBT4 = Valor(this, "LBT4"), 2, 1);
  tabela->addWidget(LBPC4 = Valor(this, "LBPC4"), 2, 2);
  tabela->addWidget(LBP4 = Valor(this, "LBP4"), 2, 3);
  lay->addLayout(tabela);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("BtOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  lay->addWidget(ok, 0, Qt::AlignRight);
}

void TFormGNRE::MostrarBases(const TBasesGNRE& b) {
  LBT12->setText(Texto(b.total12));
  LBPC12->setText(Texto(b.pneusCamaras12));
  LBP12->setText(Texto(b.pecas12));
  LBT4->setText(Texto(b.total4));
  LBPC4->setText(Texto(b.pneusCamaras4));
  LBP4->setText(Texto(b.pecas4));
}

}  // namespace plugin::reports
