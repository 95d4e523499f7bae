#pragma once
// The billing summaries over the table NFE: the sums of a period and an
// issuer, and the two summary templates filled from them.
#include <string>

#include "rtl/datetime.h"

namespace hostdb {
class TQuorIBDatabase;
}

namespace report {
class TReport;
}

namespace plugin::reports {

struct TPeriodoNFe {
  rtl::TDateTime data1 = 0, data2 = 0;
  std::string emitente;  // the issuer's legal name
};

// The sum of a column of the issuer's authorised invoices of the period; 0
// when no row matches. Only the columns the summaries sum are accepted
// (EConvertError otherwise), since a column name cannot be bound.
double SomarColunaNFe(hostdb::TQuorIBDatabase& banco, const std::string& coluna, const TPeriodoNFe& p);

// The numbers of the issuer's invoices of the period that are not authorised, each followed by ", ".
std::string NotasNaoAutorizadas(hostdb::TQuorIBDatabase& banco, const TPeriodoNFe& p);

struct TResumoPB {
  double varejo = 0, atacado = 0, pessoaFisica = 0, origem1 = 0;
  double pneus = 0, camaras = 0, pecas = 0;
};
TResumoPB SomarResumoPB(hostdb::TQuorIBDatabase& banco, const TPeriodoNFe& p);

// The templates' memos; `vendaTotal` is the page's "Valor Total NFE:" figure as shown.
void PreencherResumoPB(report::TReport& r, const TPeriodoNFe& p, const std::string& canceladas,
                       const std::string& vendaTotal, const TResumoPB& s);
void PreencherResumoRN(report::TReport& r, hostdb::TQuorIBDatabase& banco, const TPeriodoNFe& p,
                       const std::string& canceladas, const std::string& vendaTotal);

}  // namespace plugin::reports
