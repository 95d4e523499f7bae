#include "nfe/services/cons_reci_nfe.h"

#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"

namespace nfe {

using namespace foundation;

bool TConsReciNFe::GerarXML() {
  auto& g = gerador_;
  g.GerarGrupo(mensagem::Raiz("consReciNFe", Versao));
  g.GerarCampo(fcTexto, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcDigitos, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
  g.GerarGrupo("/consReciNFe");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsReciNFe::LerXml() {
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retConsReciNFe").empty()) return false;
    mensagem::LerCabecalho(L, "retConsReciNFe", *this);
    nRec = leitura::Texto(L, "nRec");
    cUF = leitura::Inteiro(L, "cUF");
    cMsg = leitura::Inteiro(L, "cMsg");
    xMsg = leitura::Texto(L, "xMsg");
    ProtNFe.Clear();
    if (cStat != 104) return true;
    for (int i = 1;; ++i) {
      std::string prot = L.ExtrairGrupo(1, "protNFe", {}, i);
      if (prot.empty()) break;
      auto& item = ProtNFe.Add();
      item.XMLprotNFe = std::move(prot);
      if (!L.ExtrairGrupo(2, "infProt").empty()) mensagem::LerInfProt(L, item);
    }
    return true;
  });
}

}  // namespace nfe
