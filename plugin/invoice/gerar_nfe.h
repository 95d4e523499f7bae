#pragma once
// The invoice generator: one order of the host (its row, its item rows and
// the issuers' rows) and the values of the invoice-data dialog become one
// NF-e of model 55 in the component's invoice list, which then sends it.
#include <string>
#include <vector>

#include "rtl/data_set.h"
#include "rtl/numbers.h"

namespace hostdb {
class TIBDatabase;
}

namespace nfe {
class TVstNFe;
}

namespace plugin {

// What the invoice-data dialog (or the complementary invoice) gives.
struct TDadosGeracaoNFe {
  bool notaFilial = false;         // "Nota para Filial": prices at branch cost
  bool fatorPreco = false;         // the issuer's CAT = "SIM"
  std::string emitente;            // the issuer key (legal name)
  std::string naturezaOperacao;
  std::string transportador;       // carrier name
  std::string placa;
  std::string ufVeiculo;
  std::string cpfCnpjTransportador;
  std::string especie;
  std::string marca;
  std::string numeracao;
  std::string chaveComplementada;  // purpose 1
  int numero = 0;
  int indiceTipo = 0;              // 0 "SAIDA", 1 "ENTRADA"
  int indiceFinalidade = 0;        // 0 NORMAL, 1 COMPLEMENTAR, 2 AJUSTE, 3 DEVOLUCAO
  int indiceTransporte = 0;        // 0 "EMITENTE", 1 "DESTINATÁRIO"
  int quantidadeVolumes = 0;
  rtl::Currency desconto;          // percentage
  rtl::Currency pesoLiquido;
  rtl::Currency pesoBruto;
  std::vector<std::string> informacoesAdicionais;
  std::string chaveDevolvida;      // purpose 3
  std::string numeroDevolvida;
  // The issuer CNPJ (as the CNPJ column holds it) whose imported goods of
  // origin 1 are written as origin 2 in the "00" and "60" cases; none when empty.
  std::string cnpjOrigemEstrangeira;
};

// Fills the component's invoice list with the invoice of the order (the list
// is cleared first). False, after the box "Emitente não encontrado", when no
// issuer row has the key; nothing is then changed. Raises on data that cannot
// make an invoice (an item of quantity 0, a field that is not a number).
bool MontarNFe(nfe::TVstNFe& nfe, rtl::TClientDataSet& pedido, rtl::TClientDataSet& itens,
               rtl::TClientDataSet& emitentes, const TDadosGeracaoNFe& dados);

// MontarNFe, then the component's send (lot 0, DANFE printed, asynchronous,
// not compressed); its result. The send's exceptions pass to the caller.
bool GerarNFe(nfe::TVstNFe& nfe, rtl::TClientDataSet& pedido, rtl::TClientDataSet& itens,
              rtl::TClientDataSet& emitentes, const TDadosGeracaoNFe& dados);

// ---- pieces of the generator, by themselves ----

// The item's description from its product fields and its CODIGO.
std::string DescricaoProduto(int codigo, const std::string& nome, const std::string& tipo,
                             const std::string& fabricante, const std::string& cor);
// The recipient's house number, left-filled with "0" to four characters.
std::string NumeroEnderecoDestinatario(const std::string& numero);
// Values formatted as the computer shows them (Brazilian separators).
std::string FormatarValor(const char* mascara, rtl::Currency valor);

// With the warehouse integration on, only an order the warehouse has checked
// may be invoiced: false (after its message) for the current order of
// `pedido` when it has not been.
bool LiberadoPeloWMS(const hostdb::TIBDatabase& banco, const rtl::TClientDataSet& pedido);

}  // namespace plugin
