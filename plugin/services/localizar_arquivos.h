#pragma once
// Where the commands of the issued-document pages read an invoice, a
// manifest or a processed event back: the component's own sub-folder of its
// output folder first, then the output folder itself, letter case ignored.
// Every look-up answers "" when the file is in neither place, or when the key
// is not 44 digits (no name built from other data reaches the disk).
#include <string>

#include "foundation/codes/event_codes.h"

namespace dfe {
class TVstDFe;
}
namespace nfe {
class TVstNFe;
}

namespace plugin {

// `nome` under `subpasta` of the component's output folder, then in the
// output folder itself. `nome` must be a plain file name.
std::string LocalizarArquivoSaida(dfe::TVstDFe& componente, const std::string& subpasta, const std::string& nome);

// The file names as the components save them.
std::string NomeArquivoNFe(const std::string& chave);   // <key>-nfe.xml
std::string NomeArquivoMDFe(const std::string& chave);  // <key>-mdfe.xml
// The digits of the event's Id: <code><key><sequence in two digits>, then the suffix.
std::string NomeArquivoEventoNFe(foundation::TfisTpEvento tipo, const std::string& chave, int sequencia);
std::string NomeArquivoEventoMDFe(foundation::TfisTpEvento tipo, const std::string& chave, int sequencia);

// NFe/<key>-nfe.xml, then <key>-nfe.xml (the component's own look-up).
std::string LocalizarArquivoNFe(nfe::TVstNFe& nfe, const std::string& chave);
// MDFe/<key>-mdfe.xml, then <key>-mdfe.xml.
std::string LocalizarArquivoMDFe(dfe::TVstDFe& mdfe, const std::string& chave);
// Evento/<kind>/<name>, then <name> (the kind's literal as the components
// name the folder: "CCe", "Cancelamento", "Encerramento" ...).
std::string LocalizarArquivoEventoNFe(dfe::TVstDFe& nfe, foundation::TfisTpEvento tipo, const std::string& chave,
                                      int sequencia);
std::string LocalizarArquivoEventoMDFe(dfe::TVstDFe& mdfe, foundation::TfisTpEvento tipo, const std::string& chave,
                                       int sequencia);

}  // namespace plugin
