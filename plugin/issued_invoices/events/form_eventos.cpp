/*
 * Builds the small dialog in which one of an invoice's events is picked for printing. It starts
 * with an empty combo box, which the caller fills before showing it; "Imprimir" ends it as
 * accepted and "Fechar" as rejected.
 */
#include "plugin/issued_invoices/events/form_eventos.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace plugin {

TFormEventos::TFormEventos(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("FormEventos"));
  setWindowTitle(QStringLiteral("Eventos"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QString::fromUtf8("Eventos Vinculados a essa NF-e:"), this));
  CEventos = new QComboBox(this);
  CEventos->setObjectName(QStringLiteral("CEventos"));
  CEventos->setMinimumWidth(420);
  v->addWidget(CEventos);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  BtImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
  BtImprimir->setObjectName(QStringLiteral("BtImprimir"));
  BtFechar = new QPushButton(QStringLiteral("Fechar"), this);
  BtFechar->setObjectName(QStringLiteral("BtFechar"));
  botoes->addWidget(BtImprimir);
  botoes->addWidget(BtFechar);
  v->addLayout(botoes);
  // Accepting prints nothing here: the caller acts on the dialog's result and on the item left
  // current in CEventos.
  connect(BtImprimir, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtFechar, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace plugin
