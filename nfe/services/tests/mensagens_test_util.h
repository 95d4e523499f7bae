#pragma once
// Helpers of the message tests: the official schemas and sample answers of
// ../shared, and a lot of events signed as the event client signs it.
#include <string>
#include <vector>

#include "nfe/services/env_evento.h"
#include "rtl/files.h"
#include "ssl_xmlsign_test_util.h"
#include "xml_schema.h"

namespace nfe::testing {

inline std::string Schema(const std::string& arquivo) {
  return std::string(VST_SCHEMAS_DIR) + "/ve400/" + arquivo;
}

inline std::string Amostra(const std::string& arquivo) {
  return rtl::ReadFileBytes(std::string(VST_DATA_DIR) + "/samples/" + arquivo);
}

// The first start tag through the last end tag of that element, "" when absent.
inline std::string Elemento(const std::string& xml, const std::string& nome) {
  size_t a = xml.find("<" + nome + ">");
  if (a == std::string::npos) a = xml.find("<" + nome + " ");
  const size_t b = xml.rfind("</" + nome + ">");
  if (a == std::string::npos || b == std::string::npos) return {};
  return xml.substr(a, b + nome.size() + 3 - a);
}

// The detail group alone, with the namespace it inherits in the lot, for
// the event detail schemas.
inline std::string DetalheComNamespace(const std::string& xml) {
  std::string d = Elemento(xml, "detEvento");
  if (!d.empty()) d.insert(10, std::string(" xmlns=\"") + vst_test::kNsNFe + "\"");
  return d;
}

// The lot written by `lote` with each event signed on its own by the test
// e-CNPJ certificate and assembled without declarations.
inline std::string LoteAssinado(TEventoNFe& lote) {
  lote.GerarXML();
  const TPartesLoteEvento partes = SepararLoteEventos(lote.Gerador().ArquivoFormatoXML);
  auto ssl = vst_test::NovoAssinador();
  std::vector<std::string> assinados;
  for (const auto& e : partes.Eventos) assinados.push_back(ssl->Assinar(e, "evento", "infEvento"));
  return MontarLoteEventos(partes.Cabecalho, assinados);
}

}  // namespace nfe::testing
