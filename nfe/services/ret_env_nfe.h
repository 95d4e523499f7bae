#pragma once
// The answer retEnviNFe to a lot of invoices, with its receipt.
#include <string>

#include "dfe/ret_env_dfe.h"

namespace nfe {

using dfe::TInfREC;

class TretEnvNFe : public dfe::TRetEnvioLoteBase {
public:
  // Reads Leitor().Arquivo; false when retEnviNFe is absent or reading raised.
  // The protocols of a synchronous answer are not read here.
  bool LerXml();
};

}  // namespace nfe
