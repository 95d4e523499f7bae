#pragma once
// The distribution-centre selector: lists the centres of a data set and,
// when the user picks one, reconnects the bound database component to the
// centre's database before its own click handler runs.
#include <QComboBox>

#include <exception>
#include <functional>
#include <string>

#include "hostdb/quor_ib_database.h"
#include "rtl/data_set.h"

namespace hostdb {

class TQuorCDDBComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TQuorCDDBComboBox(QWidget* parent = nullptr);

  rtl::TClientDataSet* CDDataSet = nullptr;
  std::string DescFieldName = "NOME";
  std::string DBFieldName = "DB";
  TQuorIBDatabase* QuorIBDatabase = nullptr;
  // Runs after the database was switched.
  std::function<void()> OnClick;
  // Receives what a pick raised (a failed connection); without it the
  // error is shown in an error box.
  std::function<void(std::exception_ptr)> OnException;

  void CarregarItens(const std::string& nome);
  // The pick of the selected entry: switches the database, then OnClick.
  void Click();

private:
  bool LocalizarSelecionado();
};

}  // namespace hostdb
