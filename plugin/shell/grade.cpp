/*
 * Creates the data grids and ties each one to its model and data set. CriarGrade sets the look and
 * selection rules, then LigarGrade attaches the model and connects the signals, once per grid,
 * because repeated connections would add up. Moves travel both ways between grid and cursor, and
 * each side first compares positions, which stops the echo.
 */
#include "plugin/shell/grade.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>
#include <algorithm>

#include "hostdb/data_set_model.h"
#include "hostdb/utils.h"
#include "plugin/shell/guarda.h"
#include "rtl/data_set.h"

namespace plugin {

QTableView* CriarGrade(QWidget* pai, const char* nome) {
  auto* g = new QTableView(pai);
  g->setObjectName(QString::fromLatin1(nome));
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->setDefaultSectionSize(20);
  QPalette p = g->palette();
  // Setting the Inactive group too keeps the selected row blue when another window is active.
  for (QPalette::ColorGroup grupo : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(grupo, QPalette::Highlight, QColor(0, 0, 255));
    p.setColor(grupo, QPalette::HighlightedText, Qt::white);
  }
  g->setPalette(p);
  return g;
}

void LigarGrade(QTableView* grade, hostdb::TDataSetModel* modelo) {
  // Comes before the connections, because setModel gives the grid a new selection model and the
  // first handler is tied to that one.
  grade->setModel(modelo);
  QObject::connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, grade,
                   [modelo](const QModelIndex& atual, const QModelIndex&) {
                     Proteger([&] {
                       rtl::TClientDataSet* dados = modelo->DataSet();
                       // Rows count from 0 and records from 1, so row 4 is record 5.
                       if (atual.isValid() && dados && dados->Active() && dados->RecNo() != atual.row() + 1)
                         dados->SetRecNo(atual.row() + 1);
                     });
                   });
  QObject::connect(modelo, &hostdb::TDataSetModel::currentRowChanged, grade, [grade](int linha) {
    // A negative row means no current record and is ignored. The column is kept; without a current
    // cell it is -1, which max turns into 0.
    if (linha >= 0 && grade->currentIndex().row() != linha)
      grade->setCurrentIndex(grade->model()->index(linha, std::max(grade->currentIndex().column(), 0)));
  });
  QObject::connect(grade->horizontalHeader(), &QHeaderView::sectionClicked, grade,
                   [modelo](int coluna) {
                     Proteger([&] {
                       rtl::TField* campo = modelo->FieldOfColumn(coluna);
                       if (campo && modelo->DataSet())
                         hostdb::utils::OrdenarPorColuna(*modelo->DataSet(), campo->FieldName());
                     });
                   });
  // Each column as wide as its title and its texts.
  QObject::connect(modelo, &QAbstractItemModel::modelReset, grade, [grade] { grade->resizeColumnsToContents(); });
}

// Record 3 gets Base and record 4 Midlight; 0 and negative numbers also get Midlight, since -1 % 2
// is -1 in C++.
QColor CorAlternada(int recNo) {
  const QPalette p = QApplication::palette();
  return recNo % 2 == 1 ? p.color(QPalette::Base) : p.color(QPalette::Midlight);
}

}  // namespace plugin
