#pragma once
// TFormDados ("Dados Fiscais"): the CFOP, the tax situation codes and the
// rates that replace those of every item of the order, for one invoice.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace plugin {

class TFormDados : public QDialog {
public:
  explicit TFormDados(QWidget* pai = nullptr);

  static constexpr const char* kManter = "Manter os dados atuais";

  QComboBox* CCFOP = nullptr;
  QComboBox* CCSTICMS = nullptr;
  QComboBox* CCSTIPI = nullptr;
  QComboBox* CCSTPIS = nullptr;
  QComboBox* CCSTCOFINS = nullptr;
  QCheckBox* CICMS = nullptr;
  QCheckBox* CIPI = nullptr;
  QCheckBox* CPIS = nullptr;
  QCheckBox* CCOFINS = nullptr;
  QLineEdit* EICMS = nullptr;
  QLineEdit* EIPI = nullptr;
  QLineEdit* EPIS = nullptr;
  QLineEdit* ECOFINS = nullptr;

  // Nothing chosen: every list on its first entry and no rate ticked.
  bool NadaEscolhido() const;
};

}  // namespace plugin
