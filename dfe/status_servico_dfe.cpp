/*
 * Turns an answer's average seconds into a millisecond wait, counting negative times as zero.
 */
#include "dfe/status_servico_dfe.h"

#include <algorithm>
#include <cstdint>

namespace dfe {

void AjustarAguardaConsultaRet(TWebServicesConf& ws, int tMed) {
  if (ws.AjustaAguardaConsultaRet) ws.AguardarConsultaRet = static_cast<uint32_t>(std::max(0, tMed) * 1000);
}

}  // namespace dfe
