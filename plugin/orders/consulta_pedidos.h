#pragma once
// The statement of the order list: its three modes (one order, salesman and
// period, period) and the per-firm product filter.
#include <string>
#include <string_view>
#include <vector>

class QColor;

namespace rtl {
class TClientDataSet;
}

namespace plugin {

enum class TModoPedidos { UmPedido, VendedorPeriodo, Periodo };

struct TConsultaPedidos {
  TModoPedidos modo = TModoPedidos::Periodo;
  std::vector<std::string> linhas;
  int pedido = 0;        // xPEDIDO (one order)
  int codVendedor = 0;   // xCOD_VENDEDOR (salesman and period)
  // xDATA1 and xDATA2 come from the period fields in the two period modes.
};

// "RODAPLEX", "COMERCIAL" or "IMPORTADORA", from the issuer key and the whole issuer entry.
std::string EtiquetaFirma(std::string_view razao, std::string_view entradaEmitente);
// The product filter line of a firm tag, by the selected distribution centre.
std::string LinhaFiltroFirma(std::string_view etiqueta, std::string_view cd);

// `numeroPedido` 1 or more is one order; else salesman and period when the
// salesman selector is not on its first entry ("TODOS"), whose first four
// characters are the salesman's code (EConvertError when they are no number).
TConsultaPedidos MontarConsultaPedidos(int numeroPedido, int indiceVendedor,
                                       std::string_view entradaVendedor, std::string_view razao,
                                       std::string_view entradaEmitente, std::string_view cd);

// The order grid's colours of a visible row (0-based): alternation by record
// number; an order that already has its invoice yellow with a red font.
void CoresLinhaPedido(const rtl::TClientDataSet& pedidos, int linha, QColor& fundo, QColor& fonte);

// The fixed statement of an order's products (parameter xPEDIDO).
const std::vector<std::string>& LinhasProdutosPedido();

}  // namespace plugin
