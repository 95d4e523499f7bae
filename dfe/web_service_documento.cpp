/*
 * Builds the small texts the document web-service clients share: a request's version, the message
 * of a failed post, and summary lines, where a zero date becomes empty text but its label still
 * prints.
 */
#include "dfe/web_service_documento.h"

#include "foundation/leitor.h"

namespace dfe {

std::string DataHoraTexto(rtl::TDateTime d) {
  return d == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

std::string VersaoDoPedido(const std::string& XMLPedido) {
  foundation::TLeitor L;
  L.Grupo = XMLPedido;
  return L.LerAtributo("versao").AsString();
}

std::string EnvioInoperante(const std::string& Servico) {
  return "WebService: " + Servico + "\r\n- Inativo ou Inoperante tente novamente.";
}

std::string LinhaResumo(std::string_view Rotulo, std::string_view Valor) {
  std::string l(Rotulo);
  l.append(": ").append(Valor).append(" \r\n");
  return l;
}

}  // namespace dfe
