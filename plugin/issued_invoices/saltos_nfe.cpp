/*
 * Finds gaps in a list's invoice numbers and reports them in an error box, staying silent when
 * there are none.
 */
#include "plugin/issued_invoices/saltos_nfe.h"

#include "plugin/shell/prompter.h"
#include "rtl/data_set.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

std::string SaltosNFe(rtl::TClientDataSet& lista) {
  std::string saltos;
  if (!lista.Active()) return saltos;
  lista.First();
  int esperado = lista.Eof() ? 0 : lista.FieldByName("NUMERO").AsInteger();
  for (; !lista.Eof(); lista.Next()) {
    const int numero = lista.FieldByName("NUMERO").AsInteger();
    if (numero != esperado) {
      // For 10, 11, 14, 15 the result is "\n12": 12 was expected at 14, and counting resumes from
      // 14.
      saltos += "\n" + rtl::IntToStr(esperado);
      esperado = numero;
    }
    ++esperado;
  }
  lista.First();
  return saltos;
}

void MostrarSaltosNFe(rtl::TClientDataSet& lista) {
  const std::string saltos = SaltosNFe(lista);
  if (!rtl::Trim(saltos).empty()) MostrarErro("Há um salto de notas: " + saltos);
}

}  // namespace plugin
