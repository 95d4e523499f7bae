/*
 * Checks the query that plugin::MontarConsultaPedidos builds for the order list, without a
 * database. The query comes back as a vector of lines, so the tests address them by position: 32
 * lines of head, one or two selection lines, then a tail of four. The cases fix the firm filter,
 * the three selection modes and the failure on a salesman entry without a leading code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/orders/consulta_pedidos.h"
#include "rtl/exception.h"
#include "rtl/text.h"

namespace {

using plugin::TModoPedidos;

const char* kComercial = "CORVAN E LUDMAR COMERCIAL LTDA";
const char* kImportacao = "CORVAN E LUDMAR COMERCIO E IMPORTACAO LTDA";

TEST(ConsultaPedidos, FirmFilter) {
  // The two CORVAN E LUDMAR names decide the filter without cd: the second gives IMPORTADORA even
  // with LOJA 2. For other names cd decides, and LOJA 2 falls to the limit on the reference code.
  struct Caso {
    const char* razao;
    const char* entrada;
    const char* cd;
    const char* linha;
  } casos[] = {
      {kComercial, "CORVAN               | CORVAN E LUDMAR COMERCIAL LTDA", "CORVAN",
       "AND (PRODUTOS.CD = 'COMERCIAL')"},
      {kComercial, "IMPORTADORA          | CORVAN E LUDMAR COMERCIAL LTDA", "CORVAN",
       "AND (PRODUTOS.CD = 'IMPORTADORA')"},
      {kImportacao, "CORVAN               | x", "LOJA 2", "AND (PRODUTOS.CD = 'IMPORTADORA')"},
      {"RODAPLEX PNEUS LTDA", "RODAPLEX             | RODAPLEX PNEUS LTDA", "CORVAN",
       "AND (PRODUTOS.CD = 'CORVAN')"},
      {"RODAPLEX PNEUS LTDA", "RODAPLEX             | RODAPLEX PNEUS LTDA", "LOJA 2",
       "AND (PEDIDOS_PRODUTOS.CODIGO_REFERENCIA < 5000000)"},
      // The legal name is compared whole and case-sensitively.
      {"corvan e ludmar comercial ltda", "IMPORTADORA | x", "LOJA 2",
       "AND (PEDIDOS_PRODUTOS.CODIGO_REFERENCIA < 5000000)"},
  };
  for (const Caso& c : casos) {
    const auto consulta = plugin::MontarConsultaPedidos(0, 0, "TODOS", c.razao, c.entrada, c.cd);
    // The filter is third from the end, so counting from the back finds it however many selection
    // lines precede it.
    EXPECT_EQ(c.linha, consulta.linhas[consulta.linhas.size() - 3]) << c.razao << " / " << c.cd;
  }
}

TEST(ConsultaPedidos, TheThreeModes) {
  // An order number of 1 or more wins over the salesman, so 1520 with index 3 leaves codVendedor
  // at 0. A lower one, such as -5, counts as no order.
  struct Caso {
    int pedido;
    int indiceVendedor;
    const char* vendedor;
    TModoPedidos modo;
    std::vector<std::string> selecao;
    int codVendedor;
  } casos[] = {
      {1520, 3, "0012 - ANA", TModoPedidos::UmPedido, {"(PEDIDOS_MESTRE.PEDIDO =:xPEDIDO) AND"}, 0},
      {0, 2, "0012 - ANA", TModoPedidos::VendedorPeriodo,
       {"(PEDIDOS_MESTRE.COD_VENDEDOR =:xCOD_VENDEDOR) AND",
        "(PEDIDOS_MESTRE.DATA BETWEEN :xDATA1 AND :xDATA2) AND"},
       12},
      {0, 0, "TODOS", TModoPedidos::Periodo,
       {"(PEDIDOS_MESTRE.DATA BETWEEN :xDATA1 AND :xDATA2) AND"}, 0},
      {-5, 0, "TODOS", TModoPedidos::Periodo,
       {"(PEDIDOS_MESTRE.DATA BETWEEN :xDATA1 AND :xDATA2) AND"}, 0},
  };
  for (const Caso& c : casos) {
    const auto q = plugin::MontarConsultaPedidos(c.pedido, c.indiceVendedor, c.vendedor, "E", "x | E", "CD");
    EXPECT_EQ(c.modo, q.modo) << c.pedido;
    EXPECT_EQ(c.pedido >= 1 ? c.pedido : 0, q.pedido);
    EXPECT_EQ(c.codVendedor, q.codVendedor);
    // With two selection lines this is 32 + 2 + 4 = 38. ASSERT stops here because the indexes
    // below could run past a shorter vector.
    ASSERT_EQ(32 + c.selecao.size() + 4, q.linhas.size());
    EXPECT_EQ("SELECT", q.linhas[0]);
    EXPECT_EQ("(PEDIDOS_PRODUTOS.CODIGO = PRODUTOS.CODIGO) AND", q.linhas[31]);
    for (size_t i = 0; i < c.selecao.size(); ++i) EXPECT_EQ(c.selecao[i], q.linhas[32 + i]);
    EXPECT_EQ("(PEDIDOS_MESTRE.BAIXADO = 'NÃO')", q.linhas[32 + c.selecao.size()]);
    EXPECT_EQ("ORDER BY PEDIDOS_MESTRE.DATA", q.linhas.back());
  }
  // The columns stand as the order list's grid and the invoice command read them.
  const auto q = plugin::MontarConsultaPedidos(0, 0, "TODOS", "E", "x | E", "CD");
  const std::string texto = rtl::Join(q.linhas, "\n");
  EXPECT_NE(std::string::npos,
            texto.find("CLIENTES.FILIAL,\nCLIENTES.COMPLEMENTO,\nCLIENTES.NUMERO,\nPRODUTOS.CD,\n"
                       "SUM(PEDIDOS_PRODUTOS.QUANTIDADE * PEDIDOS_PRODUTOS.VALOR_UNITARIO) AS TOTAL\n"));
}

TEST(ConsultaPedidos, ASalesmanEntryWithoutACodeIsAConversionError) {
  EXPECT_THROW(plugin::MontarConsultaPedidos(0, 1, "ANA - 12", "E", "x | E", "CD"), rtl::EConvertError);
}

}  // namespace
