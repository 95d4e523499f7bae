#pragma once
// What the event-sending clients of both document families share: the lot
// number, the answer they own, the files of the lot kept in the event
// folder, the registration an event takes from the answer, the form of an
// event Id that may name a file, and the summary of the answer.
#include <cstdint>
#include <memory>
#include <string>

#include "dfe/web_service_documento.h"
#include "rtl/numbers.h"

namespace dfe {

// The authority's registration s of an event into the event's own record d.
template <class D, class S>
void CopiarRegistroEvento(D& d, const S& s) {
  d.tpAmb = s.tpAmb;
  d.nProt = s.nProt;
  d.dhRegEvento = s.dhRegEvento;
  d.cStat = s.cStat;
  d.xMotivo = s.xMotivo;
}

// "ID" and 52 digits: an event Id of which a file name may be made.
bool IdDeEventoValido(const std::string& Id);

// The summary of an event lot's answer r: the opening lines and, when it
// holds registrations, the time of the first.
template <class R>
std::string ResumoDoEnvioDeEvento(const R& r) {
  std::string t = ResumoDoRetorno(r);
  if (r.retEvento.Count() > 0)
    t += LinhaResumo("Recebimento", DataHoraTexto(r.retEvento[0].RetInfEvento.dhRegEvento));
  return t;
}

// An event-sending client over its family's web-service base, working on the
// component's event lot Evento; Retorno is the answer it owns (recreated by
// Clear). The request and the answer are saved, SOAP texts too, in the
// folder PastaDoLote names, under the lot number.
template <class Base, class Evento, class Retorno>
class TEnvioEventoDFe : public Base {
public:
  template <class Componente>
  TEnvioEventoDFe(Componente& AOwner, Evento& AEvento) : Base(AOwner), FEvento(AEvento) {}

  void Clear() override {
    Base::Clear();
    this->SufixoEnvio = "ped-eve";
    this->SufixoResposta = "eve";
    FRetorno = std::make_unique<Retorno>();
  }

  int64_t idLote = 0;

protected:
  virtual std::string PastaDoLote() = 0;
  void GravarRequisicao() override { this->GravarNaPasta(PastaDoLote(), true, true); }
  void GravarRetorno() override { this->GravarNaPasta(PastaDoLote(), false, true); }
  std::string PrefixoArquivo() override { return rtl::IntToStr(idLote); }
  std::string MensagemDeRetorno() override { return ResumoDoEnvioDeEvento(*FRetorno); }

  Evento& FEvento;
  std::unique_ptr<Retorno> FRetorno;
};

}  // namespace dfe
