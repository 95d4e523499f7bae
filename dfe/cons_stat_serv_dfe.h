#pragma once
// The service-status answer both document families read alike, but for the
// name of its root element.
#include <string>
#include <string_view>

#include "foundation/codes/document_codes.h"
#include "foundation/leitor.h"
#include "rtl/datetime.h"

namespace dfe {

class TRetConsStatServBase {
public:
  foundation::TLeitor& Leitor() { return leitor_; }

  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;
  rtl::TDateTime dhRetorno = 0;
  std::string xObs;

protected:
  // Reads Leitor().Arquivo; false when the root Raiz is absent or reading raised.
  bool LerRetorno(std::string_view Raiz);

private:
  foundation::TLeitor leitor_;
};

}  // namespace dfe
