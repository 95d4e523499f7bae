#pragma once
// The conventions every MDF-e request and answer class follows: the root
// element with the MDF-e namespace and the version, the typed reads of the
// answers' fields, and the readers that report false instead of passing an
// exception on.
#include <string>
#include <string_view>

#include "dfe/mensagem_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/leitor.h"
#include "foundation/leitor_campos.h"
#include "rtl/datetime.h"

namespace mdfe::mensagem {

// "Tag xmlns=<MDF-e namespace> versao=<Versao>", the text of a root group.
std::string Raiz(std::string_view Tag, std::string_view Versao);

// Every convention the two families share is this family's too; the names
// below take its own namespace and key.
using namespace dfe::mensagem;

// The typed field reads shared with the document readers.
using foundation::leitura::Codigo;
using foundation::leitura::Data;
using foundation::leitura::DataHora;
using foundation::leitura::Inteiro;
using foundation::leitura::Texto;

// The fields of an infProt group (the current group of L).
template <class Protocolo>
void LerInfProt(foundation::TLeitor& L, Protocolo& p) {
  dfe::mensagem::LerInfProt(L, p, p.chMDFe, "chMDFe");
}

// The authority's registration of one event (the current group of L, an
// infEvento of an answer) into any holder of its values.
template <class Registro>
void LerRegistroEvento(foundation::TLeitor& L, Registro& r) {
  dfe::mensagem::LerRegistroEvento(L, r, r.chMDFe, "chMDFe");
}

}  // namespace mdfe::mensagem
