#include "plugin/issued_invoices/voiding/inutilizar_faixa.h"

#include "hostdb/utils.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/configuration/configurar_componentes.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/prompter.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace plugin {

void InutilizarFaixaNFe(TPaginaNFeEmitidas& p) {
  nfe::TVstNFe& nfe = *p.Janela.NfeConsulta;
  LigarImpressora(*p.Janela.NfeConsulta);
  const char* const titulo = "WebServices Inutilização ";
  const char* const perguntas[6] = {"Ano", "Modelo", "Serie", "Número Inicial", "Número Final", "Justificativa"};
  std::string respostas[6];
  int numeros[5];
  const std::string cnpj = hostdb::utils::SomenteNumeros(Coluna(p.Janela.LerEmitente(), "CNPJ"));
  nfe::TWebServices& ws = nfe.WebServices();
  // A range the authority refuses is asked again with the answers typed, after its reason.
  for (;;) {
    // Each number is checked as soon as it is answered and asked again with the
    // typed text; what the numbers may be is for the voiding service and the authority.
    for (int i = 0; i < 6; ++i)
      for (;;) {
        if (!InputQuery(titulo, perguntas[i], respostas[i])) return;
        if (i == 5) break;
        try {
          numeros[i] = rtl::StrToInt(respostas[i]);
          break;
        } catch (const rtl::EConvertError& e) {
          MostrarErro(std::string(perguntas[i]) + ": " + e.what());
        }
      }
    ws.Inutilizacao.cStat = 0;
    try {
      ws.InutilizarNumeracao(cnpj, respostas[5], numeros[0], numeros[1], numeros[2], numeros[3], numeros[4]);
    } catch (const std::exception& e) {
      // Only the authority's answer is a refusal; the request's own checks and the
      // transport's failures go to the application's handler.
      if (ws.Inutilizacao.cStat == 0 || ws.Inutilizacao.cStat == 102) throw;
      MostrarErro(e.what());
      continue;
    }
    if (ws.Inutilizacao.cStat == 102) break;
    MostrarErro(ws.Inutilizacao.Msg);
  }
  MostrarAviso(ws.Inutilizacao.Msg);
}

}  // namespace plugin
