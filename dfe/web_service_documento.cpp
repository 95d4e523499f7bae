#include "dfe/web_service_documento.h"

namespace dfe {

std::string DataHoraTexto(rtl::TDateTime d) {
  return d == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

}  // namespace dfe
