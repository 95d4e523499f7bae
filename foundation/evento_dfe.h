#pragma once
// What the events of every fiscal document (NF-e, MDF-e) share: the event
// Id, the receiving authority taken from the access key, and the short and
// printed descriptions of the event types.
#include <string>
#include <string_view>

#include "foundation/codes/event_codes.h"

namespace foundation {

// The document kind whose wording the descriptions follow.
enum TDocumentoEvento { deNFe, deMDFe };

// The length of the Id of a well-formed event: "ID", six digits of type,
// 44 digits of key and two of sequence.
inline constexpr int kTamanhoIdEvento = 54;

// "ID" + TipoEvento + the digits of Chave + nSeqEvento with at least two digits.
std::string GerarIdEvento(std::string_view TipoEvento, std::string_view Chave, int nSeqEvento);

// The authority that receives the event: cOrgao when it is not 0, else the
// number formed by the first two characters of the key (0 when they are none).
int OrgaoDoEvento(int cOrgao, std::string_view Chave);

// The short description written as descEvento; empty for types without one.
std::string DescricaoCurtaEvento(TfisTpEvento Tipo, TDocumentoEvento Documento);
// The description printed on the auxiliary documents; "Não Definido" for
// types without one.
std::string DescricaoTipoEvento(TfisTpEvento Tipo, TDocumentoEvento Documento);

}  // namespace foundation
