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
// first: a query that fails or brings no status raises before anything is
// written. With `apagar` the row with the same key is replaced by the same
// statement (UPDATE OR INSERT), so a failure keeps the old row on both
// roads. The status word comes from the reason text of the component's last
// protocol query.
void SalvarMDFe(const hostdb::TIBDatabase& banco, mdfe::TVstMDFe& componente, bool consultar, bool apagar);

// The manifest just authorised: its protocol queried (when the query fails,
// the status comes from the authorisation's protocol and the failure is
// logged), then in one transaction its row and the issuer's last manifest
// number (with `numeroSoMaior`, only when it is above the one recorded: a
// manifest adopted after a later one was issued). A failure raises
// EGravacaoIncompleta naming the manifest and what was not recorded; running
// it again completes it.
void GravarMDFeAutorizado(const hostdb::TIBDatabase& banco, mdfe::TVstMDFe& componente, const std::string& razao,
                          bool numeroSoMaior = false);

}  // namespace plugin
