/*
 * Writes the CSC administration request and reads its answer. The request is built group by group
 * through the generator, whose alert list decides the result; the answer is read by narrowing the
 * reader to one group at a time and copying fields from it.
 */
#include "nfe/services/adm_csc_nfce.h"

#include "foundation/time_zone.h"
#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"

namespace nfe {

using namespace foundation;

bool TAdmCSCNFCe::GerarXML() {
  auto& g = gerador_;
  g.GerarGrupo(mensagem::Raiz("admCscNFCe", Versao));
  g.GerarCampo(fcTexto, "AP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "AP04", "indOp", 1, 1, 1, IndOperacaoToStr(indOP), "Indicador de Operação");
  g.GerarCampo(fcTexto, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ, "Raiz do CNPJ");
  // Only a revocation names a code; other operations omit the whole group.
  if (indOP == ioRevogaCSC) {
    g.GerarGrupo("dadosCsc");
    // Padded to the fixed width of six: idCsc 1 is written as "000001".
    g.GerarCampo(fcTexto, "AP07", "idCsc", 6, 6, 1, IntToStrZeros(idCsc, 6), "Identificador do CSC");
    g.GerarCampo(fcTexto, "AP08", "codigoCsc", 16, 16, 1, codigoCsc, "Código do CSC");
    g.GerarGrupo("/dadosCsc");
  }
  g.GerarGrupo("/admCscNFCe");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetAdmCSCNFCe::LerXml() {
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retAdmCscNFCe").empty()) return false;
    versao = mensagem::Versao(L, "retAdmCscNFCe");
    tpAmb = mensagem::Ambiente(L);
    indOP = leitura::Codigo(L, "indOp", StrToIndOperacao);
    cStat = leitura::Inteiro(L, "cStat");
    xMotivo = leitura::Texto(L, "xMotivo");
    dadosCsc.Clear();
    for (int i = 1;; ++i) {
      if (L.ExtrairGrupo(2, "dadosCsc", {}, i).empty()) break;
      auto& item = dadosCsc.Add();
      item.idCsc = leitura::Inteiro(L, "idCsc");
      item.codigoCsc = leitura::Texto(L, "codigoCsc");
    }
    // Callers can read the first item without checking the count, so a count of one does not prove
    // that a code was received.
    if (dadosCsc.Count() == 0) dadosCsc.Add();
    return true;
  });
}

}  // namespace nfe
