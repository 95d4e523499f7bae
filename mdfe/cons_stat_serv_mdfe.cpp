/*
 * Writes the service-status request, which holds only the environment and the fixed service word,
 * and leaves reading the answer to the core, naming just the root element it must look for.
 */
#include "mdfe/cons_stat_serv_mdfe.h"

#include "mdfe/mensagem_mdfe.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

bool TConsStatServ::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.GerarGrupo(Raiz("consStatServMDFe", Versao));
  g.GerarCampo(fcTexto, "DP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "DP04", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
  g.GerarGrupo("/consStatServMDFe");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsStatServ::LerXML() { return LerRetorno("retConsStatServMDFe"); }

}  // namespace mdfe
