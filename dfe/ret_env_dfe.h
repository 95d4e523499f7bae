#pragma once
// The answer to a sent lot, with the receipt to query, that both document
// families read alike but for the name of its root element.
#include <string>
#include <string_view>

#include "dfe/retorno_dfe.h"
#include "rtl/datetime.h"

namespace dfe {

class TInfREC {
public:
  std::string nRec;
  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;
};

class TRetEnvioLoteBase : public TRetornoDFe {
public:
  TInfREC infRec;

protected:
  // Reads Leitor().Arquivo; false when the root Raiz is absent or reading raised.
  bool LerRetorno(std::string_view Raiz);
};

}  // namespace dfe
