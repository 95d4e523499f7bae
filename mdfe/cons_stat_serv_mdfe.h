#pragma once
// The MDF-e service-status request consStatServMDFe (no cUF: the state
// travels in the message header) and its answer retConsStatServMDFe.
#include <string>

#include "dfe/cons_stat_serv_dfe.h"
#include "dfe/pedido_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/datetime.h"

namespace mdfe {

class TConsStatServ : public dfe::TPedidoDFe {
public:
  int cUF = 0;  // not written

  // Writes the message into Gerador().ArquivoFormatoXML (emptied first);
  // true when the alert list is empty.
  bool GerarXML();
};

class TRetConsStatServ : public dfe::TRetConsStatServBase {
public:
  // Reads Leitor().Arquivo; false when retConsStatServMDFe is absent or reading raised.
  bool LerXML();
};

}  // namespace mdfe
