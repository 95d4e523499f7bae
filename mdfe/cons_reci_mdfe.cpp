#include "mdfe/cons_reci_mdfe.h"

#include "mdfe/mensagem_mdfe.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

bool TConsReciMDFe::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.GerarGrupo(Raiz("consReciMDFe", Versao));
  g.GerarCampo(fcTexto, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcDigitos, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
  g.GerarGrupo("/consReciMDFe");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsReciMDFe::LerXML() {
  return LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retConsReciMDFe").empty()) return false;
    versao = Versao(L, "retConsReciMDFe");
    tpAmb = Ambiente(L);
    verAplic = Texto(L, "verAplic");
    nRec = Texto(L, "nRec");
    cStat = Inteiro(L, "cStat");
    xMotivo = Texto(L, "xMotivo");
    cUF = Inteiro(L, "cUF");
    cMsg = cStat;
    xMsg = xMotivo;
    ProtMDFe.Clear();
    if (cStat != 104) return true;
    for (int i = 1;; ++i) {
      std::string prot = L.ExtrairGrupo(1, "protMDFe", {}, i);
      if (prot.empty()) break;
      auto& item = ProtMDFe.Add();
      item.XMLprotMDFe = std::move(prot);
      if (!L.ExtrairGrupo(2, "infProt").empty()) LerInfProt(L, item);
    }
    return true;
  });
}

}  // namespace mdfe
