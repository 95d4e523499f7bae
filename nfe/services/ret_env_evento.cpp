/*
 * Reads the authority's event answers into objects and pairs the registrations with the events
 * that were sent. LerXml hands LerEventos three readers: one for an event's detail, one for the
 * fields of the answer itself and one for each registration. AssociarRegistros is a separate step
 * over the filled collections; it changes neither of them and gives back indexes into Registros.
 */
#include "nfe/services/ret_env_evento.h"

#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/mensagem_nfe.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

// What follows nSeqEvento in an event: verEvento and the detail group.
void LerDetalhe(TLeitor& L, TInfEvento& e) {
  e.versaoEvento = leitura::CodigoDecimal(L, "verEvento");
  // An event without a detail group is accepted, and its detail fields keep the values they had.
  if (L.ExtrairGrupo(3, "detEvento").empty()) return;
  auto& d = e.detEvento;
  d.xCorrecao = leitura::Texto(L, "xCorrecao");
  d.SetxCondUso(leitura::Texto(L, "xCondUso"));
  d.nProt = leitura::Texto(L, "nProt");
  d.xJust = leitura::Texto(L, "xJust");
  d.cOrgaoAutor = leitura::Inteiro(L, "cOrgaoAutor");
  d.tpAutor = leitura::Codigo(L, "tpAutor", StrToTipoAutor);
  d.verAplic = leitura::Texto(L, "verAplic");
  d.dhEmi = leitura::DataHora(L, "dhEmi");
  d.tpNF = leitura::Codigo(L, "tpNF", StrToTipoNFe);
  // IE occurs twice, here for detEvento and below for dest, so this one is read before the dest
  // group is opened.
  d.IE = leitura::Texto(L, "IE");
  // The totals stand inside dest for the NF-e and after it for the NFC-e.
  d.vNF = leitura::Moeda(L, "vNF");
  d.vICMS = leitura::Moeda(L, "vICMS");
  d.vST = leitura::Moeda(L, "vST");
  if (!L.ExtrairGrupo(4, "dest").empty()) {
    d.dest.UF = leitura::Texto(L, "UF");
    d.dest.CNPJCPF = L.LerCampoCNPJCPF();
    d.dest.idEstrangeiro = leitura::Texto(L, "idEstrangeiro");
    d.dest.IE = leitura::Texto(L, "IE");
  }
}

void LerRegistro(TLeitor& L, TRetInfEvento& r) {
  mensagem::LerRegistroEvento(L, r);
  r.emailDest = leitura::Texto(L, "emailDest");
  r.cOrgaoAutor = leitura::Inteiro(L, "cOrgaoAutor");
  // Occurrences count from 1, and the first one missing ends the list; with none, chNFePend gains
  // no items.
  for (int j = 1;; ++j) {
    const std::string pendente = L.ExtrairGrupo(3, "chNFePend", {}, j);
    if (pendente.empty()) break;
    r.chNFePend.Add().ChavePend = leitura::Texto(L, "chNFePend");
  }
}

}  // namespace

bool TRetEventoNFe::LerXml() {
  return LerEventos(kLeiauteEventoNFe, &TInfEvento::chNFe, LerDetalhe,
                    [this](TLeitor& L, std::string_view Raiz) {
                      mensagem::LerCabecalho(L, Raiz, *this);
                      idLote = L.LerCampo(fcInteiro, "idLote").AsInt64();
                      cOrgao = leitura::Inteiro(L, "cOrgao");
                    },
                    LerRegistro);
}

std::vector<int> AssociarRegistros(const TInfEventoCollection& Eventos,
                                   const TRetInfEventoCollection& Registros) {
  const int n = Registros.Count();
  // Marks registrations already given out, so that each one answers at most one event.
  std::vector<bool> tomado(static_cast<size_t>(n), false);
  std::vector<int> r;
  r.reserve(static_cast<size_t>(Eventos.Count()));
  // Keys compare by digits alone, so a prefix or punctuation on one side does not prevent a match.
  const auto mesmaChave = [](const std::string& a, const std::string& b) {
    return rtl::KeepDigits(a) == rtl::KeepDigits(b);
  };
  for (const auto& item : Eventos) {
    const TInfEvento& e = item.InfEvento;
    int achado = -1;
    // The exact match is tried over the whole list first, so a vague registration standing earlier
    // cannot displace a precise one.
    for (int b = 0; b < n && achado < 0; ++b) {
      const TRetInfEvento& x = Registros[b].RetInfEvento;
      if (!tomado[static_cast<size_t>(b)] && mesmaChave(x.chNFe, e.chNFe) &&
          x.tpEvento == e.tpEvento && x.nSeqEvento == e.nSeqEvento)
        achado = b;
    }
    // Here an unmapped type or a sequence of 0 counts as not stated. Take events 1 and 2 of one
    // invoice and type, and registrations with sequences 2 and 0: event 1 skips the first and
    // takes index 1, event 2 matches index 0 exactly, and the result is 1, 0.
    for (int b = 0; b < n && achado < 0; ++b) {
      const TRetInfEvento& x = Registros[b].RetInfEvento;
      if (!tomado[static_cast<size_t>(b)] && mesmaChave(x.chNFe, e.chNFe) &&
          (x.tpEvento == teNaoMapeado || x.tpEvento == e.tpEvento) &&
          (x.nSeqEvento == 0 || x.nSeqEvento == e.nSeqEvento))
        achado = b;
    }
    if (achado >= 0) tomado[static_cast<size_t>(achado)] = true;
    // Pushed even when it is -1, so the result keeps one entry per event, at the event's own
    // position.
    r.push_back(achado);
  }
  return r;
}

}  // namespace nfe
