#pragma once
// The answer retEnviNFe to a lot of invoices, with its receipt.
#include <string>

#include "foundation/codes/document_codes.h"
#include "foundation/leitor.h"
#include "rtl/datetime.h"

namespace nfe {

class TInfREC {
public:
  std::string nRec;
  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;
};

class TretEnvNFe {
public:
  foundation::TLeitor& Leitor() { return leitor_; }

  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TInfREC infRec;

  // Reads Leitor().Arquivo; false when retEnviNFe is absent or reading raised.
  // The protocols of a synchronous answer are not read here.
  bool LerXml();

private:
  foundation::TLeitor leitor_;
};

}  // namespace nfe
