#pragma once
// The service-status answer both document families read alike, but for the
// name of its root element.
#include <string>
#include <string_view>

#include "dfe/retorno_dfe.h"
#include "rtl/datetime.h"

namespace dfe {

class TRetConsStatServBase : public TRetornoDFe {
public:
  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;
  rtl::TDateTime dhRetorno = 0;
  std::string xObs;

protected:
  // Reads Leitor().Arquivo; false when the root Raiz is absent or reading raised.
  bool LerRetorno(std::string_view Raiz);
};

}  // namespace dfe
