/*
 * Joins a signed event and the authority's registration of it into one envelope, handling both as
 * text. One reader cuts the event, its infEvento and its signature parts out of the request, and
 * another cuts the registration out of the answer. The pieces are then written between newly made
 * wrapper tags.
 */
#include "dfe/proc_evento.h"

#include "foundation/gerador.h"
#include "foundation/leitor.h"

namespace dfe {

namespace {

constexpr std::string_view kXmlDsig = "http://www.w3.org/2000/09/xmldsig#";

std::string Atributo(std::string_view v) {
  return foundation::PrepararTextoXML(false, v, false, false, "");
}

}  // namespace

std::string MontarProcEvento(const TNomesProcEvento& Nomes, std::string_view Versao,
                             std::string_view EventosAssinados, int Evento,
                             std::string_view Resposta, int Registro) {
  foundation::TLeitor pedido;
  pedido.Arquivo.assign(EventosAssinados);
  if (pedido.ExtrairGrupo(1, Nomes.Evento, {}, Evento).empty()) return {};
  const std::string infEvento = pedido.ExtrairGrupo(2, "infEvento");
  if (infEvento.empty() || pedido.ExtrairGrupo(2, "Signature").empty()) return {};
  const std::string signedInfo = pedido.ExtrairGrupo(3, "SignedInfo");
  const std::string signatureValue = pedido.ExtrairGrupo(3, "SignatureValue");
  const std::string keyInfo = pedido.ExtrairGrupo(3, "KeyInfo");
  // KeyInfo is left out of this check: a signature without it still gives an envelope, with
  // nothing in its place.
  if (signedInfo.empty() || signatureValue.empty()) return {};

  foundation::TLeitor resposta;
  resposta.Arquivo.assign(Resposta);
  const std::string registro = resposta.ExtrairGrupo(1, "infEvento", {}, Registro);
  if (registro.empty()) return {};

  const std::string versao = Atributo(Versao);
  std::string r;
  r.reserve(infEvento.size() + signedInfo.size() + signatureValue.size() + keyInfo.size() +
            registro.size() + 256);
  r.append("<").append(Nomes.Raiz).append(" versao=\"").append(versao).append("\" xmlns=\"");
  r.append(Nomes.Namespace).append("\">");
  // Neither inner wrapper repeats xmlns, as both inherit the default namespace of the root written
  // above.
  r.append("<").append(Nomes.Evento).append(" versao=\"").append(versao).append("\">");
  r.append(infEvento);
  // The Signature tag is written anew with its own namespace; only the three parts read above are
  // carried into it.
  r.append("<Signature xmlns=\"").append(kXmlDsig).append("\">");
  r.append(signedInfo).append(signatureValue).append(keyInfo).append("</Signature>");
  r.append("</").append(Nomes.Evento).append(">");
  r.append("<").append(Nomes.Retorno).append(" versao=\"").append(versao).append("\">");
  r.append(registro);
  r.append("</").append(Nomes.Retorno).append(">");
  r.append("</").append(Nomes.Raiz).append(">");
  return r;
}

}  // namespace dfe
