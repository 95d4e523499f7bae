#pragma once
// TEventoMDFe: the event request eventoMDFe (one event per message:
// cancellation, closing or driver inclusion), written with the event's
// signature block when it carries one.
#include <cstdint>
#include <string>

#include "dfe/proc_evento.h"
#include "foundation/gerador.h"
#include "foundation/signature_block.h"
#include "mdfe/conversao_mdfe.h"
#include "mdfe/evento_mdfe.h"
#include "rtl/collection.h"

namespace mdfe {

class TInfEventoCollectionItem {
public:
  TInfEventoCollectionItem() : signature("") {}

  TInfEvento InfEvento;
  // URI is the event's Id, without "#": the event's signature refers to it.
  foundation::TSignatureBlock signature;
  TRetInfEvento RetInfEvento;
};

class TInfEventoCollection : public rtl::TCollectionOf<TInfEventoCollectionItem> {};

class TEventoMDFe {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  // The event lot number; the eventoMDFe message does not carry it.
  int64_t idLote = 0;
  TInfEventoCollection Evento;
  // The layout version of the message and of the event ("3.00").
  std::string Versao;

  // Writes the first event of Evento into Gerador().ArquivoFormatoXML
  // (emptied first) and stores its Id; true when the alert list is empty.
  // Evento must hold at least one event.
  bool GerarXML();

private:
  foundation::TGerador gerador_;
};

// The names of the MDF-e processed event, for dfe::MontarProcEvento.
inline constexpr dfe::TNomesProcEvento kNomesProcEventoMDFe{"procEventoMDFe", "eventoMDFe",
                                                           "retEventoMDFe", NAME_SPACE_MDFE};

}  // namespace mdfe
