#pragma once
// The start-up sequence of CallProc and the other entry points' work.
#include <cstdint>
#include <string>

class QWidget;

namespace plugin {

class TFormPrincipal;

struct TParametrosInicio {
  std::string caption;
  QWidget* pai = nullptr;
  int32_t numeroPlugin = 0;
  std::string banco;
  std::string usuario;
  std::string senha;
};

// Builds the main window inside the host's window and brings it into use.
// A failure is logged and shown in an information box; the half-built
// window is freed and the host told that it is closed again. Returns the
// window, or nullptr when the start-up failed. Never raises.
TFormPrincipal* IniciarPlugin(const TParametrosInicio& p) noexcept;

// Hides the last main window and shows it maximised again; the show's result.
int32_t ReposicionarJanela() noexcept;

}  // namespace plugin
