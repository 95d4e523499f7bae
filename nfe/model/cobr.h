#pragma once
// Billing (the bill and its instalments) and the payments.
#include <string>

#include "foundation/codes/codes.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace nfe {

struct TFat {
  std::string nFat;
  rtl::Currency vOrig;
  rtl::Currency vDesc;
  rtl::Currency vLiq;
};

struct TDupCollectionItem {
  std::string nDup;
  rtl::TDateTime dVenc = 0;
  rtl::Currency vDup;
};
using TDupCollection = rtl::TCollectionOf<TDupCollectionItem>;

struct TCobr {
  TFat Fat;
  TDupCollection Dup;
};

struct TpagCollectionItem {
  foundation::TfisIndicadorPagamento indPag = foundation::ipNenhum;
  foundation::TfisFormaPagamento tPag = foundation::fpDinheiro;
  rtl::Currency vPag;
  foundation::TtpIntegra tpIntegra = foundation::tiNaoInformado;
  std::string CNPJ;
  foundation::TfisBandeiraCartao tBand = foundation::bcVisa;
  std::string cAut;
};

// The payments, with the change given; copying copies vTroco and every payment.
class TpagCollection : public rtl::TCollectionOf<TpagCollectionItem> {
public:
  rtl::Currency vTroco;
};

}  // namespace nfe
