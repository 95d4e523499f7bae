#pragma once
// The application's exception handler of the main window and its error log.
#include <functional>
#include <string>

#include "plugin/guarda.h"

namespace plugin {

// ZendroError.log in the host folder.
std::string ArquivoLogErro();

// Appends one record to the error log (Windows-1252, CR LF). Any failure to
// write is ignored.
void GravarLogErro(const std::string& mensagem, const std::string& classe,
                   const std::string& focado, const std::string& modulo);

extern const char* const kDicaAdministrador;  // "Para mais informações fale com o Administrador do Sistema"

// A message holding "deadlock" reconnects the host database silently; any
// other exception is logged with the focused control's name and the module's
// caption and shown with the hint. When the reconnection fails, its own error
// is logged and shown.
void TratarExcecao(const TExcecao& e, const std::string& focado, const std::string& modulo,
                   const std::function<void()>& reconectar);

}  // namespace plugin
