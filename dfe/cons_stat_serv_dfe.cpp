/*
 * Hands LerResposta the root name and a callback that reads four fields, in order, into the
 * members.
 */
#include "dfe/cons_stat_serv_dfe.h"

namespace dfe {

bool TRetConsStatServBase::LerRetorno(std::string_view Raiz) {
  return LerResposta(Raiz, [&](foundation::TLeitor& L) {
    using namespace foundation::leitura;
    dhRecbto = DataHora(L, "dhRecbto");
    tMed = Inteiro(L, "tMed");
    dhRetorno = DataHora(L, "dhRetorno");
    xObs = Texto(L, "xObs");
  });
}

}  // namespace dfe
