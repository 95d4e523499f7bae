#pragma once
// TretEnvMDFe: the answer retEnviMDFe to a sent manifest lot, with the
// receipt to query.
#include <string>

#include "foundation/codes/document_codes.h"
#include "foundation/leitor.h"
#include "rtl/datetime.h"

namespace mdfe {

class TInfREC {
public:
  std::string nRec;
  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;
};

class TretEnvMDFe {
public:
  foundation::TLeitor& Leitor() { return leitor_; }

  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TInfREC infRec;

  // Reads Leitor().Arquivo; false when retEnviMDFe is absent or reading raised.
  bool LerXML();

private:
  foundation::TLeitor leitor_;
};

}  // namespace mdfe
