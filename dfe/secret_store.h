#pragma once
// Secrets kept in configuration files (certificate password, PFX data, proxy
// password) are written encrypted with AES-256-GCM. The key is not in the
// file: it lives in a per-user key file (mode 0600) that is made on first use
// with bytes from the system's random source:
//   the file set with SetArquivoChaveSegredos, else the one named by the
//   environment variable VESTREL_CHAVE_SEGREDOS, else
//   $XDG_CONFIG_HOME/vestrel/segredos.chave, else ~/.config/vestrel/segredos.chave.
// A key file that is not a regular file of the current user, is readable by
// others or has the wrong size is refused.
#include <string>
#include <string_view>

namespace dfe {

// "" restores the default rule.
void SetArquivoChaveSegredos(std::string caminho);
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
