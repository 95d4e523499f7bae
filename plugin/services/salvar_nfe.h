#pragma once
// The invoice row: the first invoice of an NF-e component's list written
// into the host table NFE, with the authority's answer and the sums the
// host's fiscal reports use.
#include <functional>
#include <string>
#include <string_view>

#include "plugin/services/gravacao_incompleta.h"

namespace hostdb {
class TIBDatabase;
}
namespace nfe {
class TVstNFe;
}

namespace plugin {

// Progress over the items: (position, maximum); position 0 at the end.
using TProgressoSalvar = std::function<void(int posicao, int maximo)>;

// The status word of a protocol's reason text.
std::string StatusNFe(std::string_view xMotivo);

// Writes the row on a connection of its own (the database's name and
// parameter lines), committed by itself. With `substituir` the row with the
// same access key is replaced by the same statement, so a failure keeps the
// old row. `consultar`, when given, runs before the protocol fields are read
// (the protocol query of the loaded invoice). Raises on database errors.
void SalvarNFe(const hostdb::TIBDatabase& banco, nfe::TVstNFe& nfe, const TProgressoSalvar& progresso,
               const std::string& sufixo, const std::string& emitente, bool substituir,
               const std::function<void()>& consultar = {});

// The invoice just authorised (the first of the component's list), on a
// connection of its own and in one transaction: its row (replacing a row
// with the same key), the issuer's last number and, when `pedido` is not 0,
// the order's invoice number. A failure raises EGravacaoIncompleta naming
// the invoice and what was not recorded; running it again completes it.
// `completar` tells the user how (the dialog's: press "Enviar" again).
void GravarNFeAutorizada(const hostdb::TIBDatabase& banco, nfe::TVstNFe& componente, const std::string& sufixo,
                         const std::string& emitente, int pedido, const char* completar = kCompletarEnvio);

// The number after the issuer's last invoice (EMITENTE_NFE.NUMERO_NFE of the
// issuer key `emitente`, none counting as 0), read on a connection of its own.
int ProximoNumeroNFe(const hostdb::TIBDatabase& banco, const std::string& emitente);

}  // namespace plugin
