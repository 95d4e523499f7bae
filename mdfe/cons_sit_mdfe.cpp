/*
 * Writes the query for one manifest's protocol and reads the answer. Reading takes the header
 * first, then the protocol if the status calls for it, and last the events, which are cut out of
 * the raw text and each parsed by its own reader.
 */
#include "mdfe/cons_sit_mdfe.h"

#include <vector>

#include "foundation/chave_acesso.h"
#include "mdfe/mensagem_mdfe.h"
#include "rtl/text.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

namespace {

// The outermost elements of that name, in order: the layout wraps each
// processed event in an element of the same name, so nesting is counted.
std::vector<std::string> ElementosExternos(const std::string& Texto, const std::string& Nome) {
  std::vector<std::string> r;
  const std::string abre = "<" + Nome;
  const std::string fecha = "</" + Nome + ">";
  // Rejects longer names that merely begin with the wanted one, by requiring a tag end, slash or
  // white space after it.
  const auto ehInicio = [&](size_t p) {
    const size_t q = p + abre.size();
    return q < Texto.size() && (Texto[q] == '>' || Texto[q] == ' ' || Texto[q] == '/' ||
                                Texto[q] == '\t' || Texto[q] == '\r' || Texto[q] == '\n');
  };
  size_t p = 0;
  while ((p = Texto.find(abre, p)) != std::string::npos) {
    if (!ehInicio(p)) {
      p += abre.size();
      continue;
    }
    const size_t inicio = p;
    int nivel = 0;
    // Starts on the opening tag itself, so that it raises the level to 1. In "<a><a></a></a>" the
    // level runs 1, 2, 1, 0 and the whole text becomes one entry.
    size_t q = p;
    while (true) {
      const size_t a = Texto.find(abre, q);
      const size_t f = Texto.find(fecha, q);
      // An element that is never closed is dropped, and the ones completed before it are returned.
      if (f == std::string::npos) return r;
      if (a != std::string::npos && a < f) {
        if (ehInicio(a)) ++nivel;
        q = a + abre.size();
        continue;
      }
      q = f + fecha.size();
      if (--nivel == 0) break;
    }
    r.push_back(Texto.substr(inicio, q - inicio));
    p = q;
  }
  return r;
}

}  // namespace

bool TConsSitMDFe::GerarXML() {
  auto& g = gerador_;
  g.ArquivoFormatoXML.clear();
  g.GerarGrupo(Raiz("consSitMDFe", Versao));
  g.GerarCampo(fcTexto, "CP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "CP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  const std::string chave = rtl::KeepDigits(chMDFe);
  g.GerarCampo(fcDigitos, "CP05", "chMDFe", 44, 44, 1, chave, "Chave do CTe");
  // The key is written even when it fails the check; the alert only makes the result false.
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
        // Level 2 searches inside the protMDFe group extracted above, so that extraction must come
        // first.
        if (!L.ExtrairGrupo(2, "infProt").empty()) LerInfProt(L, protMDFe);
        chMDFe = protMDFe.chMDFe;
      }
    }
    procEventoMDFe.Clear();
    // Works on the whole answer, not on the group last extracted by the reader.
    for (std::string& evento : ElementosExternos(L.Arquivo, "procEventoMDFe")) {
      TRetEventoMDFe& r = procEventoMDFe.Add().RetEventoMDFe;
      // The text is copied to the event's reader before it is moved into XML; the other order
      // would leave the reader nothing to parse. The result of LerXML is not checked, so an event
      // it reports as unreadable still stays in the list.
      r.Leitor().Arquivo = evento;
      r.XML = std::move(evento);
      r.LerXML();
    }
    return true;
  });
}

}  // namespace mdfe
