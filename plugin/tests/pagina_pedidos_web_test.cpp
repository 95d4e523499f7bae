// The orders page when the host database is read through the host's web
// server (the local double on 127.0.0.1): the order list comes through the
// server, and an order's products only when the products button asks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <algorithm>

#include "hostdb/quor_ib_query.h"
#include "hostdb/zendro_consts.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/shell/form_principal.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/ini.h"
#include "web_server_double.h"

namespace {

class PaginaPedidosWebTest : public ::testing::Test {
protected:
  PaginaPedidosWebTest() {
    rtl::TMemIniFile ini(hostdb::ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
    ini.WriteString(hostdb::kSecaoGeral, hostdb::kChaveWebServerActive, "1");
    ini.WriteString(hostdb::kSecaoGeral, hostdb::kChaveURLBase, servidor.BaseUrl());
    ini.UpdateFile();
    servidor.LoginPassword = "";
    w.ConectarBancos(bancos.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    w.PaginaPedidos->CarregarVendedores();
    w.PaginaPedidos->DPedidos1->setDate(QDate(2024, 3, 1));
    w.PaginaPedidos->DPedidos2->setDate(QDate(2024, 3, 31));
  }

  // The statements of the products of an order that reached the server.
  std::vector<std::string> PedidosDeProdutos() {
    std::vector<std::string> r;
    for (const auto& req : servidor.Requests()) {
      const auto q = req.form.find("q");
      if (q != req.form.end() && q->second.find("PEDIDOS_PRODUTOS.CODIGO, PRODUTOS.NOME") != std::string::npos)
        r.push_back(q->second);
    }
    return r;
  }

  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  hostdb::test::WebServerDouble servidor;
  vst_test::PrompterNoEscopo prompter;
  plugin::TFormPrincipal w{nullptr};
};

TEST_F(PaginaPedidosWebTest, ProductsAreFetchedOnlyByTheButton) {
  w.PaginaPedidos->ConsultarPedidos(0, w.ChaveEmitente());
  hostdb::TQuorIBQuery& pedidos = *w.PaginaPedidos->Qry_Pedidos;
  ASSERT_TRUE(pedidos.Active());
  ASSERT_GE(pedidos.RecordCount(), 2);
  const auto requisicoes = servidor.Requests();
  EXPECT_TRUE(std::any_of(requisicoes.begin(), requisicoes.end(), [](const auto& r) {
    const auto q = r.form.find("q");
    return q != r.form.end() && q->second.find("FROM PEDIDOS_MESTRE") != std::string::npos;
  }));
  EXPECT_FALSE(w.PaginaPedidos->Qry_Produtos_Pedido->Active());
  pedidos.Next();
  EXPECT_FALSE(w.PaginaPedidos->Qry_Produtos_Pedido->Active());
  EXPECT_TRUE(PedidosDeProdutos().empty());

  const int pedido = pedidos.FieldByName("PEDIDO").AsInteger();
  w.PaginaPedidos->BtProdutos->click();
  ASSERT_TRUE(w.PaginaPedidos->Qry_Produtos_Pedido->Active());
  EXPECT_GT(w.PaginaPedidos->Qry_Produtos_Pedido->RecordCount(), 0);
  const std::vector<std::string> pedidosProdutos = PedidosDeProdutos();
  ASSERT_EQ(pedidosProdutos.size(), 1u);
  EXPECT_NE(pedidosProdutos[0].find(std::to_string(pedido)), std::string::npos) << pedidosProdutos[0];

  // Another row: the products of the last one are not left on show.
  pedidos.First();
  EXPECT_FALSE(w.PaginaPedidos->Qry_Produtos_Pedido->Active());
  EXPECT_EQ(PedidosDeProdutos().size(), 1u);
}

}  // namespace
