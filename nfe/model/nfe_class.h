#pragma once
// TNFe: one electronic invoice in memory, a tree of plain data whose names are
// the tags of the national NF-e layout (versions 2.00 to 4.00). The tree holds
// values, owns its parts and copies itself deeply (copy construction and
// assignment); it validates, formats and computes nothing.
#include "nfe/model/cobr.h"
#include "nfe/model/det.h"
#include "nfe/model/emit.h"
#include "nfe/model/ide.h"
#include "nfe/model/inf_adic.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/model/proc_nfe.h"
#include "nfe/model/signature.h"
#include "nfe/model/total.h"
#include "nfe/model/transp.h"

namespace nfe {

class TNFe {
public:
  // The whole tree, with the issuer's and the recipient's address in Brazil
  // (1058, "BRASIL") and the layout version unset (read as 2).
  TNFe();

  TInfNFe infNFe;
  TIde Ide;
  TEmit Emit;
  TAvulsa Avulsa;
  TDest Dest;
  TRetirada Retirada;
  TEntrega Entrega;
  TautXMLCollection autXML;
  TDetCollection Det;
  TTotal Total;
  TTransp Transp;
  TCobr Cobr;
  TpagCollection pag;
  TInfAdic InfAdic;
  TExporta exporta;
  TCompra compra;
  TCana cana;
  TinfNFeSupl infNFeSupl;
  TSignature signature;
  TProcNFe procNFe;
};

}  // namespace nfe
