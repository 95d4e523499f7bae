/*
 * Plain value types with no validation or arithmetic: a product holds its single groups as direct
 * members and its repeatable ones as collections, nested down to the additions inside an import
 * declaration. Nothing here marks a group as present, so a product that is neither vehicle nor
 * fuel still carries both structs, and code reading them has to judge from their contents. Related
 * fields are not kept in step with each other; whoever fills them does that.
 */
#pragma once
// The product of an invoice item and its optional groups: import declarations
// with their additions, NVE codes, export details, batch traceability, new
// vehicle, medicines, weapons and fuel.
#include <string>

#include "foundation/codes/codes.h"
#include "nfe/model/nfe_conversao.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace nfe {

struct TNVECollectionItem {
  std::string NVE;
};
using TNVECollection = rtl::TCollectionOf<TNVECollectionItem>;

// Has to be complete before TDICollectionItem, which holds a collection of these by value.
struct TAdiCollectionItem {
  int nAdicao = 0;
  int nSeqAdi = 0;
  std::string cFabricante;
  rtl::Currency vDescDI;
  std::string nDraw;
};
using TAdiCollection = rtl::TCollectionOf<TAdiCollectionItem>;

struct TDICollectionItem {
  std::string nDi;
  // Dates start at 0, and no separate flag tells an unset date from a filled one.
  rtl::TDateTime dDi = 0;
  std::string xLocDesemb;
  std::string UFDesemb;
  rtl::TDateTime dDesemb = 0;
  // An untouched declaration already reads as tvMaritima and tiContaPropria, so these defaults
  // cannot be told from a deliberate choice.
  foundation::TfisTipoViaTransp tpViaTransp = foundation::tvMaritima;
  rtl::Currency vAFRMM;
  foundation::TfisTipoIntermedio tpIntermedio = foundation::tiContaPropria;
  std::string CNPJ;
  std::string UFTerceiro;
  std::string cExportador;
  TAdiCollection adi;
};
using TDICollection = rtl::TCollectionOf<TDICollectionItem>;

struct TdetExportCollectionItem {
  std::string nDraw;
  std::string nRE;
  std::string chNFe;
  rtl::Currency qExport;
};
using TdetExportCollection = rtl::TCollectionOf<TdetExportCollectionItem>;

struct TrastroCollectionItem {
  std::string nLote;
  rtl::Currency qLote;
  rtl::TDateTime dFab = 0;
  rtl::TDateTime dVal = 0;
  std::string cAgreg;
};
using TrastroCollection = rtl::TCollectionOf<TrastroCollectionItem>;

// Batch, quantity and dates repeat those of TrastroCollectionItem but are separate storage;
// filling one group leaves the other empty.
struct TmedCollectionItem {
  std::string cProdANVISA;
  std::string nLote;
  rtl::Currency qLote;
  rtl::TDateTime dFab = 0;
  rtl::TDateTime dVal = 0;
  rtl::Currency vPMC;
};
using TmedCollection = rtl::TCollectionOf<TmedCollectionItem>;

struct TarmaCollectionItem {
  TfisTipoArma tpArma = taUsoPermitido;
  std::string nSerie;
  std::string nCano;
  std::string descr;
};
using TarmaCollection = rtl::TCollectionOf<TarmaCollectionItem>;

struct TveicProd {
  TfisTipoOperacao tpOP = toVendaConcessionaria;
  std::string chassi;
  std::string cCor;
  std::string xCor;
  std::string pot;
  std::string Cilin;
  std::string pesoL;
  std::string pesoB;
  std::string nSerie;
  // Kept as text, so leading zeros and codes missing from the table survive; CombDescricao parses
  // it at each call.
  std::string tpComb;
  std::string nMotor;
  std::string CMT;
  std::string dist;
  int anoMod = 0;
  int anoFab = 0;
  std::string tpPint;
  int tpVeic = 0;
  int espVeic = 0;
  std::string VIN;
  TfisCondicaoVeiculo condVeic = cvAcabado;
  std::string cMod;
  std::string cCorDENATRAN;
  int lota = 0;
  int tpRest = 0;

  // The fuel's description ("02 - GASOLINA"); a code outside the table gives
  // tpComb unchanged. The DANFE prints TipoCombustivelToDescricao instead.
  std::string CombDescricao() const;
};

struct TCIDE {
  rtl::Currency qBCProd;
  rtl::Currency vAliqProd;
  rtl::Currency vCIDE;
};

struct TICMSComb {
  rtl::Currency vBCICMS;
  rtl::Currency vICMS;
  rtl::Currency vBCICMSST;
  rtl::Currency vICMSST;
};

struct TICMSInter {
  rtl::Currency vBCICMSSTDest;
  rtl::Currency vICMSSTDest;
};

struct TICMSCons {
  rtl::Currency vBCICMSSTCons;
  rtl::Currency vICMSSTCons;
  std::string UFcons;
};

struct Tencerrante {
  int nBico = 0;
  int nBomba = 0;
  int nTanque = 0;
  rtl::Currency vEncIni;
  rtl::Currency vEncFin;
};

struct TComb {
  int cProdANP = 0;
  rtl::Currency pMixGN;
  std::string descANP;
  rtl::Currency pGLP;
  rtl::Currency pGNn;
  rtl::Currency pGNi;
  rtl::Currency vPart;
  std::string CODIF;
  rtl::Currency qTemp;
  // Independent of ICMSCons.UFcons: setting one does not set the other.
  std::string UFcons;
  TCIDE CIDE;
  TICMSComb ICMS;
  TICMSInter ICMSInter;
  TICMSCons ICMSCons;
  Tencerrante encerrante;
};

struct TProd {
  std::string cProd;
  int nItem = 0;
  std::string cEAN;
  std::string xProd;
  std::string NCM;
  TNVECollection NVE;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;
  rtl::Currency qCom;
  // Unit values are double while quantities and totals are Currency, and vProd is stored rather
  // than derived from qCom and vUnCom.
  double vUnCom = 0;
  rtl::Currency vProd;
  // The taxable unit, quantity and unit value are not copied from the commercial ones, even when
  // both are equal.
  std::string cEANTrib;
  std::string uTrib;
  rtl::Currency qTrib;
  double vUnTrib = 0;
  rtl::Currency vFrete;
  rtl::Currency vSeg;
  rtl::Currency vDesc;
  rtl::Currency vOutro;
  foundation::TfisIndicadorTotal IndTot = foundation::itSomaTotalNFe;
  TDICollection DI;
  std::string xPed;
  std::string nItemPed;
  TdetExportCollection detExport;
  TrastroCollection rastro;
  TveicProd veicProd;
  TmedCollection med;
  TarmaCollection arma;
  TComb comb;
  std::string nRECOPI;
  std::string nFCI;
  std::string CEST;
  TfisIndEscala indEscala = ieNenhum;
  std::string CNPJFab;
  std::string cBenef;
};

}  // namespace nfe
