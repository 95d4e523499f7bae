#pragma once
// The national distribution request distDFeInt (after a last NSU, one NSU,
// or one access key) and its answer retDistDFeInt, whose documents come
// base64-encoded and compressed in docZip elements and are unpacked into a
// summary object by their kind.
#include <string>

#include "dfe/dist_dfe.h"
#include "dfe/doc_zip.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "nfe/model/nfe_conversao.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace nfe {

class TDistDFeInt : public dfe::TDistDFeIntBase {
public:
  int cUFAutor = 0;
  // One of them chooses the query, in the order NSU, chNFe, ultNSU.
  std::string chNFe;

  // Writes nfeDadosMsg with the request into Gerador().ArquivoFormatoXML
  // (emptied first); true when no alert was raised.
  bool GerarXML();
};

namespace fisRetDistDFeInt {

class TresNFe {
public:
  std::string chNFe;
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  rtl::TDateTime dhEmi = 0;
  TfisTipoNFe tpNF = tnEntrada;
  rtl::Currency vNF;
  std::string digVal;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
  foundation::TfisSituacaoNFe cSitNFe = foundation::sitCodigo1;
};

}  // namespace fisRetDistDFeInt

class TresEvento {
public:
  int cOrgao = 0;
  std::string CNPJCPF;
  std::string chNFe;
  rtl::TDateTime dhEvento = 0;
  foundation::TfisTpEvento tpEvento = foundation::teNaoMapeado;
  int nSeqEvento = 0;
  std::string xEvento;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
};

using dfe::TDetEventoCTe;
using dfe::TDetEventoEmit;

class TprocEvento_DetEvento : public dfe::TDetEventoDoProc {
public:
  std::string xCorrecao;
};

class TprocEvento_RetInfEvento : public dfe::TRetInfEventoDoProc {
public:
  std::string chNFe;
};

class TprocEvento : public dfe::TProcEventoDoLote<TprocEvento_DetEvento, TprocEvento_RetInfEvento> {
public:
  std::string chNFe;
};

// NSU, InfZip, XML and Erro come from the shared item.
class TdocZipCollectionItem : public dfe::TDocZipItem {
public:
  // The kind of document, by the schema named in the answer (schErro when unknown).
  TSchemaNFe schema = schErro;
  fisRetDistDFeInt::TresNFe resNFe;
  TresEvento resEvento;
  TprocEvento procEvento;
};
using TdocZipCollection = rtl::TCollectionOf<TdocZipCollectionItem>;

class TRetDistDFeInt : public dfe::TRetDistDFeIntBase<TdocZipCollectionItem> {
public:
  // Reads Leitor().Arquivo; false when retDistDFeInt is absent. A document
  // that cannot be read keeps its reason in its item's Erro and the others
  // are still read; a malformed value outside the documents raises
  // rtl::Exception with the converter's message.
  bool LerXml();
};

}  // namespace nfe
