/*
 * Fills the receipt fields of a lot's answer once the inherited reader has found the root and read
 * the header.
 */
#include "dfe/ret_env_dfe.h"

namespace dfe {

bool TRetEnvioLoteBase::LerRetorno(std::string_view Raiz) {
  return LerResposta(Raiz, [&](foundation::TLeitor& L) {
    using namespace foundation::leitura;
    infRec.nRec = Texto(L, "nRec");
    infRec.dhRecbto = DataHora(L, "dhRecbto");
    infRec.tMed = Inteiro(L, "tMed");
  });
}

}  // namespace dfe
