/*
 * Holds one TEstadoPlugin, created by the first call of Estado.
 */
#include "plugin/shell/estado.h"

namespace plugin {

TEstadoPlugin& Estado() {
  static TEstadoPlugin e;
  return e;
}

}  // namespace plugin
