/*
 * Turns one integrator command into XML through group and field calls on a TGerador held by
 * reference. IniciarXML leaves its nested groups open, each TParametro call adds one complete
 * child, and FinalizarXML closes them from the inside out, so the calls must come in that order on
 * the same writer.
 */
#include "dfe/fis_vfpe.h"

#include "rtl/numbers.h"

namespace dfe {

namespace {

// An attribute value in double quotes. The names are the program's own, but
// a quote or markup character in one must not break the command's XML.
std::string Atributo(std::string_view Nome, std::string_view Valor) {
  std::string r(Nome);
  r += "=\"";
  for (char c : Valor) {
    // Each source character is handled once, so the ampersand of an inserted entity is not escaped
    // again: A&B becomes A&amp;B.
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  r += '"';
  return r;
}

}  // namespace

void TMetodo::IniciarXML(int Identificador, std::string_view NomeComponente,
                         std::string_view NomeMetodo) {
  FGerador.GerarGrupo("Integrador");
  FGerador.GerarGrupo("Identificador");
  FGerador.GerarCampo(foundation::fcTexto, "", "Valor", 1, 99, 1, rtl::IntToStr(Identificador),
                      "Valor do Identificador");
  FGerador.GerarGrupo("/Identificador");
  FGerador.GerarGrupo("Componente " + Atributo("Nome", NomeComponente));
  FGerador.GerarGrupo("Metodo " + Atributo("Nome", NomeMetodo));
  if (ComParametros) FGerador.GerarGrupo("Parametros");
}

void TMetodo::FinalizarXML() {
  // ComParametros must still hold the value IniciarXML saw, or the Parametros tags would not pair.
  if (ComParametros) FGerador.GerarGrupo("/Parametros");
  FGerador.GerarGrupo("/Metodo");
  FGerador.GerarGrupo("/Componente");
  FGerador.GerarGrupo("/Integrador");
}

void TParametro::GerarXML(std::string_view Nome, std::string_view Valor,
                          foundation::TFormatoCampo Tipo, bool PrepararTexto) {
  FGerador.GerarGrupo("Parametro");
  FGerador.GerarCampo(Tipo, "", "Nome", 1, 99, 1, Nome, "Nome do Parâmetro");
  FGerador.GerarCampo(Tipo, "", "Valor", 1, 99, 1, Valor, "Valor do Parâmetro", PrepararTexto);
  FGerador.GerarGrupo("/Parametro");
}

}  // namespace dfe
