/*
 * Walks an open list once and records where its numbering breaks; a closed or empty list gives
 * empty text.
 */
#include "plugin/reports/saltos.h"

#include "rtl/data_set.h"

namespace plugin::reports {

std::string SaltosNFe(rtl::TClientDataSet& q) {
  std::string texto;
  if (!q.Active()) return texto;
  q.First();
  if (q.Eof()) return texto;
  int64_t esperado = q.FieldByName("NUMERO").AsInteger();
  for (; !q.Eof(); q.Next()) {
    const int64_t numero = q.FieldByName("NUMERO").AsInteger();
    // Numbers 5, 6, 9, 10, 12 give CR 7 and CR 11.
    if (numero != esperado) {
      texto += "\r" + std::to_string(esperado);
      esperado = numero;
    }
    ++esperado;
  }
  q.First();
  return texto;
}

}  // namespace plugin::reports
