#pragma once
// The protocol query consSitMDFe of one manifest and its answer
// retConsSitMDFe, with the manifest's protocol and its processed events.
#include <memory>
#include <string>

#include "dfe/retorno_dfe.h"
#include "dfe/pedido_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "mdfe/proc_mdfe.h"
#include "mdfe/ret_env_evento_mdfe.h"
#include "rtl/collection.h"

namespace mdfe {

class TConsSitMDFe : public dfe::TPedidoDFe {
public:
  std::string chMDFe;

  // Writes the message into Gerador().ArquivoFormatoXML (emptied first);
  // true when the alert list is empty.
  bool GerarXML();
};

class TRetEventoMDFeCollectionItem {
public:
  TRetEventoMDFe RetEventoMDFe;
};
using TRetEventoMDFeCollection = rtl::TCollectionOf<TRetEventoMDFeCollectionItem>;

class TRetConsSitMDFe : public dfe::TRetornoDFe {
public:
  std::string chMDFe;
  // Filled when cStat is 100 or 132; kept as it was for any other status.
  TProcMDFe protMDFe;
  // The manifest's processed events of the last answer read.
  TRetEventoMDFeCollection procEventoMDFe;
  std::string XMLprotMDFe;  // the whole protMDFe element as received

  // Reads Leitor().Arquivo; false when retConsSitMDFe is absent or reading raised.
  bool LerXML();
};

}  // namespace mdfe
