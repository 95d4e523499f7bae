/*
 * Fills the combo from the description column of a data set and turns a user's pick into a
 * reconnect. The activated signal leads to Click, which positions the data set on the chosen
 * record, switches the database and then calls OnClick. The data set and the database are plain
 * pointers set by the caller and not owned here.
 */
#include "hostdb/quor_cd_db_combo_box.h"

#include "hostdb/prompter.h"

namespace hostdb {

TQuorCDDBComboBox::TQuorCDDBComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  // Qt emits activated for picks by the user, not for setCurrentIndex, so filling the list does
  // not reconnect.
  connect(this, &QComboBox::activated, this, [this](int) {
    try {
      Click();
    } catch (...) {
      if (OnException) {
        OnException(std::current_exception());
        return;
      }
      try {
        throw;
      } catch (const std::exception& e) {
        GetPrompter().Mensagem(TipoMensagem::Erro, e.what());
      }
    }
  });
}

bool TQuorCDDBComboBox::LocalizarSelecionado() {
  CDDataSet->First();
  return CDDataSet->Locate(DescFieldName, rtl::Variant(currentText().toStdString()));
}

void TQuorCDDBComboBox::CarregarItens(const std::string& nome) {
  clear();
  if (!CDDataSet) return;
  if (!CDDataSet->Active()) return;
  rtl::TField& desc = CDDataSet->FieldByName(DescFieldName);
  for (CDDataSet->First(); !CDDataSet->Eof(); CDDataSet->Next()) addItem(QString::fromStdString(desc.AsString()));
  // MatchFixedString ignores case, so "loja 2" selects "LOJA 2".
  int index = findText(QString::fromStdString(nome), Qt::MatchFixedString);
  if (index >= 0) {
    setCurrentIndex(index);
    LocalizarSelecionado();
  } else if (count() > 0) {
    setCurrentIndex(0);
  }
}

void TQuorCDDBComboBox::Click() {
  if (CDDataSet) {
    if (!CDDataSet->Active() || !LocalizarSelecionado()) {
      GetPrompter().Mensagem(TipoMensagem::Aviso, "CD não encontrado");
      return;
    }
    if (QuorIBDatabase) {
      // The name changes only while disconnected; if the new connection throws, the new name stays
      // and OnClick is skipped.
      QuorIBDatabase->SetConnected(false);
      QuorIBDatabase->DatabaseName = CDDataSet->FieldByName(DBFieldName).AsString();
      QuorIBDatabase->SetConnected(true);
    }
  }
  if (OnClick) OnClick();
}

}  // namespace hostdb
