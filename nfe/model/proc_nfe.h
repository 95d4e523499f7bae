#pragma once
// The processed envelope nfeProc: the signed NFe element followed by the
// authority's protNFe. The NF-e and the protocol come in as texts, or are
// read from files (the NF-e and a receipt-query or status-query answer), or
// the protocol is composed from the fields held here.
#include <string>

#include "foundation/codes/codes.h"
#include "foundation/gerador_proprio.h"
#include "rtl/datetime.h"

namespace nfe {

class TProcNFe {
public:
  // A copy takes every property and keeps a writer of its own.
  TProcNFe();

  foundation::TGerador& Gerador() { return *gerador_; }
  const foundation::TGerador& Gerador() const { return *gerador_; }

  std::string PathNFe;
  std::string PathRetConsReciNFe;
  std::string PathRetConsSitNFe;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  std::string chNFe;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;  // the layout version written into the envelope ("4.00")
  std::string XML_NFe;
  std::string XML_prot;

  // Builds the envelope into Gerador().ArquivoFormatoXML. True only when an
  // envelope was built; every reason for not building one is an alert.
  bool GerarXML();

private:
  foundation::TGeradorProprio gerador_;
};

}  // namespace nfe
