#pragma once
// TFormPrincipal: the plug-in's main window, built inside the host's window.
#include <QWidget>
#include <cstdint>
#include <string>

#include "plugin/guarda.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace plugin {

class TFormPrincipal : public QWidget {
public:
  explicit TFormPrincipal(QWidget* pai);
  ~TFormPrincipal() override;

  int32_t NumeroPlugin = 0;

  // Top bar.
  QComboBox* CCDs = nullptr;
  QComboBox* CRazao = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* TabEmissao = nullptr;
  QWidget* TabNFeEmitidas = nullptr;
  QWidget* TabMDFeEmitidos = nullptr;

  // Orders page ("Emissão").
  QLineEdit* EPedido = nullptr;
  QDateEdit* DPedidos1 = nullptr;
  QDateEdit* DPedidos2 = nullptr;
  QComboBox* CVendedor = nullptr;
  QPushButton* BtConsultar = nullptr;
  QTableView* Grade = nullptr;
  QTableView* Grade1 = nullptr;
  QLabel* PanelProdutos = nullptr;
  QPushButton* BtNfe = nullptr;
  QPushButton* BtProdutos = nullptr;

  // Issued-invoice page ("NF-e Emitidas").
  QDateEdit* DConsultaNFe1 = nullptr;
  QDateEdit* DConsultaNFe2 = nullptr;

  // The application's exception event.
  void TratarExcecao(const TExcecao& e);
  // Name of the window's control that has the focus, "" when none.
  std::string ControleComFoco() const;
  // The window's caption (the module's name in the error log).
  std::string Modulo() const;

  // Sets the four date fields to today.
  void DatasDeHoje();
  // Fills the host's window (the form is maximised inside it).
  void MostrarMaximizada();

protected:
  void closeEvent(QCloseEvent* e) override;  // FormClose
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void FormCreate();
  void CriarPaginaPedidos();
  void CriarPaginaNFe();
  void CriarPaginaMDFe();
};

}  // namespace plugin
