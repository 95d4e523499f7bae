/*
 * Asks for the situation of one invoice by its access key and reads the answer. The header is read
 * first because its cStat decides which parts are looked for next: the protocol, the cancellation,
 * or both. Events are read whatever the status, each by a reader of its own.
 */
#include "nfe/services/cons_sit_nfe.h"

#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"

namespace nfe {

using namespace foundation;

namespace {

// Status codes for which the answer is searched for a protNFe; with other codes the protocol
// members are not touched.
bool ComProtocolo(int cStat) {
  switch (cStat) {
    case 100: case 101: case 104: case 110: case 150:
    case 151: case 155: case 301: case 302: case 303:
      return true;
    default:
      return false;
  }
}

// These three codes are also in ComProtocolo, so a 101 answer is searched for both protocol and
// cancellation, a 100 answer for the protocol alone.
bool Cancelada(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

}  // namespace

bool TConsSitNFe::GerarXML() {
  auto& g = gerador_;
  g.GerarGrupo(mensagem::Raiz("consSitNFe", Versao));
  g.GerarCampo(fcTexto, "EP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  // Written as digits with a fixed length of 44.
  g.GerarCampo(fcDigitos, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
  g.GerarGrupo("/consSitNFe");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsSitNFe::LerXml() {
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retConsSitNFe").empty()) return false;
    mensagem::LerCabecalho(L, "retConsSitNFe", *this);
    nRec = leitura::Texto(L, "nRec");
    cUF = leitura::Inteiro(L, "cUF");
    dhRecbto = leitura::DataHora(L, "dhRecbto");
    chNfe = leitura::Texto(L, "chNFe");

    if (ComProtocolo(cStat)) {
      std::string prot = L.ExtrairGrupo(1, "protNFe");
      if (!prot.empty()) {
        // The whole element is kept as text, even when it has no infProt to fill protNFe from.
        XMLprotNFe = std::move(prot);
        if (!L.ExtrairGrupo(2, "infProt").empty()) mensagem::LerInfProt(L, protNFe);
      }
    }

    // Reset so that a status left by an earlier read is not taken for a cancellation in this
    // answer.
    retCancNFe.cStat = 0;
    if (Cancelada(cStat) && !L.ExtrairGrupo(1, "infCanc").empty()) {
      retCancNFe.tpAmb = mensagem::Ambiente(L);
      retCancNFe.verAplic = leitura::Texto(L, "verAplic");
      retCancNFe.cStat = leitura::Inteiro(L, "cStat");
      retCancNFe.xMotivo = leitura::Texto(L, "xMotivo");
      retCancNFe.cUF = leitura::Inteiro(L, "cUF");
      retCancNFe.chNFE = leitura::Texto(L, "chNFe");
      retCancNFe.dhRecbto = leitura::DataHora(L, "dhRecbto");
      retCancNFe.nProt = leitura::Texto(L, "nProt");
    }

    procEventoNFe.Clear();
    for (int i = 1;; ++i) {
      std::string evento = L.ExtrairGrupo(1, "procEventoNFe", {}, i);
      if (evento.empty()) break;
      TRetEventoNFe& r = procEventoNFe.Add().RetEventoNFe();
      // The copy for the event's own reader must come before the move into XML, which gives up the
      // local text.
      r.Leitor().Arquivo = evento;
      r.XML = std::move(evento);
      // The result is not checked: the event stays in the list with its XML either way.
      r.LerXml();
    }
    return true;
  });
}

}  // namespace nfe
