#pragma once
// The NF-e command from the current order of the orders page: the order's
// checks, then the invoice-data dialog prepared with what can be proposed.
#include <memory>

namespace hostdb {
class TIBDatabase;
}

namespace plugin {

class TFormNFe;
class TPaginaPedidos;

// The dialog for the current order, filled and not yet shown; nullptr when a
// check stopped the command (its message already shown).
std::unique_ptr<TFormNFe> PrepararNFePedido(TPaginaPedidos& p);

// The order's weight in kilograms: its items weighed in grams / 1000 plus
// those in kilograms (other units count nowhere); 0 through the web server.
double PesoPedido(const hostdb::TIBDatabase& banco, int pedido);

// BtNfeClick: the dialog shown modally, then the order list reopened for the issuer.
void EmitirNFePedido(TPaginaPedidos& p);

}  // namespace plugin
