/*
 * Reads event answers and saved events by giving the shared LerEventos the MDF-e parts: the
 * layout, the key member, the detail reader and two callbacks for the version and the
 * registrations.
 */
#include "mdfe/ret_env_evento_mdfe.h"

#include "mdfe/env_evento_mdfe.h"
#include "mdfe/mensagem_mdfe.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

namespace {

// What follows nSeqEvento in an event: the detail group and its version.
void LerDetalhe(TLeitor& L, TInfEvento& e) {
  // An event without detEvento keeps its detail fields as they were.
  if (L.ExtrairGrupo(3, "detEvento").empty()) return;
  e.versaoEvento = L.LerAtributo("versaoEvento", "detEvento").AsString();
  auto& d = e.detEvento;
  d.descEvento = Texto(L, "descEvento");
  d.nProt = Texto(L, "nProt");
  d.dtEnc = Data(L, "dtEnc");
  d.cUF = Inteiro(L, "cUF");
  d.cMun = Inteiro(L, "cMun");
  d.xJust = Texto(L, "xJust");
  d.xNome = Texto(L, "xNome");
  d.CPF = Texto(L, "CPF");
}

}  // namespace

bool TRetEventoMDFe::LerXML() {
  return LerEventos(
      kLeiauteEventoMDFe, &TInfEvento::chMDFe, LerDetalhe,
      [this](TLeitor& L, std::string_view Raiz) { versao = Versao(L, Raiz); },
      [this](TLeitor& L, TRetInfEvento& r) {
        // Must come first: it fills the registration whose values are copied to the answer below.
        LerRegistroEvento(L, r);
        tpAmb = r.tpAmb;
        cStat = r.cStat;
        xMotivo = r.xMotivo;
      });
}

}  // namespace mdfe
