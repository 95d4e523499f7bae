#include "mdfe/cons_sit_mdfe.h"

#include "foundation/chave_acesso.h"
#include "mdfe/mensagem_mdfe.h"
#include "rtl/text.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

bool TConsSitMDFe::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.GerarGrupo(Raiz("consSitMDFe", Versao));
  g.GerarCampo(fcTexto, "CP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "CP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  const std::string chave = rtl::KeepDigits(chMDFe);
  g.GerarCampo(fcDigitos, "CP05", "chMDFe", 44, 44, 1, chave, "Chave do CTe");
  if (!ValidarChaveAcesso(chave)) g.GerarAlerta("CP05", "chMDFe", "Chave do CTe", "Chave do MDFe inválida");
  g.GerarGrupo("/consSitMDFe");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsSitMDFe::LerXML() {
  return LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retConsSitMDFe").empty()) return false;
    LerCabecalho(L, "retConsSitMDFe", *this);
    cUF = Inteiro(L, "cUF");
    if (cStat == 100 || cStat == 132) {
      std::string prot = L.ExtrairGrupo(1, "protMDFe");
      if (!prot.empty()) {
        XMLprotMDFe = std::move(prot);
        if (!L.ExtrairGrupo(2, "infProt").empty()) LerInfProt(L, protMDFe);
        chMDFe = protMDFe.chMDFe;
      }
    }
    procEventoMDFe.Clear();
    for (int i = 1;; ++i) {
      std::string evento = L.ExtrairGrupo(1, "procEventoMDFe", {}, i);
      if (evento.empty()) break;
      TRetEventoMDFe& r = procEventoMDFe.Add().RetEventoMDFe;
      r.Leitor().Arquivo = evento;
      r.XML = std::move(evento);
      r.LerXML();
    }
    return true;
  });
}

}  // namespace mdfe
