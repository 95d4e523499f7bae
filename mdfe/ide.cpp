/*
 * Formats the version attribute; versao 3 gives versao="3.00", always with a dot.
 */
#include "mdfe/ide.h"

#include "rtl/numbers.h"

namespace mdfe {

std::string TinfMDFe::VersaoStr() const {
  if (versao > 0) return "versao=\"" + rtl::FormatFloat("#0.00", versao, '.') + "\"";
  return "versao=\"1.00\"";
}

}  // namespace mdfe
