#pragma once
// The service-status request consStatServ and its answer retConsStatServ.
#include <string>

#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/datetime.h"

namespace nfe {

class TConsStatServ {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  int cUF = 0;
  std::string Versao;

  // Appends the message to Gerador().ArquivoFormatoXML; true when no alert was raised.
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

  // Reads Leitor().Arquivo; false when retConsStatServ is absent or reading raised.
  bool LerXml();

private:
  foundation::TLeitor leitor_;
};

}  // namespace nfe
