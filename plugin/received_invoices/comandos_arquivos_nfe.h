#pragma once
// Connects the issued-invoice page's import, file-check, received-invoice,
// download and manifestation entries to their commands.
namespace plugin {

class TFormPrincipal;

void LigarComandosArquivosNFe(TFormPrincipal& w);

}  // namespace plugin
