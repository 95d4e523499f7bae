#pragma once
// The event commands of the issued-invoice page: a correction letter for the
// current row's invoice, and the printing of one of the events that the
// authority holds for an invoice.
namespace plugin {

class TFormPrincipal;

// "Carta de Correção" (CartadeCorreo1Click).
void CartaCorrecaoNFe(TFormPrincipal& w);
// "Imprimir" of the event commands (Imprimir2Click).
void ImprimirEventoNFe(TFormPrincipal& w);
// These two and "Inutilizar Faixa" on the issued-invoice page's menus.
void LigarEventosNFe(TFormPrincipal& w);

}  // namespace plugin
