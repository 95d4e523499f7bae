#pragma once
// The issued-invoice list: its statement from the page's filters, its totals,
// and the invoice selection list over its rows.
#include <string>
#include <vector>

class QColor;

namespace rtl {
class TClientDataSet;
}

namespace plugin {

struct TFiltroNFe {
  bool autorizadas = true, rejeitadas = true, canceladas = true, outro = true;
  bool entradas = true, saidas = true;
  int pessoa = 0;   // 0 all, 1 natural, 2 legal
  int destino = 0;  // 0 all, 1 internal, 2 interstate
  std::string tipo = "TODAS";
  std::string estabelecimento = "TODOS";
  bool selecao = false;  // "Seleção"
  bool cliente = true;   // "Associar cliente"
  bool porStatus = false;
};

struct TConsultaNFe {
  std::vector<std::string> linhas;  // empty when no status is ticked
  // Parameters besides xDATA1, xDATA2 and xEMITENTE: the purpose and the
  // establishment are bound, never written into the statement.
  bool comTipo = false;            // xTIPO
  bool comEstabelecimento = false;  // xTIPO_ESTABELECIMENTO
};

TConsultaNFe MontarConsultaNFe(const TFiltroNFe& filtro);

struct TTotaisNFe {
  double icms = 0, icmsSt = 0, frete = 0, totalNfe = 0, desconto = 0, imp = 0, ipi = 0, cofins = 0,
         pisSt = 0, cofinsSt = 0, seguro = 0, pis = 0, issqn = 0, monofasico = 0;
  double dentroCpf = 0, dentroCnpj = 0, foraCpf = 0, foraCnpj = 0;  // authorised only
  int quantidade = 0;
};

// Over every row of the list; the list returns to its first row.
TTotaisNFe TotalizarNFe(rtl::TClientDataSet& lista, const std::string& ufEmitente);
// The amount mask of the panel and the grid.
inline constexpr const char* kMascaraValorNFe = "#,###,###,##0.00";
std::string FormatarValorNFe(double v);

// The current row's key in the "NFE" selection list (in memory only).
void AlternarSelecaoNFe(rtl::TClientDataSet& lista);
bool NFeSelecionada(const rtl::TClientDataSet& lista);
// "Individual - F5": toggles the current row and moves to the next.
void SelecaoIndividualNFe(rtl::TClientDataSet& lista);
// "Todos - F6": an empty selection takes every listed row, else it is cleared whole.
void SelecaoTodosNFe(rtl::TClientDataSet& lista);

// The grid's colours of a visible row (0-based), each rule over the one
// before: alternation by record number, a blue font when the invoice has a
// monofásico total, red with a white font when it is in the selection.
void CoresLinhaNFe(const rtl::TClientDataSet& lista, int linha, QColor& fundo, QColor& fonte);

}  // namespace plugin
