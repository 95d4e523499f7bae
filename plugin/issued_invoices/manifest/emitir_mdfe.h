#pragma once
// "Emitir MDF-e" of the issued-invoice page: the manifest dialog prepared
// for the selected invoices, then shown.
#include <memory>

namespace plugin {

class TPaginaNFeEmitidas;
class TFormMDFe;

// The dialog filled and not yet shown; nullptr when no invoice is selected
// (the notice already shown).
std::unique_ptr<TFormMDFe> PrepararMDFe(TPaginaNFeEmitidas& p);

// BtEmitirMDFeClick.
void EmitirMDFe(TPaginaNFeEmitidas& p);

}  // namespace plugin
