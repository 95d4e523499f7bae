#include "mdfe/ret_env_evento_mdfe.h"

#include "mdfe/mensagem_mdfe.h"

namespace mdfe {

using namespace foundation;
using namespace mensagem;

namespace {

TfisTpEvento TipoDoEvento(TLeitor& L) { return Codigo(L, "tpEvento", StrToTpEvento); }

}  // namespace

void TRetEventoMDFe::LerEvento() {
  auto& L = leitor_;
  if (!L.ExtrairGrupo(2, "infEvento").empty()) {
    auto& e = InfEvento;
    e.Id = L.LerAtributo("Id=", "infEvento").AsString();
    e.SetcOrgao(Inteiro(L, "cOrgao"));
    e.tpAmb = Ambiente(L);
    e.CNPJ = L.LerCampoCNPJCPF();
    e.chMDFe = Texto(L, "chMDFe");
    e.dhEvento = DataHora(L, "dhEvento");
    e.tpEvento = TipoDoEvento(L);
    e.nSeqEvento = Inteiro(L, "nSeqEvento");
    if (!L.ExtrairGrupo(3, "detEvento").empty()) {
      e.versaoEvento = L.LerAtributo("versaoEvento", "detEvento").AsString();
      auto& d = e.detEvento;
      d.descEvento = Texto(L, "descEvento");
      d.nProt = Texto(L, "nProt");
      d.dtEnc = Data(L, "dtEnc");
      d.cUF = Inteiro(L, "cUF");
      d.cMun = Inteiro(L, "cMun");
      d.xJust = Texto(L, "xJust");
      d.xNome = Texto(L, "xNome");
      d.CPF = Texto(L, "CPF");
    }
  }
  if (!L.ExtrairGrupo(2, "Signature").empty()) signature.LerXML(L);
}

bool TRetEventoMDFe::LerXML() {
  return LerSemExcecao([&] {
    auto& L = leitor_;
    bool resultado = false;
    if (!L.ExtrairGrupo(1, "eventoMDFe").empty()) {
      LerEvento();
      resultado = true;
    }
    std::string raiz = "retEnvEvento";
    if (L.ExtrairGrupo(1, raiz).empty()) {
      raiz = "retEventoMDFe";
      if (L.ExtrairGrupo(1, raiz).empty()) return resultado;
    }
    versao = Versao(L, raiz);
    retEvento.Clear();
    for (int i = 1;; ++i) {
      std::string registro = L.ExtrairGrupo(2, "infEvento", {}, i);
      if (registro.empty()) break;
      auto& r = retEvento.Add().RetInfEvento;
      r.XML = std::move(registro);
      LerRegistroEvento(L, r);
      tpAmb = r.tpAmb;
      cStat = r.cStat;
      xMotivo = r.xMotivo;
    }
    if (retEvento.Count() == 0) retEvento.Add();
    return true;
  });
}

}  // namespace mdfe
