/*
 * Takes an answer element out of SOAP text by plain string search, and repeats a receipt query
 * until the lot is done or the attempts run out. The two parts are independent and keep no state
 * between calls.
 */
#include "dfe/resposta_soap.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "foundation/leitor.h"

namespace dfe {

namespace {

bool CaractereDeNome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Start of the start tag "<[prefix:]Nome" followed by a blank, "/" or ">", from `de` on.
size_t InicioDoElemento(std::string_view s, std::string_view Nome, size_t de, std::string& Prefixo) {
  for (size_t p = s.find('<', de); p != std::string_view::npos; p = s.find('<', p + 1)) {
    // For "<soap:Body>" the name read is "soap:Body", the local part "Body" and the prefix
    // "soap:". A closing tag yields an empty name, since "/" is not a name character, and so does
    // not match.
    size_t q = p + 1;
    while (q < s.size() && (CaractereDeNome(s[q]) || s[q] == ':')) ++q;
    const std::string_view nome = s.substr(p + 1, q - p - 1);
    const size_t doisPontos = nome.rfind(':');
    const std::string_view local = doisPontos == std::string_view::npos ? nome : nome.substr(doisPontos + 1);
    if (local != Nome || q >= s.size()) continue;
    if (s[q] != '>' && s[q] != '/' && s[q] != ' ' && s[q] != '\t' && s[q] != '\r' && s[q] != '\n') continue;
    Prefixo = doisPontos == std::string_view::npos ? "" : std::string(nome.substr(0, doisPontos + 1));
    return p;
  }
  return std::string_view::npos;
}

}  // namespace

std::string ConteudoDoElemento(std::string_view Resposta,
                               std::initializer_list<std::string_view> Nomes) {
  for (std::string_view nome : Nomes) {
    std::string prefixo;
    const size_t inicio = InicioDoElemento(Resposta, nome, 0, prefixo);
    if (inicio == std::string_view::npos) continue;
    const size_t fimTag = Resposta.find('>', inicio);
    if (fimTag == std::string_view::npos) continue;
    // A self-closed element counts as found: the result is empty and the remaining names are not
    // tried.
    if (Resposta[fimTag - 1] == '/') return "";
    // The prefix still ends in its colon, so the closing tag must carry the same prefix as the
    // opening one.
    const std::string fechamento = "</" + prefixo + std::string(nome) + ">";
    const size_t fim = Resposta.find(fechamento, fimTag + 1);
    if (fim == std::string_view::npos) continue;
    std::string conteudo(Resposta.substr(fimTag + 1, fim - fimTag - 1));
    if (conteudo.find('<') == std::string::npos && conteudo.find("&lt;") != std::string::npos)
      conteudo = foundation::TLeitor::DecodificarTextoXML(conteudo);
    return conteudo;
  }
  return "";
}

void DormirDeVerdade(uint32_t Milissegundos) {
  std::this_thread::sleep_for(std::chrono::milliseconds(Milissegundos));
}

int ConsultarRecibo(const TConsultaRecibo& P) {
  const TDormir dormir = P.Dormir ? P.Dormir : TDormir(DormirDeVerdade);
  if (P.AguardarAntes > 0) dormir(P.AguardarAntes);
  const uint32_t intervalo = std::max<uint32_t>(1000, P.Intervalo);
  int cStat = P.Consultar();
  // The first query is not counted: Tentativas of 5 allows six queries, and 0 allows just one.
  for (int esperas = 0; P.EmProcessamento.count(cStat) && esperas < P.Tentativas; ++esperas) {
    dormir(intervalo);
    cStat = P.Consultar();
  }
  return cStat;
}

}  // namespace dfe
