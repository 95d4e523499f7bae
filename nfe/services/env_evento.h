#pragma once
// TEventoNFe: the event lot request envEvento, written event by event with
// the signature block of each event that carries one; the loading of a
// saved event file back into a lot; and the assembly of the lot to send
// from its events once each has been signed on its own.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/evento_dfe.h"
#include "dfe/proc_evento.h"
#include "nfe/services/evento_nfe.h"
#include "rtl/collection.h"

namespace nfe {

// The layout version of the event messages (envEvento, evento, detEvento,
// verEvento): "1.00" whatever the version of the invoice layout.
inline constexpr const char* kVersaoEventoNFe = "1.00";

using TInfEventoCollectionItem = dfe::TInfEventoCollectionItemDFe<TInfEvento, TRetInfEvento>;

class TInfEventoCollection : public rtl::TCollectionOf<TInfEventoCollectionItem> {};

// The names of the NF-e processed event, for dfe::MontarProcEvento.
inline constexpr dfe::TNomesProcEvento kNomesProcEventoNFe{"procEventoNFe", "evento", "retEvento",
                                                          NAME_SPACE};

// The NF-e event element and its answers.
inline constexpr dfe::TLeiauteEvento kLeiauteEventoNFe{
    .Nomes = kNomesProcEventoNFe,
    .TagChave = "chNFe",
    .ChaveInvalida = "Chave de NFe inválida",
    .VersaoDetalhe = "versao",
    .TamanhoDhEvento = 50,
    .IdId = "HP07",
    .IdcOrgao = "HP08",
    .IdtpAmb = "HP09",
    .IdCNPJ = "HP10",
    .IdCPF = "HP11",
    .AlertaCNPJ = "HP10",
    .AlertaCPF = "HP11",
    .IdChave = "HP12",
    .IddhEvento = "HP13",
    .IdtpEvento = "HP14",
    .IdnSeqEvento = "HP15",
    .IdverEvento = "HP16",
    .RegistroVazio = false};

class TEventoNFe : public dfe::TEventoDFe<TInfEventoCollection> {
public:
  // Writes the lot into Gerador().ArquivoFormatoXML (emptied first) and sets
  // each event's Id; true when the writer has no alert.
  bool GerarXML();

  // Reads an event file (an evento or procEventoNFe) and adds its event,
  // with the signature and the first registration, to Evento.
  bool LerXML(const std::string& Arquivo);
  bool LerXMLFromString(const std::string& Texto);
};

// A written lot cut into its head (the text before the first event: the
// lot's start tag and idLote) and its events, each "<evento " through
// "</evento>".
struct TPartesLoteEvento {
  std::string Cabecalho;
  std::vector<std::string> Eventos;
};
TPartesLoteEvento SepararLoteEventos(std::string_view Lote);

// The lot to send: the head, each signed event with every XML declaration
// removed (a declaration inside the lot would leave it malformed), and the
// lot's end tag.
std::string MontarLoteEventos(std::string_view Cabecalho,
                              const std::vector<std::string>& EventosAssinados);

// The correction letters kept by the NF-e component.
class TCCeNFe : public dfe::TEventoDFe<TInfEventoCollection> {};

}  // namespace nfe
