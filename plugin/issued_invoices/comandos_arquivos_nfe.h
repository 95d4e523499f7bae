#pragma once
// Connects the issued-invoice page's import, file-check, received-invoice,
// download and manifestation entries to their commands.
namespace plugin {

class TComandosNFeEmitidas;
class TPaginaNFeEmitidas;

// The import and file check show their progress on the bars of `comandos`.
void LigarComandosArquivosNFe(TPaginaNFeEmitidas& p, TComandosNFeEmitidas& comandos);

}  // namespace plugin
