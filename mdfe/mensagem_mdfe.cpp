#include "mdfe/mensagem_mdfe.h"

#include "foundation/gerador.h"
#include "mdfe/conversao_mdfe.h"

namespace mdfe::mensagem {

using foundation::TLeitor;

std::string Raiz(std::string_view Tag, std::string_view Versao) {
  std::string r(Tag);
  r.append(" xmlns=\"").append(NAME_SPACE_MDFE).append("\" versao=\"").append(Atributo(Versao));
  r.push_back('"');
  return r;
}

std::string Atributo(std::string_view Valor) {
  return foundation::PrepararTextoXML(false, Valor, false, false, "");
}

std::string Versao(TLeitor& L, std::string_view Tag) {
  return L.LerAtributo("versao", Tag).AsString();
}

foundation::TfisTipoAmbiente Ambiente(TLeitor& L) {
  return Codigo(L, "tpAmb", foundation::StrToTipoAmbiente);
}

}  // namespace mdfe::mensagem
