#pragma once
// The event commands of the issued-invoice page: a correction letter for the
// current row's invoice, and the printing of one of the events that the
// authority holds for an invoice.
namespace nfe {
class TVstNFe;
}

namespace plugin {

class TPaginaNFeEmitidas;
class TFormEventos;

// The authority asked for the invoice loaded in the component's list, and the
// processed events of its answer offered in the dialog
// ("110110 - Carta de Correcao NS:1", the sequence as the item's data).
void OferecerEventosNFe(nfe::TVstNFe& nfe, TFormEventos& f);

// "Carta de Correção" (CartadeCorreo1Click).
void CartaCorrecaoNFe(TPaginaNFeEmitidas& p);
// "Imprimir" of the event commands (Imprimir2Click).
void ImprimirEventoNFe(TPaginaNFeEmitidas& p);
// These two and "Inutilizar Faixa" on the issued-invoice page's menus.
void LigarEventosNFe(TPaginaNFeEmitidas& p);

}  // namespace plugin
