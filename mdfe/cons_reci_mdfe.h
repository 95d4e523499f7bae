#pragma once
// The receipt query consReciMDFe and its answer retConsReciMDFe, which
// carries one protMDFe per manifest of the lot once the lot is processed.
#include <string>

#include "dfe/cons_reci_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace mdfe {

class TConsReciMDFe : public dfe::TConsReciBase {
public:
  // Writes the message into Gerador().ArquivoFormatoXML (emptied first);
  // true when the alert list is empty.
  bool GerarXML();
};

class TProtMDFeCollectionItem {
public:
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  std::string chMDFe;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string XMLprotMDFe;  // the whole protMDFe element as received
};
using TProtMDFeCollection = rtl::TCollectionOf<TProtMDFeCollectionItem>;

class TRetConsReciMDFe : public dfe::TRetConsReciBase {
public:
  // Filled only while cStat is 104 (lot processed), in document order.
  TProtMDFeCollection ProtMDFe;
  // cMsg and xMsg repeat cStat and xMotivo.

  // Reads Leitor().Arquivo; false when retConsReciMDFe is absent or reading raised.
  bool LerXML();
};

}  // namespace mdfe
