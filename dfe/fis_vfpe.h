#pragma once
// The writers of the fiscal integrator's command XML:
//   <Integrador><Identificador><Valor>session</Valor></Identificador>
//   <Componente Nome="..."><Metodo Nome="..."><Parametros>
//   <Parametro><Nome>..</Nome><Valor>..</Valor></Parametro> ...
//   </Parametros></Metodo></Componente></Integrador>
// Both write through the TGerador they are bound to (which they do not own).
#include <string>
#include <string_view>

#include "foundation/formato_campo.h"
#include "foundation/gerador.h"

namespace dfe {

class TMetodo {
public:
  explicit TMetodo(foundation::TGerador& AGerador) : FGerador(AGerador) {}

  // Whether the "Parametros" group is written.
  bool ComParametros = true;

  // Everything up to and including the "Parametros" start tag.
  void IniciarXML(int Identificador, std::string_view NomeComponente, std::string_view NomeMetodo);
  // The end tags of "Parametros" (when written), "Metodo", "Componente" and "Integrador".
  void FinalizarXML();

private:
  foundation::TGerador& FGerador;
};

class TParametro {
public:
  explicit TParametro(foundation::TGerador& AGerador) : FGerador(AGerador) {}

  // One "Parametro" element. The name always gets the writer's text
  // preparation; the value only when PrepararTexto.
  void GerarXML(std::string_view Nome, std::string_view Valor,
                foundation::TFormatoCampo Tipo = foundation::fcTexto, bool PrepararTexto = true);

private:
  foundation::TGerador& FGerador;
};

}  // namespace dfe
