/*
 * Ties the shared receipt query and answer code of the base classes to the NF-e tag names and
 * protocol members.
 */
#include "nfe/services/cons_reci_nfe.h"

#include "nfe/services/mensagem_nfe.h"

namespace nfe {

bool TConsReciNFe::GerarXML() {
  return GerarConsRecibo(mensagem::Raiz("consReciNFe", Versao), "consReciNFe");
}

bool TRetConsReciNFe::LerXml() {
  return LerRecibo("retConsReciNFe", ProtNFe, "protNFe", &TProtNFeCollectionItem::XMLprotNFe,
                   &TProtNFeCollectionItem::chNFe, "chNFe", [&](foundation::TLeitor& L) {
                     // cMsg and xMsg are read through this callback, which the shared reader
                     // receives as an argument.
                     cMsg = foundation::leitura::Inteiro(L, "cMsg");
                     xMsg = foundation::leitura::Texto(L, "xMsg");
                   });
}

}  // namespace nfe
