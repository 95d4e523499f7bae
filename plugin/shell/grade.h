#pragma once
// What the window's data grids share: rows selected whole, the grid's
// current row and its data set's cursor following each other, a click on a
// column title sorting the data set by that field, titles never clipped, the
// alternating row colours and the highlighted cell in blue with a white font.
#include <QColor>

class QTableView;
class QWidget;

namespace hostdb {
class TDataSetModel;
}

namespace plugin {

QTableView* CriarGrade(QWidget* pai, const char* nome);
// Binds the grid to its model (whose data set it sorts and follows).
void LigarGrade(QTableView* grade, hostdb::TDataSetModel* modelo);

// The row colours of the painting rules, in the order they apply.
// Odd record numbers get the window colour, even ones the light 3-D colour.
QColor CorAlternada(int recNo);

}  // namespace plugin
