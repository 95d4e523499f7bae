#pragma once
// The conventions every NF-e request and answer class follows: the root
// element with the national namespace and the version, and the readers that
// report false instead of passing an exception on.
#include <string>
#include <string_view>

#include "dfe/mensagem_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/leitor.h"
#include "nfe/model/nfe_r_campos.h"

namespace nfe::mensagem {

// The country code of Brazil, for the CNPJ field writer.
inline constexpr int kBrasil = 1058;

// The text of a root group: Tag, xmlns with the NF-e namespace, versao.
std::string Raiz(std::string_view Tag, std::string_view Versao);

// Every convention the two families share is this family's too; the names
// below take its own namespace and key.
using namespace dfe::mensagem;

// The authority's registration of one event (the current group of L, an
// infEvento of an answer) into any holder of its values.
template <class Registro>
void LerRegistroEvento(foundation::TLeitor& L, Registro& r) {
  dfe::mensagem::LerRegistroEvento(L, r, r.chNFe, "chNFe");
}

// The fields of an infProt group (the current group of L) into any holder
// of a protocol's values.
template <class Protocolo>
void LerInfProt(foundation::TLeitor& L, Protocolo& p) {
  dfe::mensagem::LerInfProt(L, p, p.chNFe, "chNFe");
}

}  // namespace nfe::mensagem
