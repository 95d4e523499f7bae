/*
 * Holds the taxes of one invoice item as plain values, gathered by TImposto, which each
 * TDetCollectionItem embeds. Nothing here calculates or checks: changing a base or a rate leaves
 * the stored amount as it was. Nor is it recorded whether a group was present in a document, and
 * several code fields start at a real code rather than an empty one, so a default is no proof that
 * a value was read or set.
 */
#pragma once
// The tax groups of an invoice item. One TICMS carries every field of every
// ICMS situation; which fields reach the XML is the tax writers' decision
// (by CST, CSOSN and layout version), not the model's.
#include <string>

#include "foundation/codes/codes.h"
#include "rtl/numbers.h"

namespace nfe {

// CST starts at cst00 while CSOSN starts empty, so a fresh group already counts as a CST
// situation. Code that fills a CSOSN has to allow for the CST still being there.
struct TICMS {
  foundation::TfisOrigemMercadoria orig = foundation::oeNacional;
  foundation::TfisCSTIcms CST = foundation::cst00;
  foundation::TfisCSOSNIcms CSOSN = foundation::csosnVazio;
  foundation::TfisDeterminacaoBaseIcms modBC = foundation::dbiMargemValorAgregado;
  rtl::Currency pRedBC;
  rtl::Currency vBC;
  rtl::Currency pICMS;
  rtl::Currency vICMS;
  foundation::TfisDeterminacaoBaseIcmsST modBCST = foundation::dbisPrecoTabelado;
  rtl::Currency pMVAST;
  rtl::Currency pRedBCST;
  rtl::Currency vBCST;
  rtl::Currency pICMSST;
  rtl::Currency vICMSST;
  std::string UFST;
  rtl::Currency pBCOp;
  rtl::Currency vBCSTRet;
  rtl::Currency vICMSSTRet;
  foundation::TfisMotivoDesoneracaoICMS motDesICMS = foundation::mdiTaxi;
  rtl::Currency pCredSN;
  rtl::Currency vCredICMSSN;
  rtl::Currency vBCSTDest;
  rtl::Currency vICMSSTDest;
  rtl::Currency vICMSDeson;
  rtl::Currency vICMSOp;
  rtl::Currency pDif;
  rtl::Currency vICMSDif;
  rtl::Currency vBCFCP;
  rtl::Currency pFCP;
  rtl::Currency vFCP;
  rtl::Currency vBCFCPST;
  rtl::Currency pFCPST;
  rtl::Currency vFCPST;
  rtl::Currency vBCFCPSTRet;
  rtl::Currency pFCPSTRet;
  rtl::Currency vFCPSTRet;
  rtl::Currency pST;
  rtl::Currency pRedBCEfet;
  rtl::Currency vBCEfet;
  rtl::Currency pICMSEfet;
  rtl::Currency vICMSEfet;
  rtl::Currency vICMSSubstituto;
};

// Has room for both ways of charging, base with percentage (vBC, pIPI) and quantity with unit
// value (qUnid, vUnid); nothing here makes them exclusive.
struct TIPI {
  std::string clEnq;
  std::string CNPJProd;
  std::string cSelo;
  int qSelo = 0;
  std::string cEnq;
  foundation::TfisCstIpi CST = foundation::ipi00;
  rtl::Currency vBC;
  rtl::Currency qUnid;
  rtl::Currency vUnid;
  rtl::Currency pIPI;
  rtl::Currency vIPI;
};

struct TII {
  rtl::Currency vBc;  // spelled with a lower-case c, as the layout's tag
  rtl::Currency vDespAdu;
  rtl::Currency vII;
  rtl::Currency vIOF;
};

struct TPIS {
  foundation::TfisCstPis CST = foundation::pis01;
  rtl::Currency vBC;
  rtl::Currency pPIS;
  rtl::Currency vPIS;
  rtl::Currency qBCProd;
  rtl::Currency vAliqProd;
};

// Has no CST of its own, and spells vBc and pPis unlike TPIS, so code written for one does not
// compile for the other.
struct TPISST {
  rtl::Currency vBc;
  rtl::Currency pPis;
  rtl::Currency qBCProd;
  rtl::Currency vAliqProd;
  rtl::Currency vPIS;
};

struct TCOFINS {
  foundation::TfisCstCofins CST = foundation::cof01;
  rtl::Currency vBC;
  rtl::Currency pCOFINS;
  rtl::Currency vCOFINS;
  rtl::Currency vBCProd;  // held but not written
  rtl::Currency vAliqProd;
  rtl::Currency qBCProd;
};

// Here vBC has a capital C, unlike TPISST.
struct TCOFINSST {
  rtl::Currency vBC;
  rtl::Currency pCOFINS;
  rtl::Currency qBCProd;
  rtl::Currency vAliqProd;
  rtl::Currency vCOFINS;
};

struct TISSQN {
  rtl::Currency vBC;
  rtl::Currency vAliq;
  rtl::Currency vISSQN;
  int cMunFG = 0;
  std::string cListServ;
  foundation::TfisISSQNcSitTrib cSitTrib = foundation::ISSQNcSitTribVazio;
  rtl::Currency vDeducao;
  rtl::Currency vOutro;
  rtl::Currency vDescIncond;
  rtl::Currency vDescCond;
  // This and indIncentivo start at the "Sim" value, so code that means no must set them
  // explicitly.
  foundation::TfisindISSRet indISSRet = foundation::iirSim;
  rtl::Currency vISSRet;
  foundation::TfisindISS indISS = foundation::iiExigivel;
  std::string cServico;
  int cMun = 0;
  int cPais = 0;
  std::string nProcesso;
  foundation::TfisindIncentivo indIncentivo = foundation::iiSim;
};

struct TICMSUFDest {
  rtl::Currency vBCUFDest;
  // The FCP base is separate from vBCUFDest; setting one does not set the other.
  rtl::Currency vBCFCPUFDest;
  rtl::Currency pFCPUFDest;
  rtl::Currency pICMSUFDest;
  rtl::Currency pICMSInter;
  rtl::Currency pICMSInterPart;
  rtl::Currency vFCPUFDest;
  rtl::Currency vICMSUFDest;
  rtl::Currency vICMSUFRemet;
};

// All groups are held by value, so copying an item copies every tax and the copies share nothing.
struct TImposto {
  rtl::Currency vTotTrib;
  TICMS ICMS;
  TIPI IPI;
  TII II;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
  TICMSUFDest ICMSUFDest;
};

}  // namespace nfe
