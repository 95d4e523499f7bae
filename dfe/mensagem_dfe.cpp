/*
 * Builds the opening text of a message's root element and reads the versao and tpAmb fields back
 * from an answer.
 */
#include "dfe/mensagem_dfe.h"

#include "foundation/gerador.h"

namespace dfe::mensagem {

std::string Raiz(std::string_view Tag, std::string_view Namespace, std::string_view Versao) {
  std::string r(Tag);
  // Only Versao is escaped here; Tag and Namespace go in as given and must already be fit for
  // markup.
  r.append(" xmlns=\"").append(Namespace).append("\" versao=\"").append(Atributo(Versao));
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
  return foundation::leitura::Codigo(L, "tpAmb", foundation::StrToTipoAmbiente);
}

}  // namespace dfe::mensagem
