#include "dfe/web_service_documento.h"

namespace dfe {

std::string DataHoraTexto(rtl::TDateTime d) {
  return d == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

std::string LinhaResumo(std::string_view Rotulo, std::string_view Valor) {
  std::string l(Rotulo);
  l.append(": ").append(Valor).append(" \r\n");
  return l;
}

}  // namespace dfe
