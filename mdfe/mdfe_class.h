#pragma once
// TMDFe: one electronic cargo manifest (model 58, layouts 1.00 and 3.00) in
// memory, a tree of plain data whose names are the tags of the national
// layout. The tree owns its parts and copies itself deeply (copy
// construction and assignment); it validates, formats and computes nothing:
// the writer checks and reports.
#include "mdfe/ide.h"
#include "mdfe/inf_doc.h"
#include "mdfe/modal.h"
#include "mdfe/proc_mdfe.h"
#include "mdfe/signature.h"

namespace mdfe {

class TMDFe {
public:
  TinfMDFe infMDFe;
  Tide Ide;
  Temit emit;
  Trodo rodo;
  Taereo aereo;
  Taquav aquav;
  Tferrov ferrov;
  TinfDoc infDoc;
  TSegCollection seg;
  Ttot tot;
  TlacresCollection lacres;
  TautXMLCollection autXML;
  TinfAdic infAdic;
  TinfRespTec infRespTec;
  TinfMDFeSupl infMDFeSupl;
  TProcMDFe procMDFe;
  TSignature signature;
};

}  // namespace mdfe
