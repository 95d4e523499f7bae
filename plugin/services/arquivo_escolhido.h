#pragma once
// The main window's shared file dialog, and the reading of an NF-e file that
// the user chose: parsed safely before anything of it is used, and checked
// against the selected issuer before anything is sent for it.
#include <string>

namespace nfe {
class TVstNFe;
}

namespace plugin {

// The dialog's settings stay for its later uses, as the commands left them.
struct TOpenDialog {
  std::string Title, DefaultExt, InitialDir, FileName;
  // "description|mask|description|mask..."
  std::string Filter;
  // Through the prompter; true with FileName set when a file was chosen.
  bool Execute();
};

// The settings the NF-e commands give the dialog before they use it.
void PrepararDialogoNFe(TOpenDialog& dialogo, const std::string& pastaSaida);

// The text of a file the user chose, in UTF-8, once it parsed with no network,
// no DTD and no entity expansion: a DOCTYPE or text that is not well-formed
// XML raises.
std::string LerXMLEscolhido(const std::string& arquivo);

// Adds the invoices of the file to the component's list. The text is first
// parsed with no network, no DTD and no entity expansion: a DOCTYPE, text
// that is not well-formed XML or a file holding no invoice raise and leave
// the list as it was.
void CarregarNFeEscolhida(nfe::TVstNFe& nfe, const std::string& arquivo);

// Raises unless every loaded invoice belongs to the issuer: a valid access
// key that carries the issuer's CNPJ, and the issuer's CNPJ as the emitter.
void ConferirEmitenteNFe(nfe::TVstNFe& nfe, const std::string& cnpjEmitente);

}  // namespace plugin
