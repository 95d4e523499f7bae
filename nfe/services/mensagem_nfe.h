#pragma once
// The conventions every NF-e request and answer class follows: the root
// element with the national namespace and the version, and the readers that
// report false instead of passing an exception on.
#include <exception>
#include <string>
#include <string_view>

#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/leitor.h"
#include "nfe/model/nfe_r_campos.h"

namespace nfe::mensagem {

// The country code of Brazil, for the CNPJ field writer.
inline constexpr int kBrasil = 1058;

// The text of a root group: Tag, xmlns with the NF-e namespace, versao.
std::string Raiz(std::string_view Tag, std::string_view Versao);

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
  r.verAplic = leitura::Texto(L, "verAplic");
  r.cStat = leitura::Inteiro(L, "cStat");
  r.xMotivo = leitura::Texto(L, "xMotivo");
}

// The authority's registration of one event (the current group of L, an
// infEvento of an answer) into any holder of its values.
template <class Registro>
void LerRegistroEvento(foundation::TLeitor& L, Registro& r) {
  r.Id = L.LerAtributo("Id=", "infEvento").AsString();
  r.tpAmb = Ambiente(L);
  r.verAplic = leitura::Texto(L, "verAplic");
  r.cOrgao = leitura::Inteiro(L, "cOrgao");
  r.cStat = leitura::Inteiro(L, "cStat");
  r.xMotivo = leitura::Texto(L, "xMotivo");
  r.chNFe = leitura::Texto(L, "chNFe");
  r.tpEvento = leitura::Codigo(L, "tpEvento", foundation::StrToTpEvento);
  r.xEvento = leitura::Texto(L, "xEvento");
  r.nSeqEvento = leitura::Inteiro(L, "nSeqEvento");
  r.CNPJDest = leitura::Texto(L, "CNPJDest");
  if (r.CNPJDest.empty()) r.CNPJDest = leitura::Texto(L, "CPFDest");
  r.dhRegEvento = leitura::DataHora(L, "dhRegEvento");
  r.nProt = leitura::Texto(L, "nProt");
}

// The fields of an infProt group (the current group of L) into any holder
// of a protocol's values.
template <class Protocolo>
void LerInfProt(foundation::TLeitor& L, Protocolo& p) {
  p.tpAmb = Ambiente(L);
  p.verAplic = leitura::Texto(L, "verAplic");
  p.chNFe = leitura::Texto(L, "chNFe");
  p.dhRecbto = leitura::DataHora(L, "dhRecbto");
  p.nProt = leitura::Texto(L, "nProt");
  p.digVal = leitura::Texto(L, "digVal");
  p.cStat = leitura::Inteiro(L, "cStat");
  p.xMotivo = leitura::Texto(L, "xMotivo");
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

}  // namespace nfe::mensagem
