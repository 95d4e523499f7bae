#pragma once
// The manifest row: the first manifest of an MDF-e component's list written
// into the host table MDFE with its status word.
#include <string>
#include <string_view>

namespace hostdb {
class TIBDatabase;
}
namespace mdfe {
class TVstMDFe;
}

namespace plugin {

// "AUTORIZADO", "REJEITADO", "CANCELADO", "ENCERRADO" or "OUTRO" for a reason text.
std::string StatusMDFe(std::string_view xMotivo);

// Writes the row on a connection of its own (the database's name and
// parameter lines). With `consultar` the manifest's protocol is queried
// first (a failing query raises before anything is written); with `apagar`
// the row with the same key is deleted in the transaction that inserts the
// new one, so a failure keeps the old row. The status word comes from the
// reason text of the component's last protocol query.
void SalvarMDFe(const hostdb::TIBDatabase& banco, mdfe::TVstMDFe& componente, bool consultar, bool apagar);

}  // namespace plugin
