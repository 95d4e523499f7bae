#pragma once
// TRetEventoNFe: reads everything the authority returns about events: the
// lot answer retEnvEvento, a single retEvento, and the processed event
// procEventoNFe (the signed evento followed by its retEvento).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/leitor.h"
#include "foundation/signature_block.h"
#include "nfe/services/evento_nfe.h"
#include "rtl/collection.h"

namespace nfe {

class TInfEventoCollection;

class TRetInfEventoCollectionItem {
public:
  TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = rtl::TCollectionOf<TRetInfEventoCollectionItem>;

class TRetEventoNFe {
public:
  TRetEventoNFe();

  int64_t idLote = 0;
  foundation::TLeitor& Leitor() { return leitor_; }
  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  // The event read from an evento element.
  TInfEvento InfEvento;
  // Its signature; URI is the event's Id without "#".
  foundation::TSignatureBlock signature;
  // One item per infEvento of the answer, in document order.
  TRetInfEventoCollection retEvento;
  // Set by the caller to the text it reads.
  std::string XML;

  // Reads Leitor().Arquivo. True when an evento element was read or a
  // retEnvEvento/retEvento element was read to the end; false otherwise and
  // when reading raised.
  bool LerXml();

private:
  void LerEvento();
  void LerRegistro(TRetInfEvento& r);
  foundation::TLeitor leitor_;
};

// For each event of the lot, in order, the index in Registros of its
// registration, or -1: the registration with the event's key, type and
// sequence; failing that, the first one not yet taken of the same key that
// names no other type or sequence (refusals often leave one or both out).
// Two events of one invoice in one lot never get each other's registration.
std::vector<int> AssociarRegistros(const TInfEventoCollection& Eventos,
                                   const TRetInfEventoCollection& Registros);

}  // namespace nfe
