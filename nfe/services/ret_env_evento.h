#pragma once
// TRetEventoNFe: reads everything the authority returns about events: the
// lot answer retEnvEvento, a single retEvento, and the processed event
// procEventoNFe (the signed evento followed by its retEvento).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/evento_dfe.h"
#include "nfe/services/evento_nfe.h"
#include "rtl/collection.h"

namespace nfe {

class TInfEventoCollection;

using TRetInfEventoCollectionItem = dfe::TRetInfEventoCollectionItemDFe<TRetInfEvento>;
using TRetInfEventoCollection = rtl::TCollectionOf<TRetInfEventoCollectionItem>;

class TRetEventoNFe : public dfe::TRetEventoDFe<TInfEvento, TRetInfEventoCollection> {
public:
  // Reads Leitor().Arquivo. True when an evento element was read or a
  // retEnvEvento/retEvento element was read to the end; false otherwise and
  // when reading raised.
  bool LerXml();
};

// For each event of the lot, in order, the index in Registros of its
// registration, or -1: the registration with the event's key, type and
// sequence; failing that, the first one not yet taken of the same key that
// names no other type or sequence (refusals often leave one or both out).
// Two events of one invoice in one lot never get each other's registration.
std::vector<int> AssociarRegistros(const TInfEventoCollection& Eventos,
                                   const TRetInfEventoCollection& Registros);

}  // namespace nfe
