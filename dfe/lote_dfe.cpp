/*
 * Assembles lot messages by joining strings: a signed text is reduced to one element, the content
 * is wrapped with its lot number, and a size is checked against a limit.
 */
#include "dfe/lote_dfe.h"

#include <cstdint>

#include "rtl/numbers.h"

namespace dfe {

std::string ElementoDoDocumento(const std::string& Assinado, std::string_view Tag) {
  const std::string abre = "<" + std::string(Tag);
  const std::string fecha = "</" + std::string(Tag) + ">";
  const size_t inicio = Assinado.find(abre);
  if (inicio == std::string::npos) return "";
  const size_t fim = Assinado.find(fecha, inicio);
  // The cut stops before the end tag, which is appended either way: with inicio 3 and fim 7, four
  // characters are copied, then closed.
  return Assinado.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio) + fecha;
}

std::string MensagemDoLote(std::string_view Raiz, std::string_view Namespace, std::string_view Versao,
                           std::string_view IdLote, std::string_view Conteudo) {
  std::string m;
  m.append("<").append(Raiz).append(" xmlns=\"").append(Namespace).append("\" versao=\"").append(Versao);
  m.append("\"><idLote>").append(IdLote).append("</idLote>").append(Conteudo);
  m.append("</").append(Raiz).append(">");
  return m;
}

std::string ExcessoDoLote(std::size_t Tamanho, std::size_t Limite) {
  if (Tamanho <= Limite) return "";
  // Both sizes round down to whole kilobytes: a limit of 512000 and a size of 600000 read 500 and
  // 585.
  return "Tamanho do XML de Dados superior a " + rtl::IntToStr(static_cast<int64_t>(Limite / 1024)) +
         " Kbytes. Tamanho atual: " + rtl::IntToStr(static_cast<int64_t>(Tamanho / 1024)) + " Kbytes";
}

}  // namespace dfe
