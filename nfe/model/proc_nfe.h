#pragma once
// The processed envelope nfeProc: the signed NFe element followed by the
// authority's protNFe. The NF-e and the protocol come in as texts, or are
// read from files (the NF-e and a receipt-query or status-query answer), or
// the protocol is composed from the fields held here.
#include <memory>
#include <string>

#include "foundation/codes/codes.h"
#include "rtl/datetime.h"

namespace foundation {
class TGerador;
struct TLayoutProcDFe;
}

namespace nfe {

// The names of the NF-e envelope and its protocol group.
const foundation::TLayoutProcDFe& LayoutProcNFe();

class TProcNFe {
public:
  TProcNFe();
  ~TProcNFe();
  // Copies every property but the writer.
  TProcNFe(const TProcNFe& o);
  TProcNFe& operator=(const TProcNFe& o);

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
  std::unique_ptr<foundation::TGerador> gerador_;
};

}  // namespace nfe
