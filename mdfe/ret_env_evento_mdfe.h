#pragma once
// TRetEventoMDFe: reads the authority's answer to an event (retEventoMDFe,
// or a lot answer retEnvEvento) and a saved processed event procEventoMDFe
// (the signed eventoMDFe followed by its retEventoMDFe).
#include <cstdint>
#include <string>

#include "foundation/leitor.h"
#include "foundation/signature_block.h"
#include "mdfe/evento_mdfe.h"
#include "rtl/collection.h"

namespace mdfe {

class TRetInfEventoCollectionItem {
public:
  TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = rtl::TCollectionOf<TRetInfEventoCollectionItem>;

class TRetEventoMDFe {
public:
  TRetEventoMDFe() : signature("") {}

  foundation::TLeitor& Leitor() { return leitor_; }
  int64_t idLote = 0;  // left untouched by the reader
  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  // The event as sent, when the text holds its eventoMDFe.
  TInfEvento InfEvento;
  // Its signature; URI is the event's Id without "#".
  foundation::TSignatureBlock signature;
  // One item per registration of the answer (at least one once an answer was read).
  TRetInfEventoCollection retEvento;
  // Set by the caller; the reader leaves it alone.
  std::string XML;

  // Reads Leitor().Arquivo. True when an eventoMDFe or an answer was found;
  // false when neither was, or when reading raised.
  bool LerXML();

private:
  void LerEvento();
  foundation::TLeitor leitor_;
};

}  // namespace mdfe
