/*
 * Writes the request for one manifest event. GerarXML empties the generator, works out the event
 * time and passes the layout table and GerarDetalhe to the shared GerarEvento, which builds the
 * common part and calls back for the detail group.
 */
#include "mdfe/env_evento_mdfe.h"

#include "foundation/time_zone.h"
#include "rtl/exception.h"

namespace mdfe {

using namespace foundation;

namespace {

// An event type outside these three writes no detail group at all and raises no error here.
void GerarDetalhe(TGerador& g, const TInfEvento& e) {
  const TDetEvento& d = e.detEvento;
  switch (e.tpEvento) {
    case teCancelamento:
      g.GerarGrupo("evCancMDFe");
      g.GerarCampo(fcTexto, "EP02", "descEvento", 5, 12, 1, e.DescEvento());
      g.GerarCampo(fcTexto, "EP03", "nProt", 15, 15, 1, d.nProt);
      g.GerarCampo(fcTexto, "EP04", "xJust", 15, 255, 1, d.xJust);
      g.GerarGrupo("/evCancMDFe");
      break;
    case teEncerramento:
      g.GerarGrupo("evEncMDFe");
      g.GerarCampo(fcTexto, "EP02", "descEvento", 5, 12, 1, e.DescEvento());
      g.GerarCampo(fcTexto, "EP03", "nProt", 15, 15, 1, d.nProt);
      g.GerarCampo(fcData, "EP04", "dtEnc", 10, 10, 1, d.dtEnc);
      g.GerarCampo(fcInteiro, "EP05", "cUF", 2, 2, 1, d.cUF);
      g.GerarCampo(fcInteiro, "EP06", "cMun", 7, 7, 1, d.cMun);
      g.GerarGrupo("/evEncMDFe");
      break;
    case teInclusaoCondutor:
      g.GerarGrupo("evIncCondutorMDFe");
      // The upper limit is 17 here, against 12 in the other two groups, because this description
      // is longer.
      g.GerarCampo(fcTexto, "EP02", "descEvento", 5, 17, 1, e.DescEvento());
      g.GerarGrupo("condutor");
      g.GerarCampo(fcTexto, "EP04", "xNome", 1, 60, 1, d.xNome);
      g.GerarCampo(fcTexto, "EP05", "CPF", 11, 11, 1, d.CPF);
      g.GerarGrupo("/condutor");
      g.GerarGrupo("/evIncCondutorMDFe");
      break;
    default:
      break;
  }
}

}  // namespace

bool TEventoMDFe::GerarXML() {
  // Thrown before the generator is emptied, so a previous text survives the failure.
  if (Evento.Count() == 0) throw rtl::Exception("Nenhum evento informado");
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.CaminhoTag.clear();

  TInfEventoCollectionItem& item = Evento[0];
  const TInfEvento& e = item.InfEvento;
  // The 1.00 layout has no offset; the 3.00 one takes the receiving state's.
  std::string momento = DataHoraParaISO(e.dhEvento);
  // Versao is compared as text: "3.0" would not match and would leave the time without an offset.
  if (Versao == "3.00") momento = dfe::DataHoraComFuso(e.dhEvento, e.cOrgao());
  GerarEvento(kLeiauteEventoMDFe, item, e.chMDFe, momento, GerarDetalhe);
  return g.ListaDeAlertas.Count() == 0;
}

}  // namespace mdfe
