#pragma once
// The version group, the NFC-e supplement and the identification group of an
// NF-e, with its referenced documents.
#include <string>

#include "foundation/codes/codes.h"
#include "nfe/model/nfe_conversao.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace nfe {

// The element Id and the layout version. A version of 0 or less is unset and
// reads as 2; copying a document gives the copy the version as read.
class TInfNFe {
public:
  TInfNFe() = default;
  TInfNFe(const TInfNFe& o) : ID(o.ID), versao_(o.Versao()) {}
  TInfNFe& operator=(const TInfNFe& o) {
    ID = o.ID;
    versao_ = o.Versao();
    return *this;
  }

  std::string ID;  // "NFe" followed by the 44-digit access key

  double Versao() const { return versao_ > 0 ? versao_ : 2.0; }
  void SetVersao(double v) { versao_ = v; }
  // The version attribute as written in the XML: versao="4.00".
  std::string VersaoStr() const;

private:
  double versao_ = 0;
};

struct TinfNFeSupl {
  std::string qrCode;
  std::string urlChave;
};

struct TRefNF {
  int cUF = 0;
  std::string AAMM;
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNF = 0;
};

struct TRefNFP {
  int cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;
  std::string modelo;  // a text, unlike TRefNF
  int serie = 0;
  int nNF = 0;
};

struct TRefECF {
  foundation::TfisECFModRef modelo = foundation::ECFModRefVazio;
  std::string nECF;
  std::string nCOO;
};

// One referenced document; an item fills one of its kinds.
struct TNFrefCollectionItem {
  std::string refNFe;
  std::string refCTe;
  TRefNF RefNF;
  TRefNFP RefNFP;
  TRefECF RefECF;
};
using TNFrefCollection = rtl::TCollectionOf<TNFrefCollectionItem>;

struct TIde {
  int cUF = 0;
  int cNF = 0;
  std::string natOp;
  foundation::TfisIndicadorPagamento indPag = foundation::ipVista;
  int modelo = 0;  // tag mod
  int serie = 0;
  int nNF = 0;
  rtl::TDateTime dEmi = 0;
  rtl::TDateTime dSaiEnt = 0;
  rtl::TDateTime hSaiEnt = 0;
  TfisTipoNFe tpNF = tnEntrada;
  foundation::TfisDestinoOperacao idDest = foundation::doInterna;
  int cMunFG = 0;
  TNFrefCollection NFref;
  foundation::TfisTipoImpressao tpImp = foundation::tiSemGeracao;
  foundation::TfisTipoEmissao tpEmis = foundation::teNormal;
  int cDV = 0;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  TfisFinalidadeNFe finNFe = fnNormal;
  foundation::TfisConsumidorFinal indFinal = foundation::cfNao;
  foundation::TfisPresencaComprador indPres = foundation::pcNao;
  foundation::TfisProcessoEmissao procEmi = foundation::peAplicativoContribuinte;
  std::string verProc;
  rtl::TDateTime dhCont = 0;
  std::string xJust;
};

}  // namespace nfe
