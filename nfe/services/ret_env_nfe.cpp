/*
 * Reads the answer by passing its root element name to the base reader.
 */
#include "nfe/services/ret_env_nfe.h"

namespace nfe {

bool TretEnvNFe::LerXml() { return LerRetorno("retEnviNFe"); }

}  // namespace nfe
