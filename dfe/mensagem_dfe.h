#pragma once
// The conventions the NF-e and MDF-e request and answer classes share: the
// root element with the document's namespace and the version, the reads of
// the fields every answer opens with, and the readers that report false
// instead of passing an exception on.
#include <exception>
#include <string>
#include <string_view>

#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/leitor.h"
#include "foundation/leitor_campos.h"
#include "rtl/datetime.h"

namespace dfe {

// The fields of the authority's registration of one event (an answer's
// infEvento) that every holder of it has, but for the document's key.
struct TCamposRegistroEvento {
  std::string Id;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  foundation::TfisTpEvento tpEvento = foundation::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  rtl::TDateTime dhRegEvento = 0;
  std::string nProt;  // the event's registration protocol
};

}  // namespace dfe

namespace dfe::mensagem {

// The text of a root group: Tag, xmlns with Namespace, versao.
std::string Raiz(std::string_view Tag, std::string_view Namespace, std::string_view Versao);

// A value placed inside an attribute, escaped.
std::string Atributo(std::string_view Valor);

// The versao attribute of the current group, from the first Tag on.
std::string Versao(foundation::TLeitor& L, std::string_view Tag);

// The tpAmb field of the current group by the shared table (any other code: production).
foundation::TfisTipoAmbiente Ambiente(foundation::TLeitor& L);

// The opening of most answers: the root's versao and tpAmb, verAplic, cStat
// and xMotivo of the current group.
template <class Resposta>
void LerCabecalho(foundation::TLeitor& L, std::string_view Raiz, Resposta& r) {
  r.versao = Versao(L, Raiz);
  r.tpAmb = Ambiente(L);
  if constexpr (requires { r.comTpAmb; }) r.comTpAmb = !foundation::leitura::Texto(L, "tpAmb").empty();
  r.verAplic = foundation::leitura::Texto(L, "verAplic");
  r.cStat = foundation::leitura::Inteiro(L, "cStat");
  r.xMotivo = foundation::leitura::Texto(L, "xMotivo");
}

// The fields of an infProt group (the current group of L) into any holder
// of a protocol's values; the document's key goes to Chave from TagChave.
template <class Protocolo>
void LerInfProt(foundation::TLeitor& L, Protocolo& p, std::string& Chave, std::string_view TagChave) {
  using namespace foundation::leitura;
  p.tpAmb = Ambiente(L);
  p.verAplic = Texto(L, "verAplic");
  Chave = Texto(L, TagChave);
  p.dhRecbto = DataHora(L, "dhRecbto");
  p.nProt = Texto(L, "nProt");
  p.digVal = Texto(L, "digVal");
  p.cStat = Inteiro(L, "cStat");
  p.xMotivo = Texto(L, "xMotivo");
}

// The authority's registration of one event (the current group of L, an
// infEvento of an answer) into any holder of its values; the document's key
// goes to Chave from TagChave, and a holder with CNPJDest gets the
// recipient's CNPJ, or else CPF.
template <class Registro>
void LerRegistroEvento(foundation::TLeitor& L, Registro& r, std::string& Chave, std::string_view TagChave) {
  using namespace foundation::leitura;
  r.Id = L.LerAtributo("Id=", "infEvento").AsString();
  r.tpAmb = Ambiente(L);
  r.verAplic = Texto(L, "verAplic");
  r.cOrgao = Inteiro(L, "cOrgao");
  r.cStat = Inteiro(L, "cStat");
  r.xMotivo = Texto(L, "xMotivo");
  Chave = Texto(L, TagChave);
  r.tpEvento = Codigo(L, "tpEvento", foundation::StrToTpEvento);
  r.xEvento = Texto(L, "xEvento");
  r.nSeqEvento = Inteiro(L, "nSeqEvento");
  if constexpr (requires { r.CNPJDest; }) {
    r.CNPJDest = Texto(L, "CNPJDest");
    if (r.CNPJDest.empty()) r.CNPJDest = Texto(L, "CPFDest");
  }
  r.dhRegEvento = DataHora(L, "dhRegEvento");
  r.nProt = Texto(L, "nProt");
}

// Runs a reader's steps; false when one raises (what was read stays).
template <class Passos>
bool LerSemExcecao(Passos&& passos) noexcept {
  try {
    return passos();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace dfe::mensagem
