#pragma once
// "Inutilizar Faixa" (InutilizarFaixa1Click) of the issued-invoice page: the
// range of never-used numbers asked in six prompts and voided through the
// main window's NF-e component.
namespace plugin {

class TPaginaNFeEmitidas;

void InutilizarFaixaNFe(TPaginaNFeEmitidas& p);

}  // namespace plugin
