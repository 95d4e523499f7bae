#pragma once
// The service-status request consStatServ and its answer retConsStatServ.
#include <string>

#include "dfe/cons_stat_serv_dfe.h"
#include "dfe/pedido_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/datetime.h"

namespace nfe {

class TConsStatServ : public dfe::TPedidoDFe {
public:
  int cUF = 0;

  // Appends the message to Gerador().ArquivoFormatoXML; true when no alert was raised.
  bool GerarXML();
};

class TRetConsStatServ : public dfe::TRetConsStatServBase {
public:
  // Reads Leitor().Arquivo; false when retConsStatServ is absent or reading raised.
  bool LerXml();
};

}  // namespace nfe
