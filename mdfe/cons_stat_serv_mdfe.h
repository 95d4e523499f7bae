#pragma once
// The MDF-e service-status request consStatServMDFe (no cUF: the state
// travels in the message header) and its answer retConsStatServMDFe.
#include <string>

#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/datetime.h"

namespace mdfe {

class TConsStatServ {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  int cUF = 0;  // not written
  std::string Versao;

  // Writes the message into Gerador().ArquivoFormatoXML (emptied first);
  // true when the alert list is empty.
  bool GerarXML();

private:
  foundation::TGerador gerador_;
};

class TRetConsStatServ {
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

  // Reads Leitor().Arquivo; false when retConsStatServMDFe is absent or reading raised.
  bool LerXML();

private:
  foundation::TLeitor leitor_;
};

}  // namespace mdfe
