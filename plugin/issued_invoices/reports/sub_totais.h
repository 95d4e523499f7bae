#pragma once
// Value sub-totals of invoices by product line, destination, customer kind,
// PIS code, the CST 60/CFOP 6404 sales billed as 00/6102, and the imported
// families of CFOP 5405.
#include <functional>
#include <string>

#include "rtl/numbers.h"

namespace nfe {
class TNFe;
}

namespace plugin::reports {

struct TSubTotais {
  // [0] inside the state, CPF; [1] inside, CNPJ; [2] outside, CPF; [3] outside, CNPJ.
  rtl::Currency bicicletas[4], motos[4];
  rtl::Currency basePis01, basePis04, valorProduto01, valorProduto04;
  rtl::Currency venda606102, base606102, icms606102;
  rtl::Currency pneus, camaras, pecas;
};

// The product line (PRODUTOS.FILO) of a product code.
using TLinhaProduto = std::function<std::string(const std::string& cProd)>;

// Adds the invoice's items; `ufDestino` and `pessoa` are the list row's
// UF_DESTINO ("RN" is inside the state) and PESSOA_F_J ("F" or "J").
void SomarSubTotais(const nfe::TNFe& nota, const std::string& ufDestino, const std::string& pessoa,
                    const TLinhaProduto& linhaProduto, TSubTotais& t);

// The notice's text, lines separated by CR.
std::string TextoSubTotais(const TSubTotais& t);

}  // namespace plugin::reports
