#include "nfe/services/mensagem_nfe.h"

#include "foundation/gerador.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/model/nfe_r_campos.h"

namespace nfe::mensagem {

std::string Raiz(std::string_view Tag, std::string_view Versao) {
  std::string r(Tag);
  r.append(" xmlns=\"").append(NAME_SPACE).append("\" versao=\"").append(Atributo(Versao));
  r.push_back('"');
  return r;
}

std::string Atributo(std::string_view Valor) {
  return foundation::PrepararTextoXML(false, Valor, false, false, "");
}

std::string Versao(foundation::TLeitor& L, std::string_view Tag) {
  return L.LerAtributo("versao", Tag).AsString();
}

foundation::TfisTipoAmbiente Ambiente(foundation::TLeitor& L) {
  return leitura::Codigo(L, "tpAmb", foundation::StrToTipoAmbiente);
}

}  // namespace nfe::mensagem
