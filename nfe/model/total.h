/*
 * Plain holders for the amounts of an invoice, with no methods, checks or arithmetic. TTotal joins
 * three blocks by value, so copying a total copies all of its amounts, and a block left unfilled
 * is still present with its initial values. Consistency between fields is up to the code that
 * fills them.
 */
#pragma once
// The invoice totals. The filler of the document supplies them; the model
// does not add up the items.
#include "foundation/codes/codes.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace nfe {

struct TICMSTot {
  rtl::Currency vBC;
  rtl::Currency vICMS;
  rtl::Currency vICMSDeson;
  rtl::Currency vFCPUFDest;
  rtl::Currency vICMSUFDest;
  rtl::Currency vICMSUFRemet;
  rtl::Currency vFCP;
  rtl::Currency vBCST;
  rtl::Currency vST;
  rtl::Currency vFCPST;
  rtl::Currency vFCPSTRet;
  rtl::Currency vProd;
  rtl::Currency vFrete;
  rtl::Currency vSeg;
  rtl::Currency vDesc;
  rtl::Currency vII;
  rtl::Currency vIPI;
  rtl::Currency vIPIDevol;
  rtl::Currency vPIS;
  rtl::Currency vCOFINS;
  rtl::Currency vOutro;
  rtl::Currency vNF;
  rtl::Currency vTotTrib;
};

struct TISSQNtot {
  rtl::Currency vServ;
  rtl::Currency vBC;
  rtl::Currency vISS;
  rtl::Currency vPIS;
  rtl::Currency vCOFINS;
  rtl::TDateTime dCompet = 0;
  rtl::Currency vDeducao;
  rtl::Currency vOutro;
  rtl::Currency vDescIncond;
  rtl::Currency vDescCond;
  rtl::Currency vISSRet;
  // Starts at a real tax regime, not at a marker for "not informed", so a filler that skips this
  // field leaves that regime selected.
  foundation::TfisRegTribISSQN cRegTrib = foundation::RTISSMicroempresaMunicipal;
};

struct TretTrib {
  rtl::Currency vRetPIS;
  rtl::Currency vRetCOFINS;
  rtl::Currency vRetCSLL;
  rtl::Currency vBCIRRF;
  rtl::Currency vIRRF;
  rtl::Currency vBCRetPrev;
  rtl::Currency vRetPrev;
};

struct TTotal {
  TICMSTot ICMSTot;
  TISSQNtot ISSQNtot;
  TretTrib retTrib;
};

}  // namespace nfe
