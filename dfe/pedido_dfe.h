#pragma once
// What the requests of both document families hold alike: the writer of the
// message, the environment and the layout version.
#include <string>

#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"

namespace dfe {

class TPedidoDFe {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string Versao;

protected:
  foundation::TGerador gerador_;
};

}  // namespace dfe
