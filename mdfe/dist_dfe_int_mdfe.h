#pragma once
// The MDF-e distribution request distDFeInt (after the last NSU received,
// or one NSU) and its answer retDistDFeInt, whose documents (processed
// manifests and processed events) come base64-encoded and compressed in
// docZip elements and are unpacked into a summary object by their kind.
#include <string>

#include "dfe/dist_dfe.h"
#include "dfe/doc_zip.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "mdfe/conversao_mdfe.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace mdfe {

// The query is by NSU when it is given, else after ultNSU.
class TDistDFeInt : public dfe::TDistDFeIntBase {
public:
  // Writes the request into Gerador().ArquivoFormatoXML (emptied first);
  // true when the alert list is empty.
  bool GerarXML();
};

class TresMDFe {
public:
  std::string chMDFe;
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  rtl::TDateTime dhEmi = 0;
  std::string digVal;
  rtl::TDateTime dhRecbto = 0;
  std::string nProt;
  // sitCodigo1 authorised, 2 denied, 3 cancelled, 4 closed.
  foundation::TfisSituacaoNFe cSitMDFe = foundation::sitCodigo1;
};

using dfe::TDetEventoCTe;
using dfe::TDetEventoEmit;

using TprocEvento_DetEvento = dfe::TDetEventoDoProc;

class TprocEvento_RetInfEvento : public dfe::TRetInfEventoDoProc {
public:
  std::string chMDFe;
};

class TprocEvento : public dfe::TProcEventoDoLote<TprocEvento_DetEvento, TprocEvento_RetInfEvento> {
public:
  std::string chMDFe;
};

// NSU, InfZip, XML and Erro come from the shared item.
class TdocZipCollectionItem : public dfe::TDocZipItem {
public:
  // The kind of document by the schema the answer names (schErro when unknown).
  TSchemaMDFe schema = schErro;
  TresMDFe resMDFe;
  TprocEvento procEvento;
};
using TdocZipCollection = rtl::TCollectionOf<TdocZipCollectionItem>;

class TRetDistDFeInt : public dfe::TRetDistDFeIntBase<TdocZipCollectionItem> {
public:
  // Reads Leitor().Arquivo; false when retDistDFeInt is absent. A document
  // that cannot be read keeps its reason in its item's Erro and the others
  // are still read; a malformed value outside the documents raises
  // rtl::Exception with the converter's message.
  bool LerXML();
};

}  // namespace mdfe
