#include "plugin/shell/host_calls.h"

#include <dlfcn.h>

#include "plugin/vestrel.h"

namespace plugin {

namespace {
void ChamarHost(const char* nome, int32_t numero) noexcept {
  // The host executable exports its functions (-rdynamic); the plug-in's own
  // symbols are local, so the look-up cannot find a copy of ours.
  if (auto f = reinterpret_cast<VstHostLibFn>(::dlsym(RTLD_DEFAULT, nome))) {
    try {
      f(numero);
    } catch (...) {
      // A failure of the host's call is none of the plug-in's business.
    }
  }
}
}  // namespace

void SetLibOpen(int32_t numeroPlugin) noexcept { ChamarHost(VST_HOST_SETLIBOPEN, numeroPlugin); }
void ResetLibOpen(int32_t numeroPlugin) noexcept { ChamarHost(VST_HOST_RESETLIBOPEN, numeroPlugin); }

}  // namespace plugin
