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

class TFormPrincipal;

void CancelarNFe1Click(TFormPrincipal& w);      // "Cancelar"
void CancelarpeloXML1Click(TFormPrincipal& w);  // "Cancelar pelo XML"

// On a connection of its own (the database's name and parameter lines), in
// one transaction: the row of NFE with this key marked "CANCELADA" with the
// event's reason, protocol and registration time, and the invoice number
// released from the customer's open order that carries it. Either both are
// written or neither; raises on database errors.
void AtualizarCancelamento(const hostdb::TIBDatabase& banco, const std::string& xMotivo, const std::string& nProt,
                           const std::string& chNFe, const std::string& cnpjCpfDestinatario,
                           rtl::TDateTime dhRegEvento, int nNF);

}  // namespace plugin
