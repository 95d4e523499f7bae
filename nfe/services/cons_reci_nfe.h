#pragma once
// The receipt query consReciNFe and its answer retConsReciNFe, which carries
// the authority's protocol for each invoice of the lot.
#include <string>

#include "dfe/cons_reci_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace nfe {

class TConsReciNFe : public dfe::TConsReciBase {
public:
  // Appends the message to Gerador().ArquivoFormatoXML; true when no alert was raised.
  bool GerarXML();
};

class TProtNFeCollectionItem {
public:
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  std::string chNFe;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  // The whole protNFe element as received, tags included.
  std::string XMLprotNFe;
};

using TProtNFeCollection = rtl::TCollectionOf<TProtNFeCollectionItem>;

class TRetConsReciNFe : public dfe::TRetConsReciBase {
public:
  // One item per protNFe, in document order; read only when the lot is processed (104).
  TProtNFeCollection ProtNFe;

  // Reads Leitor().Arquivo; false when retConsReciNFe is absent or reading raised.
  bool LerXml();
};

}  // namespace nfe
