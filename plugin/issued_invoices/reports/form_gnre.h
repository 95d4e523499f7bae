#pragma once
// TFormGNRE ("Relatório Acessório de GNRE"): the ICMS bases by rate and
// product family of one interstate invoice, for the interstate tax guide.
#include <QDialog>

#include "rtl/numbers.h"

class QLabel;

namespace nfe {
class TNFe;
}

namespace plugin::reports {

struct TBasesGNRE {
  rtl::Currency total12, pneusCamaras12, pecas12;
  rtl::Currency total4, pneusCamaras4, pecas4;
};

// The items at exactly 12.00 % and 4.00 %: tyres and inner tubes when the
// product name holds "PNEU" or "CAMARA", parts otherwise.
TBasesGNRE CalcularBasesGNRE(const nfe::TNFe& nota);

class TFormGNRE : public QDialog {
public:
  explicit TFormGNRE(QWidget* pai = nullptr);

  QLabel *LNumero, *LRazao, *LCNPJ, *LUF, *LTotal;
  QLabel *LBT12, *LBPC12, *LBP12, *LBT4, *LBPC4, *LBP4;

  void MostrarBases(const TBasesGNRE& b);
};

}  // namespace plugin::reports
