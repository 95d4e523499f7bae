#include "plugin/main/inutilizar_faixa.h"

#include "hostdb/utils.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/main/configurar_componentes.h"
#include "plugin/main/consultar_nfe.h"
#include "plugin/main/form_principal.h"
#include "plugin/prompter.h"
#include "rtl/numbers.h"

namespace plugin {

void InutilizarFaixaNFe(TFormPrincipal& w) {
  nfe::TVstNFe& nfe = *w.NfeConsulta;
  LigarImpressora(w);
  const char* const titulo = "WebServices Inutilização ";
  const char* const perguntas[6] = {"Ano", "Modelo", "Serie", "Número Inicial", "Número Final", "Justificativa"};
  std::string respostas[6];
  for (int i = 0; i < 6; ++i)
    if (!InputQuery(titulo, perguntas[i], respostas[i])) return;
  int numeros[5];
  for (int i = 0; i < 5; ++i) numeros[i] = rtl::StrToInt(respostas[i]);
  const std::string cnpj = hostdb::utils::SomenteNumeros(Coluna(w.LerEmitente(), "CNPJ"));
  nfe::TWebServices& ws = nfe.WebServices();
  ws.InutilizarNumeracao(cnpj, respostas[5], numeros[0], numeros[1], numeros[2], numeros[3], numeros[4]);
  MostrarAviso(ws.Inutilizacao.Msg);
}

}  // namespace plugin
