/*
 * Writes the query for manifests not yet closed and reads its answer into a list of keys and
 * protocols.
 */
#include "mdfe/cons_mdfe_nao_enc.h"

#include "mdfe/mensagem_mdfe.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

bool TConsMDFeNaoEnc::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.GerarGrupo(Raiz("consMDFeNaoEnc", Versao));
  g.GerarCampo(fcTexto, "CP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "CP04", "xServ", 24, 24, 1, kServicoNaoEncerrados, "Descrição do serviço",
               false);  // the accent is part of the fixed text
  g.GerarCampoCNPJCPF("CP05", "CP05a", CNPJCPF, true, true);
  g.GerarGrupo("/consMDFeNaoEnc");
  // Alerts do not stop the writing, so the XML text is there even when the result is false.
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsMDFeNaoEnc::LerXML() {
  return LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retConsMDFeNaoEnc").empty()) return false;
    LerCabecalho(L, "retConsMDFeNaoEnc", *this);
    cUF = Inteiro(L, "cUF");
    // Cleared only once the root element is found; an answer without it leaves the previous list
    // in place.
    InfMDFe.Clear();
    // Occurrences are numbered from 1, and the first missing one ends the list. Each extraction
    // makes that infMDFe the group the two fields are read from.
    for (int i = 1;; ++i) {
      if (L.ExtrairGrupo(1, "infMDFe", {}, i).empty()) break;
      auto& item = InfMDFe.Add();
      item.chMDFe = Texto(L, "chMDFe");
      item.nProt = Texto(L, "nProt");
    }
    return true;
  });
}

}  // namespace mdfe
