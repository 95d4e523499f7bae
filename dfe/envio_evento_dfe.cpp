/*
 * Accepts an event Id only at exactly 54 characters, comparing digits independently of locale.
 */
#include "dfe/envio_evento_dfe.h"

namespace dfe {

bool IdDeEventoValido(const std::string& Id) {
  if (Id.size() != 54 || Id.compare(0, 2, "ID") != 0) return false;
  for (size_t i = 2; i < Id.size(); ++i)
    if (Id[i] < '0' || Id[i] > '9') return false;
  return true;
}

}  // namespace dfe
