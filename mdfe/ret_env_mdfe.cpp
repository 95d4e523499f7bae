#include "mdfe/ret_env_mdfe.h"

#include "mdfe/mensagem_mdfe.h"

namespace mdfe {

using namespace mensagem;

bool TretEnvMDFe::LerXML() {
  return LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retEnviMDFe").empty()) return false;
    LerCabecalho(L, "retEnviMDFe", *this);
    cUF = Inteiro(L, "cUF");
    infRec.nRec = Texto(L, "nRec");
    infRec.dhRecbto = DataHora(L, "dhRecbto");
    infRec.tMed = Inteiro(L, "tMed");
    return true;
  });
}

}  // namespace mdfe
