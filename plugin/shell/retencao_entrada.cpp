/*
 * Disables a window and the active modal dialog for the lifetime of an object, and counts the live
 * objects so that EntradaRetida holds through nested scopes.
 */
#include "plugin/shell/retencao_entrada.h"

#include <QApplication>

namespace plugin {

namespace {
int& Nivel() {
  static int n = 0;
  return n;
}
}  // namespace

TRetencaoEntrada::TRetencaoEntrada(QWidget* janela) {
  ++Nivel();
  auto reter = [this](QWidget* w) {
    // A window already disabled is not recorded, so an inner scope does not enable what an outer
    // one still holds.
    if (!w || !w->isEnabled()) return;
    for (const auto& r : retidas_)
      if (r == w) return;
    w->setEnabled(false);
    retidas_.emplace_back(w);
  };
  if (janela) reter(janela->window());
  reter(QApplication::activeModalWidget());
}

TRetencaoEntrada::~TRetencaoEntrada() {
  // Input queued during the call reaches the disabled windows and is dropped.
  QCoreApplication::processEvents();
  // QPointer turns null when its window was destroyed meanwhile.
  for (auto it = retidas_.rbegin(); it != retidas_.rend(); ++it)
    if (*it) (*it)->setEnabled(true);
  --Nivel();
}

bool EntradaRetida() { return Nivel() > 0; }

}  // namespace plugin
