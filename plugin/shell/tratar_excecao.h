#pragma once
// The application's exception handler of the main window and its error log.
#include <functional>
#include <string>

#include "plugin/shell/guarda.h"

namespace plugin {

// ZendroError.log in the host folder.
std::string ArquivoLogErro();

// Appends one record to the error log (Windows-1252, CR LF). Any failure to
// write is ignored.
void GravarLogErro(const std::string& mensagem, const std::string& classe,
                   const std::string& focado, const std::string& modulo);

extern const char* const kDicaAdministrador;  // "Para mais informações fale com o Administrador do Sistema"
extern const char* const kAvisoBloqueio;      // what a lock conflict tells the user before the message

// Every exception is logged with the focused control's name and the module's
// caption and shown with the hint. A message holding "deadlock" (a row lock
// that outlasted the wait) first reconnects the host database and is shown
// after kAvisoBloqueio; when the reconnection fails, its own error is logged
// and shown instead.
void TratarExcecao(const TExcecao& e, const std::string& focado, const std::string& modulo,
                   const std::function<void()>& reconectar);

}  // namespace plugin
