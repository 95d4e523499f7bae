#pragma once
// While a web-service call runs, the user's input to the windows is held
// back, so that a command cannot start a second time: the windows are
// disabled for the scope, and the input that arrived meanwhile is discarded
// before they are enabled again.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace plugin {

class TRetencaoEntrada {
public:
  // Holds the window of `janela` and the active modal dialog.
  explicit TRetencaoEntrada(QWidget* janela);
  ~TRetencaoEntrada();
  TRetencaoEntrada(const TRetencaoEntrada&) = delete;
  TRetencaoEntrada& operator=(const TRetencaoEntrada&) = delete;

private:
  std::vector<QPointer<QWidget>> retidas_;
};

// Whether some call is holding the input now.
bool EntradaRetida();

}  // namespace plugin
