/*
 * Writes the status request into the generator as one group of three fields, reporting success
 * only when the alert list is empty, and leaves reading the answer to the shared base, which gets
 * the root name.
 */
#include "nfe/services/cons_stat_serv.h"

#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"

namespace nfe {

using namespace foundation;

bool TConsStatServ::GerarXML() {
  auto& g = gerador_;
  g.GerarGrupo(mensagem::Raiz("consStatServ", Versao));
  g.GerarCampo(fcTexto, "FP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcInteiro, "FP04", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  g.GerarCampo(fcTexto, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
  g.GerarGrupo("/consStatServ");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsStatServ::LerXml() { return LerRetorno("retConsStatServ"); }

}  // namespace nfe
