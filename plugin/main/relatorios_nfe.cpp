// The summaries of the issued-invoice page.
#include "plugin/main/comandos_nfe_emitidas.h"

namespace plugin {

void TComandosNFeEmitidas::Saltos2Click() {}
void TComandosNFeEmitidas::SubTotais2Click() {}
void TComandosNFeEmitidas::ResumodeFaturamentoPB1Click() {}
void TComandosNFeEmitidas::ResumodeFaturamentoRN1Click() {}
void TComandosNFeEmitidas::RelatrioAcessriodeGNRE1Click() {}

}  // namespace plugin
