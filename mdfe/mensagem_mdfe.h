#pragma once
// The conventions every MDF-e request and answer class follows: the root
// element with the MDF-e namespace and the version, the typed reads of the
// answers' fields, and the readers that report false instead of passing an
// exception on.
#include <exception>
#include <string>
#include <string_view>

#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/leitor.h"
#include "foundation/leitor_campos.h"
#include "rtl/datetime.h"

namespace mdfe::mensagem {

// "Tag xmlns=<MDF-e namespace> versao=<Versao>", the text of a root group.
std::string Raiz(std::string_view Tag, std::string_view Versao);

// A value placed inside an attribute, escaped.
std::string Atributo(std::string_view Valor);

// The typed field reads shared with the document readers.
using foundation::leitura::Codigo;
using foundation::leitura::Data;
using foundation::leitura::DataHora;
using foundation::leitura::Inteiro;
using foundation::leitura::Texto;

// The versao attribute of the current group, from the first Tag on.
std::string Versao(foundation::TLeitor& L, std::string_view Tag);
// tpAmb by the shared table ("1" production, "2" test, anything else production).
foundation::TfisTipoAmbiente Ambiente(foundation::TLeitor& L);

// The opening of the answers: the root's versao and tpAmb, verAplic, cStat
// and xMotivo of the current group.
template <class Resposta>
void LerCabecalho(foundation::TLeitor& L, std::string_view Raiz, Resposta& r) {
  r.versao = Versao(L, Raiz);
  r.tpAmb = Ambiente(L);
  r.verAplic = Texto(L, "verAplic");
  r.cStat = Inteiro(L, "cStat");
  r.xMotivo = Texto(L, "xMotivo");
}

// The fields of an infProt group (the current group of L).
template <class Protocolo>
void LerInfProt(foundation::TLeitor& L, Protocolo& p) {
  p.tpAmb = Ambiente(L);
  p.verAplic = Texto(L, "verAplic");
  p.chMDFe = Texto(L, "chMDFe");
  p.dhRecbto = DataHora(L, "dhRecbto");
  p.nProt = Texto(L, "nProt");
  p.digVal = Texto(L, "digVal");
  p.cStat = Inteiro(L, "cStat");
  p.xMotivo = Texto(L, "xMotivo");
}

// The authority's registration of one event (the current group of L, an
// infEvento of an answer) into any holder of its values.
template <class Registro>
void LerRegistroEvento(foundation::TLeitor& L, Registro& r) {
  r.Id = L.LerAtributo("Id=", "infEvento").AsString();
  r.tpAmb = Ambiente(L);
  r.verAplic = Texto(L, "verAplic");
  r.cOrgao = Inteiro(L, "cOrgao");
  r.cStat = Inteiro(L, "cStat");
  r.xMotivo = Texto(L, "xMotivo");
  r.chMDFe = Texto(L, "chMDFe");
  r.tpEvento = Codigo(L, "tpEvento", foundation::StrToTpEvento);
  r.xEvento = Texto(L, "xEvento");
  r.nSeqEvento = Inteiro(L, "nSeqEvento");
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

}  // namespace mdfe::mensagem
