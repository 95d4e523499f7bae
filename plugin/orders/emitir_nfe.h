#pragma once
// The NF-e command from the current order of the orders page: the order's
// checks, then the invoice-data dialog prepared with what can be proposed.
#include <memory>
#include <string>

namespace hostdb {
class TIBDatabase;
}

namespace nfe {
class TNFe;
}

namespace plugin {

class TFormPrincipal;
class TFormNFe;

// The dialog for the current order, filled and not yet shown; nullptr when a
// check stopped the command (its message already shown).
std::unique_ptr<TFormNFe> PrepararNFePedido(TFormPrincipal& w);

// The order's weight in kilograms: its items weighed in grams / 1000 plus
// those in kilograms (other units count nowhere); 0 through the web server.
double PesoPedido(const hostdb::TIBDatabase& banco, int pedido);

// BtNfeClick: the dialog shown modally, then the order list reopened for the issuer.
void EmitirNFePedido(TFormPrincipal& w);

// What a complementary invoice takes from the invoice it complements.
struct TDadosNFeComp {
  std::string nome, cnpjCpf, ie, fone;
  int cep = 0;
  std::string uf, municipio, logradouro, bairro;
  int codigoMunicipio = 0;
  std::string complemento, numero;
  std::string transportador, placa, ufPlaca, cnpjCpfTransportador;
  std::string especie, marca, numeracao;  // of the first volume
  int modalidadeFrete = 0;                // 1 freight by the recipient, else 0
  int quantidadeVolumes = 0;
  std::string ncm;                        // of the first item
};
// Raises when the invoice has no volume or no item.
TDadosNFeComp LerDadosNFeComp(const nfe::TNFe& nfe);

// "Emitir NF-e Complementar (CE)": the main window's component configured for
// the selected issuer, then a complementary invoice for the current row of
// the issued-invoice list, rebuilt from that invoice's saved XML as one order
// of one item and sent at once with the number the user confirms.
void EmitirNFeComplementar(TFormPrincipal& w);

}  // namespace plugin
