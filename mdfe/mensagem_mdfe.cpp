/*
 * Supplies the MDF-e namespace to the shared builder of root element texts.
 */
#include "mdfe/mensagem_mdfe.h"

#include "mdfe/conversao_mdfe.h"

namespace mdfe::mensagem {

std::string Raiz(std::string_view Tag, std::string_view Versao) {
  return dfe::mensagem::Raiz(Tag, NAME_SPACE_MDFE, Versao);
}

}  // namespace mdfe::mensagem
