#pragma once
// TFormEventos ("Eventos"): the events the authority holds for an invoice,
// one of which is chosen for printing.
#include <QDialog>

class QComboBox;
class QPushButton;

namespace plugin {

class TFormEventos : public QDialog {
public:
  explicit TFormEventos(QWidget* pai = nullptr);

  QComboBox* CEventos = nullptr;
  QPushButton* BtImprimir = nullptr;
  QPushButton* BtFechar = nullptr;
};

}  // namespace plugin
