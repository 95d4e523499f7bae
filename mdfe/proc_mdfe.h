#pragma once
// The processed manifest mdfeProc: the signed MDFe element followed by the
// authority's protMDFe. The manifest and the protocol come in as texts, or
// are read from files (the manifest and a receipt-query or situation-query
// answer), or the protocol is composed from the fields held here.
#include <string>

#include "foundation/codes/codes.h"
#include "foundation/gerador_proprio.h"
#include "rtl/datetime.h"

namespace mdfe {

class TProcMDFe {
public:
  // A copy takes every property and keeps a writer of its own.
  TProcMDFe();

  foundation::TGerador& Gerador() { return *gerador_; }
  const foundation::TGerador& Gerador() const { return *gerador_; }

  std::string PathMDFe;
  std::string PathRetConsReciMDFe;
  std::string PathRetConsSitMDFe;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  std::string chMDFe;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;  // the layout version written into the envelope ("3.00")
  std::string XML_MDFe;
  std::string XML_Prot;

  // Builds the envelope into Gerador().ArquivoFormatoXML. True only when an
  // envelope was built; every reason for not building one is an alert.
  bool GerarXML();

private:
  foundation::TGeradorProprio gerador_;
};

}  // namespace mdfe
