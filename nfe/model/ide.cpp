/*
 * Writes the version attribute with a decimal point; unset gives 2.00.
 */
#include "nfe/model/ide.h"

#include "rtl/numbers.h"

namespace nfe {

std::string TInfNFe::VersaoStr() const {
  if (versao_ > 0) return "versao=\"" + rtl::FormatFloat("#0.00", versao_, '.') + "\"";
  return "versao=\"2.00\"";
}

}  // namespace nfe
