#include "nfe/services/ret_env_nfe.h"

#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"

namespace nfe {

bool TretEnvNFe::LerXml() {
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retEnviNFe").empty()) return false;
    mensagem::LerCabecalho(L, "retEnviNFe", *this);
    cUF = leitura::Inteiro(L, "cUF");
    infRec.nRec = leitura::Texto(L, "nRec");
    infRec.dhRecbto = leitura::DataHora(L, "dhRecbto");
    infRec.tMed = leitura::Inteiro(L, "tMed");
    return true;
  });
}

}  // namespace nfe
