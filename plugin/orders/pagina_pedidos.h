#pragma once
// The orders page ("Emissão"): the order list of the selected issuer by
// number, salesman or period, the products of the current order, and the
// page's command buttons.
#include <memory>
#include <string>

#include "plugin/services/servicos_janela.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace hostdb {
class TDataSetModel;
class TQuorIBQuery;
class TQuorIBTransaction;
}  // namespace hostdb

namespace nfe {
class TVstNFe;
}

namespace plugin {

// "Status Serviço": the authority's service status through `componente`.
void BtStatusServicoClick(nfe::TVstNFe& componente);

class TPaginaPedidos {
public:
  // The controls go into `pagina`; the lists run on the window's host
  // database, each with a transaction of its own.
  TPaginaPedidos(QWidget* pagina, const TServicosJanela& janela);
  ~TPaginaPedidos();

  const TServicosJanela& Janela;

  std::unique_ptr<hostdb::TQuorIBTransaction> IBTransPedidos, IBTransProdutos;
  std::unique_ptr<hostdb::TQuorIBQuery> Qry_Pedidos, Qry_Produtos_Pedido;

  QLineEdit* EPedido = nullptr;
  QDateEdit* DPedidos1 = nullptr;
  QDateEdit* DPedidos2 = nullptr;
  QComboBox* CVendedor = nullptr;
  QPushButton* BtConsultar3 = nullptr;
  QTableView* Grade = nullptr;
  QTableView* Grade1 = nullptr;
  QLabel* PanelProdutos = nullptr;
  hostdb::TDataSetModel* DS_Pedidos = nullptr;
  hostdb::TDataSetModel* DS_Produtos = nullptr;
  QPushButton* BtNfe = nullptr;
  QPushButton* BtProdutos = nullptr;
  QPushButton* BtCadastro = nullptr;       // "Consultar CPF/CNPJ"
  QPushButton* BtNota = nullptr;           // "Configurações"
  QPushButton* BtNFCe = nullptr;           // "Emitir NFC-e": not built yet
  QPushButton* BtStatusServico = nullptr;  // "Status Serviço"

  // The salesman selector from the host's salesman cache, on its first entry.
  void CarregarVendedores();
  // The order list: one order (number 1 or more), or salesman and period, or period.
  void ConsultarPedidos(int numeroPedido, const std::string& razao);
  void ConsultarProdutosPedido();

  // Handlers.
  void EPedidoKeyDown();  // Enter in the order-number box
  void BtConsultar3Click();
  void DS_PedidosDataChange();

private:
  int ouvintePedidos_ = 0;
};

}  // namespace plugin
