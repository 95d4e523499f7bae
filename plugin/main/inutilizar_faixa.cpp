#include "plugin/main/inutilizar_faixa.h"

#include "hostdb/utils.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/main/configurar_componentes.h"
#include "plugin/main/consultar_nfe.h"
#include "plugin/main/form_principal.h"
#include "plugin/prompter.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace plugin {

void InutilizarFaixaNFe(TFormPrincipal& w) {
  nfe::TVstNFe& nfe = *w.NfeConsulta;
  LigarImpressora(w);
  const char* const titulo = "WebServices Inutilização ";
  const char* const perguntas[6] = {"Ano", "Modelo", "Serie", "Número Inicial", "Número Final", "Justificativa"};
  std::string respostas[6];
  int numeros[5];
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
  const std::string cnpj = hostdb::utils::SomenteNumeros(Coluna(w.LerEmitente(), "CNPJ"));
  nfe::TWebServices& ws = nfe.WebServices();
  ws.InutilizarNumeracao(cnpj, respostas[5], numeros[0], numeros[1], numeros[2], numeros[3], numeros[4]);
  MostrarAviso(ws.Inutilizacao.Msg);
}

}  // namespace plugin
