#pragma once
// The recipient's invoice query consNFeDest and its answer retConsNFeDest
// (a withdrawn service whose answers the received-invoice command reads).
#include <string>

#include "dfe/retorno_dfe.h"
#include "dfe/pedido_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "nfe/model/nfe_conversao.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace nfe {

class TConsNFeDest : public dfe::TPedidoDFe {
public:
  std::string CNPJ;
  TfisIndicadorNFe indNFe = inTodas;
  foundation::TfisIndicadorEmissor indEmi = foundation::ieTodos;
  std::string ultNSU;

  // Appends the message to Gerador().ArquivoFormatoXML; true when no alert was raised.
  bool GerarXML();
};

namespace fisRetConsNFeDest {

// An invoice summary, and likewise a cancellation summary.
class TresNFe {
public:
  std::string NSU;
  std::string chNFe;
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  rtl::TDateTime dEmi = 0;
  TfisTipoNFe tpNF = tnEntrada;
  double vNF = 0;
  std::string digVal;
  rtl::TDateTime dhRecbto = 0;
  foundation::TfisSituacaoNFe cSitNFe = foundation::sitCodigo1;
  foundation::TfisSituacaoManifestacao cSitConf = foundation::smfCodigo0;
};

}  // namespace fisRetConsNFeDest

using TresCanc = fisRetConsNFeDest::TresNFe;

class TresCCe {
public:
  std::string NSU;
  std::string chNFe;
  rtl::TDateTime dhEvento = 0;
  foundation::TfisTpEvento tpEvento = foundation::teNaoMapeado;
  int nSeqEvento = 0;
  std::string descEvento;
  std::string xCorrecao;
  TfisTipoNFe tpNF = tnEntrada;
  rtl::TDateTime dhRecbto = 0;
};

class TRetCollectionItem {
public:
  fisRetConsNFeDest::TresNFe resNFe;
  TresCanc resCanc;
  TresCCe resCCe;
};
using TRetCollection = rtl::TCollectionOf<TRetCollectionItem>;

class TRetConsNFeDest : public dfe::TCabecalhoRetornoDFe {
public:
  rtl::TDateTime dhResp = 0;
  foundation::TfisIndicadorContinuacao indCont = foundation::icNaoPossuiMaisDocumentos;
  std::string ultNSU;
  // One item per ret; one empty item when there is none.
  TRetCollection ret;
  std::string XML;

  // Reads Leitor().Arquivo; false when retConsNFeDest is absent or reading raised.
  bool LerXml();
};

}  // namespace nfe
