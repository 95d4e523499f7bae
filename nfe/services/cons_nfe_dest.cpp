/*
 * Writes the recipient query and unpacks its answer. Each ret group may hold an invoice summary, a
 * cancellation summary or a correction letter, and each kind found fills its own member of the
 * same item. The two summaries share one reading routine; the correction letter is read in place
 * because its fields differ.
 */
#include "nfe/services/cons_nfe_dest.h"

#include "nfe/model/nfe_r_campos.h"
#include "nfe/services/mensagem_nfe.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

// Reads from the group extracted last, so the caller must extract the summary first. NSU is an
// attribute of that group's tag; the other values come from elements inside it.
void LerResumo(TLeitor& L, fisRetConsNFeDest::TresNFe& r) {
  r.NSU = L.LerAtributo("NSU").AsString();
  r.chNFe = leitura::Texto(L, "chNFe");
  r.CNPJCPF = L.LerCampoCNPJCPF();
  r.xNome = leitura::Texto(L, "xNome");
  r.IE = leitura::Texto(L, "IE");
  r.dEmi = leitura::Data(L, "dEmi");
  r.tpNF = leitura::Codigo(L, "tpNF", StrToTipoNFe);
  r.vNF = leitura::Real(L, "vNF");
  r.digVal = leitura::Texto(L, "digVal");
  r.dhRecbto = leitura::DataHora(L, "dhRecbto");
  r.cSitNFe = leitura::Codigo(L, "cSitNFe", StrToSituacaoNFe);
  r.cSitConf = leitura::Codigo(L, "cSitConf", StrToSituacaoManifestacao);
}

}  // namespace

bool TConsNFeDest::GerarXML() {
  auto& g = gerador_;
  // Punctuation is dropped before writing; the CNPJ member itself is left as the caller set it.
  const std::string cnpj = rtl::KeepDigits(CNPJ);
  g.GerarGrupo(mensagem::Raiz("consNFeDest", Versao));
  g.GerarCampo(fcTexto, "IP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "IP04", "xServ", 18, 18, 1, "CONSULTAR NFE DEST", "Descrição do serviço");
  g.GerarCampoCNPJ("IP05", cnpj, mensagem::kBrasil, true);
  g.GerarCampo(fcTexto, "IP06", "indNFe", 1, 1, 1, IndicadorNFeToStr(indNFe), "Indicador de NF-e consultada");
  g.GerarCampo(fcTexto, "IP07", "indEmi", 1, 1, 1, IndicadorEmissorToStr(indEmi), "Indicador do Emissor da NF-e");
  // The field needs at least one character, so an empty ultNSU is sent as "0".
  g.GerarCampo(fcTexto, "IP08", "ultNSU", 1, 15, 1, ultNSU.empty() ? std::string("0") : ultNSU,
               "Último NSU recebido pela Empresa");
  g.GerarGrupo("/consNFeDest");
  return g.ListaDeAlertas.Count() == 0;
}

bool TRetConsNFeDest::LerXml() {
  // Copied before the guarded read, so the raw answer is available even when LerXml returns false.
  XML = leitor_.Arquivo;
  return mensagem::LerSemExcecao([&] {
    auto& L = leitor_;
    if (L.ExtrairGrupo(1, "retConsNFeDest").empty()) return false;
    mensagem::LerCabecalho(L, "retConsNFeDest", *this);
    dhResp = leitura::DataHora(L, "dhResp");
    indCont = leitura::Codigo(L, "indCont", StrToIndicadorContinuacao);
    ultNSU = leitura::Texto(L, "ultNSU");
    ret.Clear();
    for (int i = 1;; ++i) {
      if (L.ExtrairGrupo(2, "ret", {}, i).empty()) break;
      auto& item = ret.Add();
      // Extraction both tests for the summary and makes it the current group for LerResumo. A kind
      // that is absent leaves its member at the defaults, so an empty chNFe shows that nothing was
      // read into it.
      if (!L.ExtrairGrupo(3, "resNFe").empty()) LerResumo(L, item.resNFe);
      if (!L.ExtrairGrupo(3, "resCanc").empty()) LerResumo(L, item.resCanc);
      if (!L.ExtrairGrupo(3, "resCCe").empty()) {
        auto& c = item.resCCe;
        c.NSU = L.LerAtributo("NSU").AsString();
        c.chNFe = leitura::Texto(L, "chNFe");
        c.dhEvento = leitura::DataHora(L, "dhEvento");
        c.tpEvento = leitura::Codigo(L, "tpEvento", StrToTpEvento);
        c.nSeqEvento = leitura::Inteiro(L, "nSeqEvento");
        c.descEvento = leitura::Texto(L, "descEvento");
        c.xCorrecao = leitura::Texto(L, "xCorrecao");
        c.tpNF = leitura::Codigo(L, "tpNF", StrToTipoNFe);
        c.dhRecbto = leitura::DataHora(L, "dhRecbto");
      }
    }
    // Keeps the first item readable when the answer has no ret; its three members are then all at
    // their defaults.
    if (ret.Count() == 0) ret.Add();
    return true;
  });
}

}  // namespace nfe
