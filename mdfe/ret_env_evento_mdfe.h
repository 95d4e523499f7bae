#pragma once
// TRetEventoMDFe: reads the authority's answer to an event (retEventoMDFe,
// or a lot answer retEnvEvento) and a saved processed event procEventoMDFe
// (the signed eventoMDFe followed by its retEventoMDFe).
#include "dfe/evento_dfe.h"
#include "mdfe/evento_mdfe.h"
#include "rtl/collection.h"

namespace mdfe {

using TRetInfEventoCollectionItem = dfe::TRetInfEventoCollectionItemDFe<TRetInfEvento>;
using TRetInfEventoCollection = rtl::TCollectionOf<TRetInfEventoCollectionItem>;

// The reader leaves idLote and XML alone; of the answer's head it reads the
// version, and tpAmb, cStat and xMotivo are the last registration's.
class TRetEventoMDFe : public dfe::TRetEventoDFe<TInfEvento, TRetInfEventoCollection> {
public:
  // Reads Leitor().Arquivo. True when an eventoMDFe or an answer was found
  // (an answer gives at least one registration); false when neither was, or
  // when reading raised.
  bool LerXML();
};

}  // namespace mdfe
