#pragma once
// The protocol query consSitNFe and its answer retConsSitNFe: the situation
// of one invoice, its authorisation protocol, the record of a cancellation
// made by the old cancellation service, and every event registered for it.
#include <memory>
#include <string>

#include "dfe/retorno_dfe.h"
#include "dfe/pedido_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "nfe/model/proc_nfe.h"
#include "nfe/services/ret_env_evento.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace nfe {

class TConsSitNFe : public dfe::TPedidoDFe {
public:
  std::string chNFe;

  // Appends the message to Gerador().ArquivoFormatoXML; true when no alert was raised.
  bool GerarXML();
};

// The cancellation record of the old cancellation service.
class TRetCancNFe {
public:
  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string chNFE;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
};

class TRetEventoNFeCollectionItem {
public:
  TRetEventoNFeCollectionItem() : retEvento_(std::make_unique<TRetEventoNFe>()) {}
  TRetEventoNFe& RetEventoNFe() { return *retEvento_; }
  const TRetEventoNFe& RetEventoNFe() const { return *retEvento_; }

private:
  std::unique_ptr<TRetEventoNFe> retEvento_;
};
using TRetEventoNFeCollection = rtl::TCollectionOf<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe : public dfe::TRetornoDFe {
public:
  rtl::TDateTime dhRecbto = 0;
  std::string chNfe;
  // The authorisation protocol's fields.
  TProcNFe protNFe;
  TRetCancNFe retCancNFe;
  // One item per procEventoNFe, made anew by every read.
  TRetEventoNFeCollection procEventoNFe;
  std::string nRec;
  // The whole protNFe element as received.
  std::string XMLprotNFe;

  // Reads Leitor().Arquivo; false when retConsSitNFe is absent or reading raised.
  bool LerXml();
};

}  // namespace nfe
