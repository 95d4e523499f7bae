/*
 * Binds the shared lot-answer reader to the root element retEnviMDFe.
 */
#include "mdfe/ret_env_mdfe.h"

namespace mdfe {

bool TretEnvMDFe::LerXML() { return LerRetorno("retEnviMDFe"); }

}  // namespace mdfe
