/*
 * Groups the closing parts of an invoice as plain structs whose lists are held by value, so
 * copying a parent copies its items too.
 */
#pragma once
// Additional information, export, public purchase and sugar-cane supply.
#include <string>

#include "foundation/codes/codes.h"
#include "rtl/collection.h"
#include "rtl/numbers.h"

namespace nfe {

struct TobsContCollectionItem {
  std::string xCampo;
  std::string xTexto;
};
using TobsContCollection = rtl::TCollectionOf<TobsContCollectionItem>;

struct TobsFiscoCollectionItem {
  std::string xCampo;
  std::string xTexto;
};
using TobsFiscoCollection = rtl::TCollectionOf<TobsFiscoCollectionItem>;

struct TprocRefCollectionItem {
  std::string nProc;
  // An item whose origin is never assigned reads as ipSEFAZ, so a reader has to set this field
  // even when the code is something else.
  foundation::TfisIndicadorProcesso indProc = foundation::ipSEFAZ;
};
using TprocRefCollection = rtl::TCollectionOf<TprocRefCollectionItem>;

struct TInfAdic {
  std::string infAdFisco;
  std::string infCpl;
  TobsContCollection obsCont;
  TobsFiscoCollection obsFisco;
  TprocRefCollection procRef;
};

struct TExporta {
  std::string UFembarq;
  std::string xLocEmbarq;
  std::string UFSaidaPais;
  std::string xLocExporta;
  std::string xLocDespacho;
};

struct TCompra {
  std::string xNEmp;
  std::string xPed;
  std::string xCont;
};

struct TForDiaCollectionItem {
  int dia = 0;
  rtl::Currency qtde;
};
using TForDiaCollection = rtl::TCollectionOf<TForDiaCollectionItem>;

struct TDeducCollectionItem {
  std::string xDed;
  rtl::Currency vDed;
};
using TDeducCollection = rtl::TCollectionOf<TDeducCollectionItem>;

struct TCana {
  std::string safra;
  std::string ref;
  TForDiaCollection fordia;
  // The three totals are floating point, while the daily qtde is rtl::Currency; compare a sum of
  // the days with a total only after rounding.
  double qTotMes = 0;
  double qTotAnt = 0;
  double qTotGer = 0;
  TDeducCollection deduc;
  rtl::Currency vFor;
  // Stored as given: adding to deduc changes neither this total nor vLiqFor.
  rtl::Currency vTotDed;
  rtl::Currency vLiqFor;
};

}  // namespace nfe
