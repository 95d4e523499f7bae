#pragma once
// The "Aguarde..." window shown during a remote statement.
#include <memory>

class QWidget;

namespace hostdb {

class TJanelaEspera {
public:
  // Shows the window without taking the focus and paints it at once;
  // nothing when no QApplication runs.
  TJanelaEspera();
  ~TJanelaEspera();
  TJanelaEspera(const TJanelaEspera&) = delete;
  TJanelaEspera& operator=(const TJanelaEspera&) = delete;
  QWidget* Janela() const { return janela_.get(); }

private:
  std::unique_ptr<QWidget> janela_;
};

}  // namespace hostdb
