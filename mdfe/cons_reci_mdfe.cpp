/*
 * Writes the receipt query and reads its answer through the core's shared receipt routines,
 * supplying the element names and the protocol members to fill.
 */
#include "mdfe/cons_reci_mdfe.h"

#include "mdfe/mensagem_mdfe.h"

namespace mdfe {

bool TConsReciMDFe::GerarXML() {
  gerador_.ArquivoFormatoXML.clear();
  return GerarConsRecibo(mensagem::Raiz("consReciMDFe", Versao), "consReciMDFe");
}

bool TRetConsReciMDFe::LerXML() {
  return LerRecibo("retConsReciMDFe", ProtMDFe, "protMDFe", &TProtMDFeCollectionItem::XMLprotMDFe,
                   &TProtMDFeCollectionItem::chMDFe, "chMDFe", [&](foundation::TLeitor&) {
                     // Copies header values, so cStat and xMotivo must be read before this
                     // callback runs.
                     cMsg = cStat;
                     xMsg = xMotivo;
                   });
}

}  // namespace mdfe
