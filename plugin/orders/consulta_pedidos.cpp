/*
 * Builds the SQL of the order list and of an order's products, and picks the colours of an order
 * row. The issuer gives a firm tag, the tag and the distribution centre give the product filter,
 * and the order number and salesman index give the mode. Values stay as named parameters, so the
 * caller must bind exactly those that the returned mode uses.
 */
#include "plugin/orders/consulta_pedidos.h"

#include <QColor>

#include "plugin/shell/grade.h"
#include "rtl/data_set.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

// The issuer key must match a full name exactly, otherwise the first tag stays. For the first name
// compared, the whole entry decides between COMERCIAL and IMPORTADORA.
std::string EtiquetaFirma(std::string_view razao, std::string_view entradaEmitente) {
  std::string etiqueta = "RODAPLEX";
  if (razao == "CORVAN E LUDMAR COMERCIAL LTDA") {
    etiqueta = "COMERCIAL";
    if (entradaEmitente.find("IMPORTADORA") != std::string_view::npos) etiqueta = "IMPORTADORA";
  }
  if (razao == "CORVAN E LUDMAR COMERCIO E IMPORTACAO LTDA") etiqueta = "IMPORTADORA";
  return etiqueta;
}

// The tag is tested before the centre, so `cd` has no effect for COMERCIAL or IMPORTADORA. The
// last case filters by reference code instead of centre: 4999999 is listed, 5000000 is not. Each
// line starts with AND because it follows the closing condition of the WHERE clause.
std::string LinhaFiltroFirma(std::string_view etiqueta, std::string_view cd) {
  if (etiqueta == "COMERCIAL") return "AND (PRODUTOS.CD = 'COMERCIAL')";
  if (etiqueta == "IMPORTADORA") return "AND (PRODUTOS.CD = 'IMPORTADORA')";
  if (cd == "CORVAN") return "AND (PRODUTOS.CD = 'CORVAN')";
  return "AND (PEDIDOS_PRODUTOS.CODIGO_REFERENCIA < 5000000)";
}

