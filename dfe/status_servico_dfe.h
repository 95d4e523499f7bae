#pragma once
// What the service-status clients of both document families share: the
// summary of the answer, the message of a service that does not answer, and
// the wait before the first receipt query taken from the answer.
#include <string>

#include "dfe/configuracoes.h"
#include "dfe/web_service_documento.h"
#include "foundation/codes/document_codes.h"
#include "rtl/numbers.h"

namespace dfe {

inline constexpr const char* kStatusServicoInoperante =
    "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";

// With AjustaAguardaConsultaRet set, the answer's average time tMed (seconds)
// becomes the wait before the first receipt query.
void AjustarAguardaConsultaRet(TWebServicesConf& ws, int tMed);

// The summary of a service-status answer, a "Label: value" line each, up to
// the observation; UF is the state of the answer.
template <class Cliente>
std::string ResumoStatusServico(const Cliente& c, const std::string& UF) {
  const std::string nl = "\r\n";
  return "Versão Layout: " + c.versao + " " + nl +
         "Ambiente: " + foundation::TipoAmbienteToStr(c.tpAmb) + nl +
         "Versão Aplicativo: " + c.verAplic + " " + nl +
         "Status Código: " + rtl::IntToStr(c.cStat) + nl +
         "Status Descrição: " + c.xMotivo + nl +
         "UF: " + UF + nl +
         "Recebimento: " + DataHoraTexto(c.dhRecbto) + nl +
         "Tempo Médio: " + rtl::IntToStr(c.tMed) + nl +
         "Retorno: " + DataHoraTexto(c.dhRetorno) + nl +
         "Observação: " + c.xObs + nl;
}

}  // namespace dfe
