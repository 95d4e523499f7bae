#pragma once
// Pieces every document family's web-service clients share: the answer
// element taken out of a SOAP answer, and the receipt-polling loop.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace dfe {

// The content of the first element of Resposta named by one of Nomes (tried
// in that order; any namespace prefix), its own tags excluded. A content that
// holds the answer as escaped text (no markup, "&lt;") is unescaped once.
// Empty when none of the elements is present.
std::string ConteudoDoElemento(std::string_view Resposta,
                               std::initializer_list<std::string_view> Nomes);

// Sleeps the calling thread for the milliseconds given.
using TDormir = std::function<void(uint32_t Milissegundos)>;
void DormirDeVerdade(uint32_t Milissegundos);

struct TConsultaRecibo {
  // One query; gives the answer's status code.
  std::function<int()> Consultar;
  // The codes that say the lot is still being processed (another query follows).
  std::set<int> EmProcessamento;
  uint32_t AguardarAntes = 0;   // milliseconds before the first query
  int Tentativas = 5;           // further queries allowed
  uint32_t Intervalo = 1000;    // milliseconds between queries, never below 1000
  TDormir Dormir;               // empty: DormirDeVerdade
};

// Waits AguardarAntes, then queries until the answer is not one of
// EmProcessamento or Tentativas further queries were made (at most
// Tentativas + 1 queries, Intervalo apart). Gives the last status code.
int ConsultarRecibo(const TConsultaRecibo& Parametros);

}  // namespace dfe