TConsultaPedidos MontarConsultaPedidos(int numeroPedido, int indiceVendedor,
                                       std::string_view entradaVendedor, std::string_view razao,
                                       std::string_view entradaEmitente, std::string_view cd) {
  TConsultaPedidos c;
  const std::string filtro = LinhaFiltroFirma(EtiquetaFirma(razao, entradaEmitente), cd);
  // The conditions here end in AND, so something must follow them. The joins are inner ones: an
  // order without products, or whose client or salesman is not found, does not appear.
  c.linhas = {"SELECT",
              "PEDIDOS_MESTRE.DATA,",
              "PEDIDOS_MESTRE.PEDIDO,",
              "PEDIDOS_MESTRE.NUMERO_NFE,",
              "PEDIDOS_MESTRE.ORDEM_ENTREGA,",
              "PEDIDOS_MESTRE.VOLUME,",
              "VENDEDORES.CODIGO AS COD_VENDEDOR,",
              "VENDEDORES.NOME,",
              "CLIENTES.CODIGO AS COD_CLIENTE,",
              "CLIENTES.NOME_RAZAO,",
              "CLIENTES.CPF_CNPJ,",
              "CLIENTES.RG_IE,",
              "CLIENTES.TELEFONE_COMERCIAL,",
              "CLIENTES.CEP,",
              "CLIENTES.ENDERECO,",
              "CLIENTES.NUMERO,",
              "CLIENTES.COMPLEMENTO,",
              "CLIENTES.BAIRRO,",
              "CLIENTES.UF,",
              "CLIENTES.CIDADE,",
              "CLIENTES.COD_CIDADE,",
              "CLIENTES.FILIAL,",
              "CLIENTES.COMPLEMENTO,",
              "CLIENTES.NUMERO,",
              "PRODUTOS.CD,",
              "SUM(PEDIDOS_PRODUTOS.QUANTIDADE * PEDIDOS_PRODUTOS.VALOR_UNITARIO) AS TOTAL",
              "FROM PEDIDOS_MESTRE, PEDIDOS_PRODUTOS, VENDEDORES, CLIENTES, PRODUTOS",
              "WHERE",
              "(PEDIDOS_MESTRE.PEDIDO = PEDIDOS_PRODUTOS.COD_PEDIDO) AND",
              "(PEDIDOS_MESTRE.COD_VENDEDOR = VENDEDORES.CODIGO) AND",
              "(PEDIDOS_MESTRE.COD_CLIENTE = CLIENTES.CODIGO) AND",
              "(PEDIDOS_PRODUTOS.CODIGO = PRODUTOS.CODIGO) AND"};
  // The order number takes precedence: with 15 typed, the salesman and the period are ignored.
  // Zero and negative numbers fall through to the period modes.
  if (numeroPedido >= 1) {
    c.modo = TModoPedidos::UmPedido;
    c.pedido = numeroPedido;
    c.linhas.push_back("(PEDIDOS_MESTRE.PEDIDO =:xPEDIDO) AND");
  } else if (indiceVendedor != 0) {
    c.modo = TModoPedidos::VendedorPeriodo;
    // Positions start at 1, so an entry beginning with "0012" gives the code 12.
    c.codVendedor = rtl::StrToInt(rtl::Utf8Copy(entradaVendedor, 1, 4));
    c.linhas.push_back("(PEDIDOS_MESTRE.COD_VENDEDOR =:xCOD_VENDEDOR) AND");
    c.linhas.push_back("(PEDIDOS_MESTRE.DATA BETWEEN :xDATA1 AND :xDATA2) AND");
  } else {
    // The mode keeps its default, Periodo.
    c.linhas.push_back("(PEDIDOS_MESTRE.DATA BETWEEN :xDATA1 AND :xDATA2) AND");
  }
  // This condition has no trailing AND: it closes the list that the mode lines continue, and the
  // filter brings its own AND.
  c.linhas.push_back("(PEDIDOS_MESTRE.BAIXADO = 'NÃO')");
  c.linhas.push_back(filtro);
  // The numbers are the positions of the 24 columns before the SUM, so a column added or removed
  // above must be matched here. PRODUTOS.CD is one of them: an order with products from two
  // centres gives two rows, each with its own total.
  c.linhas.push_back(
      "GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24");
  c.linhas.push_back("ORDER BY PEDIDOS_MESTRE.DATA");
  return c;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& LinhasProdutosPedido() {
  static const std::vector<std::string> linhas = {
      "SELECT",
      "PEDIDOS_PRODUTOS.CODIGO, PRODUTOS.NOME, PRODUTOS.TIPO, PRODUTOS.FABRICANTE, PRODUTOS.COR,",
      "PEDIDOS_PRODUTOS.QUANTIDADE, PEDIDOS_PRODUTOS.VALOR_UNITARIO,",
      "(PEDIDOS_PRODUTOS.QUANTIDADE * PEDIDOS_PRODUTOS.VALOR_UNITARIO) AS TOTAL,",
      "PRODUTOS.CFOP_DENTRO_UF, PRODUTOS.CFOP_FORA_UF, PRODUTOS.CST_ICMS, PRODUTOS.CST_IPI,",
      "PRODUTOS.CST_PIS, PRODUTOS.CST_COFINS, PRODUTOS.ICMS_FUF_CNPJ, PRODUTOS.ICMS_FUF_CPF,",
      "PRODUTOS.ICMS_DUF_CNPJ, PRODUTOS.ICMS_DUF_CPF, PRODUTOS.IPI, PRODUTOS.PIS, PRODUTOS.COFINS,",
      "PRODUTOS.ORIGEM_PRODUTO, PRODUTOS.UNIDADE, PRODUTOS.NCM, PEDIDOS_PRODUTOS.CAT,",
      "PRODUTOS.ICMS_ST, PEDIDOS_PRODUTOS.SEQUENCIA, PEDIDOS_PRODUTOS.CODIGO_REFERENCIA,",
      "PRODUTOS.FILO, PRODUTOS.CUSTO_FILIAL, PRODUTOS.EAN, PRODUTOS.CD, PRODUTOS.CEST",
      "FROM PEDIDOS_PRODUTOS, PRODUTOS",
      "WHERE",
      "(PEDIDOS_PRODUTOS.CODIGO = PRODUTOS.CODIGO) AND",
      "(PEDIDOS_PRODUTOS.COD_PEDIDO =:xPEDIDO)",
      "ORDER BY PRODUTOS.NOME, PRODUTOS.FABRICANTE, PRODUTOS.TIPO, PRODUTOS.COR"};
  return linhas;
}

void CoresLinhaPedido(const rtl::TClientDataSet& pedidos, int linha, QColor& fundo, QColor& fonte) {
  // The alternation works on record numbers from 1, so visible row 0 is passed as 1.
  fundo = CorAlternada(linha + 1);
  // The cell is read by row, so the colours depend on the row being painted and not on the current
  // record.
  const rtl::Variant& nfe = pedidos.Cell(linha, pedidos.FieldByName("NUMERO_NFE").Index());
  // A null or zero invoice number leaves the alternating background and the font colour the caller
  // passed in.
  if (!nfe.IsNull() && nfe.AsInteger() > 0) {
    fundo = QColor(255, 255, 0);
    fonte = QColor(255, 0, 0);
  }
}

}  // namespace plugin
