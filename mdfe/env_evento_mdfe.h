#pragma once
// TEventoMDFe: the event request eventoMDFe (one event per message:
// cancellation, closing or driver inclusion), written with the event's
// signature block when it carries one.
#include <string>

#include "dfe/evento_dfe.h"
#include "dfe/proc_evento.h"
#include "mdfe/conversao_mdfe.h"
#include "mdfe/evento_mdfe.h"
#include "rtl/collection.h"

namespace mdfe {

using TInfEventoCollectionItem = dfe::TInfEventoCollectionItemDFe<TInfEvento, TRetInfEvento>;

class TInfEventoCollection : public rtl::TCollectionOf<TInfEventoCollectionItem> {};

// The names of the MDF-e processed event, for dfe::MontarProcEvento.
inline constexpr dfe::TNomesProcEvento kNomesProcEventoMDFe{"procEventoMDFe", "eventoMDFe",
                                                           "retEventoMDFe", NAME_SPACE_MDFE};

// The MDF-e event element and its answers.
inline constexpr dfe::TLeiauteEvento kLeiauteEventoMDFe{
    .Nomes = kNomesProcEventoMDFe,
    .TagChave = "chMDFe",
    .ChaveInvalida = "Chave de MDFe inválida",
    .VersaoDetalhe = "versaoEvento",
    .TamanhoDhEvento = 25,
    .IdId = "EP04",
    .IdcOrgao = "EP05",
    .IdtpAmb = "EP06",
    .IdCNPJ = "EP07",
    .IdCPF = "EP07",
    .AlertaCNPJ = "HP10",
    .AlertaCPF = "HP11",
    .IdChave = "EP08",
    .IddhEvento = "EP09",
    .IdtpEvento = "EP10",
    .IdnSeqEvento = "EP11",
    .IdverEvento = "",
    .RegistroVazio = true};

// idLote is the event lot number; the eventoMDFe message does not carry it.
// Versao is the layout version of the message and of the event ("3.00").
class TEventoMDFe : public dfe::TEventoDFe<TInfEventoCollection> {
public:
  // Writes the first event of Evento into Gerador().ArquivoFormatoXML
  // (emptied first) and stores its Id; true when the alert list is empty.
  // Evento must hold at least one event.
  bool GerarXML();
};

}  // namespace mdfe
