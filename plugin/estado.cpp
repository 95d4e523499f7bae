/*
 * Keeps one process-wide state object, built at the first call, and names the host's configuration
 * file.
 */
#include "plugin/estado.h"

#include "rtl/files.h"

namespace plugin {

TEstadoPlugin& Estado() {
  static TEstadoPlugin e;
  return e;
}

std::string ArquivoConfiguracaoHost() { return rtl::HostFolder() + "Zendro.ini"; }

}  // namespace plugin
