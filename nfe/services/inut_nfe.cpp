/*
 * Writes the number-voiding request and reads its answer. GerarXML builds the ID before anything
 * else, because the infInut start tag carries it, then writes the fields in order, adds the
 * signature when one is referenced, and reports success only with an empty alert list. LerXml
 * works on whatever the reader holds, either an answer or a bare infInut, and turns exceptions
 * into false.
 */
#include "nfe/services/inut_nfe.h"

#include "foundation/codigos_ibge.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/time_zone.h"
#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {
// "ID" + cUF(2) + year(2) + CNPJ(14) + model(2) + series(3) + first(9) + last(9).
constexpr int kTamanhoId = 43;
}  // namespace

bool TinutNFe::GerarXML() {
  auto& g = gerador_;
  const std::string cnpj = rtl::KeepDigits(CNPJ);
  // With cUF 35, ano 2024, modelo 55, serie 1 and numbers 1 to 10, the parts are 35, 24, the CNPJ,
  // 55, 001, 000000001 and 000000010. The remainder by 100 is needed because ano is shortened only
  // further down.
  ID = "ID" + IntToStrZeros(cUF, 2) + IntToStrZeros(ano % 100, 2) + cnpj +
       IntToStrZeros(modelo, 2) + IntToStrZeros(serie, 3) + IntToStrZeros(nNFIni, 9) +
       IntToStrZeros(nNFFin, 9);

  g.ArquivoFormatoXML.clear();
  g.CaminhoTag.clear();
  g.GerarGrupo(mensagem::Raiz("inutNFe", Versao));
  g.GerarGrupo("infInut Id=\"" + mensagem::Atributo(ID) + "\"");
  // Catches a CNPJ with too few digits: an empty one leaves 29 characters instead of 43.
  if (rtl::Utf8Length(ID) < kTamanhoId) g.GerarAlerta("DP04", "ID", "", "ID de inutilização inválido");

  g.GerarCampo(fcTexto, "DP05", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
  g.GerarCampo(fcInteiro, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  if (!ValidarCodigoUF(cUF))
    g.GerarAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", foundation::kConteudoInvalido);
  // 2024 becomes 24, while 24 stays as it is, so writing the same object again gives the same ano.
  if (ano > 2000) ano -= 2000;
  g.GerarCampo(fcInteiro, "DP08", "ano", 2, 2, 1, ano, "Ano");
  g.GerarCampoCNPJ("DP09", cnpj, mensagem::kBrasil, true);
  g.GerarCampo(fcInteiro, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
  g.GerarCampo(fcInteiro, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
  g.GerarCampo(fcInteiro, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
  g.GerarCampo(fcInteiro, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
  if (nNFFin < nNFIni)
    g.GerarAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
  g.GerarCampo(fcTexto, "CP14", "xJust", 15, 255, 1, xJust, "Justificativa");
  g.GerarGrupo("/infInut");

  // The block goes after infInut and inside inutNFe; an empty URI leaves the request unsigned.
  if (!signature.URI.empty()) {
    signature.Gerador().Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    signature.GerarXML();
    g.AdicionarTexto(signature.Gerador().ArquivoFormatoXML);
  }
  g.GerarGrupo("/inutNFe");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetInutNFe::LerXml() {
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    if (!L.ExtrairGrupo(1, "inutNFe").empty()) Id = L.LerAtributo("Id=").AsString();
    std::string raiz = "retInutNFe";
    if (L.ExtrairGrupo(1, raiz).empty()) {
      raiz = "infInut";
      if (L.ExtrairGrupo(1, raiz).empty()) return false;
    }
    versao = raiz == "retInutNFe" ? mensagem::Versao(L, raiz) : std::string();
    tpAmb = mensagem::Ambiente(L);
    verAplic = leitura::Texto(L, "verAplic");
    cStat = leitura::Inteiro(L, "cStat");
    xMotivo = leitura::Texto(L, "xMotivo");
    cUF = leitura::Inteiro(L, "cUF");
    ano = leitura::Inteiro(L, "ano");
    CNPJ = leitura::Texto(L, "CNPJ");
    Modelo = leitura::Inteiro(L, "mod");
    Serie = leitura::Inteiro(L, "serie");
    nNFIni = leitura::Inteiro(L, "nNFIni");
    nNFFin = leitura::Inteiro(L, "nNFFin");
    dhRecbto = leitura::DataHora(L, "dhRecbto");
    nProt = leitura::Texto(L, "nProt");
    // Left for last because it makes infInut the current group, and the reads above need the group
    // chosen as raiz.
    if (!L.ExtrairGrupo(1, "infInut").empty()) xJust = leitura::Texto(L, "xJust");
    return true;
  });
}

}  // namespace nfe
