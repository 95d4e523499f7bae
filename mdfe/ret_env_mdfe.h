#pragma once
// TretEnvMDFe: the answer retEnviMDFe to a sent manifest lot, with the
// receipt to query.
#include <string>

#include "dfe/ret_env_dfe.h"

namespace mdfe {

using dfe::TInfREC;

class TretEnvMDFe : public dfe::TRetEnvioLoteBase {
public:
  // Reads Leitor().Arquivo; false when retEnviMDFe is absent or reading raised.
  bool LerXML();
};

}  // namespace mdfe
