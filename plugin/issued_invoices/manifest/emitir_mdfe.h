#pragma once
// "Emitir MDF-e" of the issued-invoice page: the manifest dialog prepared
// for the selected invoices, then shown.
#include <memory>

namespace mdfe {
class TVstMDFe;
}

namespace plugin {

class TFormPrincipal;
class TFormMDFe;

// Links the process's DAMDFE printer and the component to each other (its settings stay).
void LigarDAMDFE(mdfe::TVstMDFe& componente);

// The dialog filled and not yet shown; nullptr when no invoice is selected
// (the notice already shown).
std::unique_ptr<TFormMDFe> PrepararMDFe(TFormPrincipal& w);

// BtEmitirMDFeClick.
void EmitirMDFe(TFormPrincipal& w);

}  // namespace plugin
