#pragma once
// Cancellation of an authorised invoice from the issued-invoice page: by the
// list's current row or by a file the user chooses; the invoice's row and its
// order updated once the authority has registered the event.
#include <string>

#include "rtl/datetime.h"

namespace hostdb {
class TIBDatabase;
}

namespace plugin {

class TPaginaNFeEmitidas;

void CancelarNFe1Click(TPaginaNFeEmitidas& p);      // "Cancelar"
void CancelarpeloXML1Click(TPaginaNFeEmitidas& p);  // "Cancelar pelo XML"

// On a connection of its own (the database's name and parameter lines):
// the row of NFE with this key marked "CANCELADA" with the event's reason,
// protocol and registration time, committed first (unless `linhaGravada`
// says an earlier call did it, which sets it); then, in a transaction of its
// own, the invoice number released from the customer's open order that
// carries it. A failure raises EGravacaoIncompleta naming the invoice and
// what was not recorded; calling again completes it.
void AtualizarCancelamento(const hostdb::TIBDatabase& banco, const std::string& xMotivo, const std::string& nProt,
                           const std::string& chNFe, const std::string& cnpjCpfDestinatario,
                           rtl::TDateTime dhRegEvento, int nNF, bool& linhaGravada);

}  // namespace plugin
