#pragma once
// Passwords of an issuer's row stored before they were protected: each plain
// one is rewritten in the protected form, in a transaction of its own.
#include <string>

#include "plugin/main/configurar_componentes.h"

namespace hostdb {
class TIBDatabase;
}

namespace plugin {

// Rewrites the plain passwords of the issuer `razao` in EMITENTE_NFE and puts
// the stored form into `linha`. The row is written only when a password was
// plain; a failure leaves the row and `linha` as they were and raises.
void ProtegerSenhasEmClaro(hostdb::TIBDatabase& banco, const std::string& razao, TLinhaEmitente& linha);
// The same for the main window: a failure goes to the error log under the
// module's caption and the plain passwords, which still read, stay.
void ProtegerSenhasDaLinha(hostdb::TIBDatabase& banco, const std::string& razao, TLinhaEmitente& linha,
                           const std::string& modulo) noexcept;

}  // namespace plugin
