#pragma once
// The road manifest built from what the manifest dialog collected and the
// issuer's row, in the manifest list of the dialog's component, and sent.
#include <string>
#include <vector>

#include "plugin/configuration/configurar_componentes.h"

namespace mdfe {
class TVstMDFe;
}

namespace plugin {

// The chosen vehicle's columns (all empty or zero until one is chosen).
struct TVeiculoMDFe {
  std::string codigo, placa, ufPlaca;
  int tara = 0;
  std::string renavam;
  int capacidadeKg = 0, capacidadeM3 = 0;
  std::string tipoRodado, tipoCarroceria, rntrc, tipoProprietario, proprietario, ufProprietario,
      cpfCnpjProprietario, ieProprietario;
};

// One node of the invoice tree: a municipality ("CODIGO | NOME") over its
// invoices (the access key) over their two values ("TOTAL = ...", "PESO = ...").
struct TNoMDFe {
  std::string texto;
  std::vector<TNoMDFe> filhos;
};

struct TDadosMDFe {
  int numero = 0;
  TVeiculoMDFe veiculo;
  std::string ufDescarregamento;
  std::vector<std::string> condutores;  // "CPF | NOME"
  std::vector<std::string> percurso;    // state abbreviations in order of passage
  TLinhaEmitente emitente;
  std::vector<TNoMDFe> notas;
  std::vector<std::string> observacoes;
};

// The tree's value text of an amount ("#,###,###,#00.00", Brazilian separators).
std::string FormatarValorMDFe(double v);

// Fills the single manifest of the component's list (cleared first). A value
// or code that does not convert raises EConvertError with the manifest half-filled.
void PreencherMDFe(mdfe::TVstMDFe& componente, const TDadosMDFe& dados);

// PreencherMDFe, then the component's send (lot 0, printing on): its result.
bool GerarMDFe(mdfe::TVstMDFe& componente, const TDadosMDFe& dados);

}  // namespace plugin
