#include "dfe/cons_stat_serv_dfe.h"

#include "dfe/mensagem_dfe.h"
#include "foundation/leitor_campos.h"

namespace dfe {

bool TRetConsStatServBase::LerRetorno(std::string_view Raiz) {
  using namespace foundation::leitura;
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, Raiz).empty()) return false;
    mensagem::LerCabecalho(L, Raiz, *this);
    cUF = Inteiro(L, "cUF");
    dhRecbto = DataHora(L, "dhRecbto");
    tMed = Inteiro(L, "tMed");
    dhRetorno = DataHora(L, "dhRetorno");
    xObs = Texto(L, "xObs");
    return true;
  });
}

}  // namespace dfe
