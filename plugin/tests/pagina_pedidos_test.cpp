/*
 * Drives the orders page through the real main window on a temporary demo database: the order
 * list, the order-number box, the product list of the current order and the change of issuer.
 * Qry_Pedidos feeds the upper grid, and its current row decides what Qry_Produtos_Pedido shows in
 * the lower one. An order number of 0 means a search by period; another number looks for that
 * order. Expected dialogs are queued on the scripted prompter before the action that raises them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <memory>

#include "gravacao_teste.h"
#include "hostdb/quor_cd_db_combo_box.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/grade.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/numbers.h"

namespace {

using plugin::TTipoPrompt;

// The orders page on the demo database, the PB issuer selected and March 2024 as the period.
class PaginaPedidosTest : public ::testing::Test {
protected:
  // The databases are connected first, then the issuers and salesmen are loaded from them. The
  // period is set last and is the one used by the searches without an order number.
  PaginaPedidosTest() {
    w.ConectarBancos(bancos.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    w.PaginaPedidos->CarregarVendedores();
    w.PaginaPedidos->CVendedor->addItem(QStringLiteral("0002 - JOÃO BALCÃO"));
    w.PaginaPedidos->DPedidos1->setDate(QDate(2024, 3, 1));
    w.PaginaPedidos->DPedidos2->setDate(QDate(2024, 3, 31));
  }

  // Each row of the order list as "order:product group:total".
  std::vector<std::string> Pedidos() {
    std::vector<std::string> r;
    hostdb::TQuorIBQuery& q = *w.PaginaPedidos->Qry_Pedidos;
    // Walks the page's own query, not a copy, and leaves it past the last row. A test that needs a
    // current order afterwards has to search or select again.
    for (q.First(); !q.Eof(); q.Next())
      r.push_back(q.FieldByName("PEDIDO").AsString() + ":" + q.FieldByName("CD").AsString() + ":" +
                  q.FieldByName("TOTAL").AsCurrency().ToString(2));
    return r;
  }

  // Fills the box and presses Return, which runs the search before this returns. A message the
  // text provokes must therefore be queued beforehand.
  void Digitar(const char* texto) {
    w.PaginaPedidos->EPedido->setText(QString::fromUtf8(texto));
    QTest::keyClick(w.PaginaPedidos->EPedido, Qt::Key_Return);
  }

  // The window comes last so that it is destroyed before the prompter and the databases it works
  // with.
  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  vst_test::PrompterNoEscopo prompter;
  plugin::TFormPrincipal w{nullptr};
};

TEST_F(PaginaPedidosTest, PeriodModeByDistributionCentreAndSalesman) {
  w.PaginaPedidos->ConsultarPedidos(0, w.ChaveEmitente());
  // Any other issuer and centre: items with a reference code below 5000000;
  // an order whose items are all filtered out (5004) is not listed, one with
  // two product groups gives two rows.
  EXPECT_EQ((std::vector<std::string>{"5001:CORVAN:1428.60", "5002:COMERCIAL:3799.80", "5002:CORVAN:569.70",
                                      "5003:COMERCIAL:149.90", "5005:CORVAN:599.00"}),
            Pedidos());
  EXPECT_EQ(5, w.PaginaPedidos->Grade->model()->rowCount());

  // With the centre set to CORVAN, 5002 keeps its CORVAN row and loses the COMERCIAL one, and
  // 5003, which has only COMERCIAL items, disappears.
  w.CCDs->addItem(QStringLiteral("CORVAN"));
  w.PaginaPedidos->ConsultarPedidos(0, w.ChaveEmitente());
  EXPECT_EQ((std::vector<std::string>{"5001:CORVAN:1428.60", "5002:CORVAN:569.70", "5005:CORVAN:599.00"}),
            Pedidos());

  // The salesman filter adds to the centre filter and does not replace it: 5002 is left, still
  // with its CORVAN row alone.
  w.PaginaPedidos->CVendedor->setCurrentIndex(1);
  w.PaginaPedidos->ConsultarPedidos(0, w.ChaveEmitente());
  EXPECT_EQ(std::vector<std::string>{"5002:CORVAN:569.70"}, Pedidos());
}

TEST_F(PaginaPedidosTest, TheOrderNumberBox) {
  Digitar("5003");
  EXPECT_EQ(std::vector<std::string>{"5003:COMERCIAL:149.90"}, Pedidos());

  // An order that is not found empties the list, in contrast to the invalid number tested below.
  prompter->Espera(TTipoPrompt::Informacao, "Pedido não encontrado");
  Digitar("4999");  // closed
  EXPECT_TRUE(Pedidos().empty());

  // Fills the list again, so that the check after "abc" can tell an untouched list from an empty
  // one.
  Digitar("5001");
  prompter->Espera(TTipoPrompt::Informacao, "Número de pedido inválido.");
  Digitar("abc");
  EXPECT_EQ(std::vector<std::string>{"5001:CORVAN:1428.60"}, Pedidos()) << "the list stays as it was";

  Digitar("0");  // 0 is no order number: the period
  EXPECT_EQ(5u, Pedidos().size());
}

TEST_F(PaginaPedidosTest, TheConsultarButton) {
  w.PaginaPedidos->EPedido->setText(QStringLiteral("5005"));
  QTest::mouseClick(w.PaginaPedidos->BtConsultar3, Qt::LeftButton);
  EXPECT_EQ(std::vector<std::string>{"5005:CORVAN:599.00"}, Pedidos());
  // An empty box counts as no order number, so the button falls back to the period and lists five
  // rows.
  w.PaginaPedidos->EPedido->clear();
  QTest::mouseClick(w.PaginaPedidos->BtConsultar3, Qt::LeftButton);
  EXPECT_EQ(5u, Pedidos().size());
  // Digits mixed with letters: the conversion error reaches the application's handler.
  w.PaginaPedidos->EPedido->setText(QStringLiteral("50x1"));
  // Unlike "abc" entered with Return, which gets the page's own message, this text fails in the
  // number conversion, and the handler adds its closing sentence after a blank line.
  prompter->Espera(TTipoPrompt::Erro,
                   "'50x1' não é um número inteiro válido\n\nPara mais informações fale com o Administrador do Sistema");
  QTest::mouseClick(w.PaginaPedidos->BtConsultar3, Qt::LeftButton);
}

TEST_F(PaginaPedidosTest, TheCurrentOrdersProducts) {
  Digitar("5001");
  // Stops the test here if searching for the order did not open the product query as well, since
  // the steps below read from it.
  ASSERT_TRUE(w.PaginaPedidos->Qry_Produtos_Pedido->Active());
  EXPECT_EQ("<B>PRODUTOS DO PEDIDO: 5001</B>", w.PaginaPedidos->PanelProdutos->text().toStdString());
  std::vector<std::string> nomes;
  hostdb::TQuorIBQuery& p = *w.PaginaPedidos->Qry_Produtos_Pedido;
  for (p.First(); !p.Eof(); p.Next())
    nomes.push_back(p.FieldByName("NOME").AsString() + " " + p.FieldByName("TOTAL").AsCurrency().ToString(2));
  // The three lines add up to the order's total in the upper list: 799.00 + 239.60 + 390.00 =
  // 1428.60.
  EXPECT_EQ((std::vector<std::string>{"CADEIRA DE RODAS INFANTIL 799.00", "PASTILHA DE FREIO DIANTEIRA 239.60",
                                      "ÓLEO LUBRIFICANTE 20W50 1L 390.00"}),
            nomes);
  EXPECT_EQ(3, w.PaginaPedidos->Grade1->model()->rowCount());
  EXPECT_EQ("CFOP_DENTRO_UF", w.PaginaPedidos->Qry_Produtos_Pedido->FieldByName("CFOP_DENTRO_UF").FieldName());

  // Moving to another order loads its products.
  w.PaginaPedidos->ConsultarPedidos(0, w.ChaveEmitente());
  // Grid rows count from 0 and 5002 takes two of them, so row 3 is order 5003 and record 4 of the
  // query.
  w.PaginaPedidos->Grade->selectRow(3);
  EXPECT_EQ(4, w.PaginaPedidos->Qry_Pedidos->RecNo());
  EXPECT_EQ("<B>PRODUTOS DO PEDIDO: 5003</B>", w.PaginaPedidos->PanelProdutos->text().toStdString());
  EXPECT_EQ(1, w.PaginaPedidos->Qry_Produtos_Pedido->RecordCount());
}

TEST_F(PaginaPedidosTest, ChoosingAnotherIssuerRerunsTheListAndReconfiguresTheComponent) {
  // Leaves a number in the box to show that changing the issuer clears it; with it still there the
  // list would hold one order instead of five.
  w.PaginaPedidos->EPedido->setText(QStringLiteral("5001"));
  w.CRazao->setCurrentIndex(1);
  w.CRazaoChange();
  EXPECT_EQ("", w.PaginaPedidos->EPedido->text().toStdString());
  EXPECT_EQ("DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA", w.ChaveEmitente());
  EXPECT_EQ(5u, Pedidos().size());
  // The NF-e component takes its state from the chosen issuer, here RN, so the configuration must
  // be renewed together with the list.
  EXPECT_EQ("RN", w.NfeConsulta->Configuracoes().WebServices().UF());
  EXPECT_FALSE(plugin::Estado().fatorPreco);
}

}  // namespace

TEST_F(PaginaPedidosTest, TheGridsPaintTheirRowsAndSortByTheClickedTitle) {
  {
    // Gives order 5003 an invoice number, which is what changes its colours. The commit and the
    // end of the block come before the new search, so the page reads the changed row.
    vst_test::GravacaoTeste g(*w.AIBZendro);
    g.Executar("UPDATE PEDIDOS_MESTRE SET NUMERO_NFE = 1001 WHERE PEDIDO = 5003");
    g.tr.Commit();
  }
  w.PaginaPedidos->ConsultarPedidos(0, w.ChaveEmitente());
  const QAbstractItemModel& m = *w.PaginaPedidos->Grade->model();
  auto pedido = [&](int l) { return m.data(m.index(l, 1)).toString().toStdString(); };
  auto cor = [&](int l, int papel) { return m.data(m.index(l, 0), papel).value<QColor>(); };
  // The row is looked up by order number instead of being fixed. If 5003 is not listed the value
  // stays -1, and the assertion stops the test before it is used as an index.
  int comNota = -1;
  for (int l = 0; l < m.rowCount(); ++l)
    if (pedido(l) == "5003") comNota = l;
  ASSERT_GE(comNota, 0);
  EXPECT_EQ(cor(comNota, Qt::BackgroundRole), QColor(255, 255, 0));
  EXPECT_EQ(cor(comNota, Qt::ForegroundRole), QColor(255, 0, 0));
  // Picks a row other than 5003 to show the normal colours: row 0, or row 1 if 5003 is at the top.
  // CorAlternada counts from 1, hence the + 1.
  const int outra = comNota == 0 ? 1 : 0;
  EXPECT_EQ(cor(outra, Qt::BackgroundRole), plugin::CorAlternada(outra + 1));
  EXPECT_FALSE(m.data(m.index(outra, 0), Qt::ForegroundRole).isValid());

  w.PaginaPedidos->Grade->horizontalHeader()->sectionClicked(1);  // PEDIDO
  std::vector<std::string> ordem;
  for (int l = 0; l < m.rowCount(); ++l) ordem.push_back(pedido(l));
  // Comparing as text is enough because the order numbers all have four digits. The two equal
  // entries for 5002 still count as sorted.
  EXPECT_TRUE(std::is_sorted(ordem.begin(), ordem.end()));
  EXPECT_EQ(cor(0, Qt::BackgroundRole), plugin::CorAlternada(1));

  // Loads the products of the order that is current after the sort, so the lower grid has a row
  // whose colour can be checked.
  w.PaginaPedidos->ConsultarProdutosPedido();
  const QAbstractItemModel& p = *w.PaginaPedidos->Grade1->model();
  ASSERT_GT(p.rowCount(), 0);
  EXPECT_EQ(p.data(p.index(0, 0), Qt::BackgroundRole).value<QColor>(), plugin::CorAlternada(1));
}
