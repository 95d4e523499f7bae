#pragma once
// Secrets kept in configuration files and in the company's database
// (certificate password, PFX data, proxy password, CSC) are written encrypted
// with AES-256-GCM. The key is not stored with them: it lives in a key file of
// 32 bytes from the system's random source:
//   the file set with SetArquivoChaveSegredos (the application sets the
//   company's one, which the host's settings name), else the one named by the
//   environment variable VESTREL_CHAVE_SEGREDOS, else
//   $XDG_CONFIG_HOME/vestrel/segredos.chave, else ~/.config/vestrel/segredos.chave
//   (the user's own, for a single-user machine).
// A missing key file is made on first use (mode 0600), except one set with
// `criar` false: a key shared by several users and workstations is made once,
// and one made again by a workstation that lacks it would split the company's
// secrets between two keys. A key file that is not a regular file of the
// current user or of root, that others may read or that anyone but its owner
// may write, or that has the wrong size is refused; the owner's group may read
// it, so that the users of one company share it.
#include <string>
#include <string_view>

namespace dfe {

// "" restores the default rule.
void SetArquivoChaveSegredos(std::string caminho, bool criar = true);
std::string ArquivoChaveSegredos();

// Whether a stored value is in the encrypted form (and not an older plain one).
bool EhSegredoCifrado(std::string_view valor);

// The encrypted form of `texto`, bound to `contexto` (the setting's name): a
// value copied to another setting does not decrypt. An empty text gives "".
// Raises EVstDFeException when the key file cannot be made or read.
std::string CifrarSegredo(std::string_view texto, std::string_view contexto);
// The clear text of a value made by CifrarSegredo with the same contexto.
// Raises EVstDFeException when the key differs or the value was altered.
std::string DecifrarSegredo(std::string_view valor, std::string_view contexto);

}  // namespace dfe
