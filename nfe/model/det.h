#pragma once
// The items of an invoice: one per line, each with its product and taxes.
#include <string>

#include "nfe/model/imposto.h"
#include "nfe/model/prod.h"
#include "rtl/collection.h"
#include "rtl/numbers.h"

namespace nfe {

struct TDetCollectionItem {
  TProd Prod;
  TImposto Imposto;
  rtl::Currency pDevol;
  rtl::Currency vIPIDevol;
  std::string infAdProd;
};
using TDetCollection = rtl::TCollectionOf<TDetCollectionItem>;

}  // namespace nfe
