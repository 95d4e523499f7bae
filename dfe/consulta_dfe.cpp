/*
 * Joins a processed document and the events of a query's answer into one XML text by plain text
 * search and concatenation; neither input is parsed.
 */
#include "dfe/consulta_dfe.h"

namespace dfe {

std::string DocumentoComEventos(const TNomesDocumentoComEventos& n, const std::string& versao,
                                const std::string& Processado, const std::string& Resposta) {
  const size_t npos = std::string::npos;
  // Searched without the closing bracket, so a start tag with attributes matches too.
  const size_t inicio = Resposta.find("<" + std::string(n.Eventos));
  if (inicio == npos) return "";
  const size_t fim = Resposta.find("</" + std::string(n.Resposta), inicio);
  const std::string eventos = Resposta.substr(inicio, fim == npos ? npos : fim - inicio);

  std::string conteudo;
  const size_t abre = Processado.find("<" + std::string(n.Envelope));
  const size_t de = abre == npos ? npos : Processado.find('>', abre);
  const size_t ate = de == npos ? npos : Processado.find("</" + std::string(n.Envelope) + ">", de);
  // Stays empty when the envelope is absent or has no end tag; Proc is then written without
  // content.
  if (ate != npos) conteudo = Processado.substr(de + 1, ate - de - 1);

  const std::string proc(n.Proc), ev(n.Eventos), raiz(n.Raiz);
  return std::string(n.Declaracao ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "") + "<" + raiz + "><" +
         proc + " versao=\"" + versao + "\">" + conteudo + "</" + proc + "><" + ev + " versao=\"" + versao +
         "\">" + eventos + "</" + ev + "></" + raiz + ">";
}

}  // namespace dfe
