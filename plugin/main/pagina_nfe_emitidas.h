#pragma once
// The controls of the issued-invoice page's query group, its grid and its
// totals panel, with the list they show.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;
class QBoxLayout;

namespace hostdb {
class TDataSetModel;
class TQuorIBDatabase;
class TQuorIBQuery;
class TQuorIBTransaction;
}  // namespace hostdb

namespace plugin {

class TPaginaNFeEmitidas {
public:
  // The controls go into `grupo` ("Opções de Consulta") and `pagina`; the
  // list runs on `banco` with a transaction of its own.
  TPaginaNFeEmitidas(QWidget* pagina, QWidget* grupo, QBoxLayout* layoutGrupo, QBoxLayout* layoutPagina,
                     hostdb::TQuorIBDatabase& banco, QDateEdit* data1, QDateEdit* data2);
  ~TPaginaNFeEmitidas();

  std::unique_ptr<hostdb::TQuorIBTransaction> IBTransNFe;
  std::unique_ptr<hostdb::TQuorIBQuery> Qry_NFe;

  QCheckBox *CAutorizadas, *CRejeitadas, *CCanceladas, *COutro, *CEntradas, *CSaidas, *CSelecao, *CCliente;
  QComboBox *CPessoa, *CDestino, *CTipo, *CEstabelecimento;
  QPushButton *BtArquivosXML, *BtOperacaoNFe;
  QPushButton *LSelecaoIndividual, *LSelecaoTodos;  // "Individual - F5", "Todos - F6"
  QTableView* Grade2;
  hostdb::TDataSetModel* DS_NFe;
  // Totals panel in its order, then the quantity and the four "Resumo CFOP" figures.
  QLabel* Totais[14];
  QLabel* LQuantidade;
  QLabel *LDentroCpf, *LDentroCnpj, *LForaCpf, *LForaCnpj;

  // The issuer's legal name and state, asked when the list is opened.
  std::function<std::string()> Razao, UfEmitente;

  void ConsultarNFe(bool porStatus, const std::string& razao, int pessoa, int destino, bool cliente);
  void Consultar1Click();
  void LocalizarNota1Click();

private:
  QDateEdit *data1_, *data2_;
};

}  // namespace plugin
