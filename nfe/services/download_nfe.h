#pragma once
// The invoice download request downloadNFe and its answer retDownloadNFe (a
// withdrawn service whose answers the download command reads).
#include <string>

#include "dfe/retorno_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"

namespace nfe {

class TChavesCollectionItem {
public:
  std::string chNFe;
};
using TChavesCollection = rtl::TCollectionOf<TChavesCollectionItem>;

class TDownloadNFe {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string CNPJ;
  TChavesCollection Chaves;
  std::string Versao;

  // Appends the message to Gerador().ArquivoFormatoXML; true when no alert was raised.
  bool GerarXML();

private:
  foundation::TGerador gerador_;
};

class TRetNFeCollectionItem {
public:
  std::string chNFe;
  int cStat = 0;
  std::string xMotivo;
  // The processed invoice.
  std::string procNFe;
  rtl::TDateTime dhEmi = 0;
  std::string NFeZip;
  std::string ProtNFeZip;
  // Why the invoice could not be unpacked; empty when it was.
  std::string Erro;
};
using TRetNFeCollection = rtl::TCollectionOf<TRetNFeCollectionItem>;

class TRetDownloadNFe : public dfe::TCabecalhoRetornoDFe {
public:
  rtl::TDateTime dhResp = 0;
  TRetNFeCollection retNFe;
  std::string XML;

  // Reads Leitor().Arquivo; false when retDownloadNFe is absent or reading
  // raised. An invoice that cannot be unpacked keeps its reason in its item's
  // Erro and the others are still read. The invoices of the answer together
  // are unpacked up to dfe::kTamanhoMaximoRespostaDocZip; those past it keep
  // the reason.
  bool LerXml();
};

}  // namespace nfe
