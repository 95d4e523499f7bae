#pragma once
// "Emitir NF-e Complementar (CE)" of the issued-invoice page.
#include <string>

namespace hostdb {
class TQuorIBQuery;
}

namespace nfe {
class TNFe;
}

namespace plugin {

class TPaginaNFeEmitidas;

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
// `pedidos` and `itens` are the orders page's lists, whose columns the rebuilt
// order and item take.
void EmitirNFeComplementar(TPaginaNFeEmitidas& pagina, hostdb::TQuorIBQuery& pedidos,
                           hostdb::TQuorIBQuery& itens);

}  // namespace plugin
