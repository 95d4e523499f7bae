/*
 * Binds the shared root-element builder to the NF-e namespace, so callers pass only tag and
 * version.
 */
#include "nfe/services/mensagem_nfe.h"

#include "nfe/model/nfe_conversao.h"

namespace nfe::mensagem {

std::string Raiz(std::string_view Tag, std::string_view Versao) {
  return dfe::mensagem::Raiz(Tag, NAME_SPACE, Versao);
}

}  // namespace nfe::mensagem
