#pragma once
// Drives the modal dialogs that a command opens: each dialog of type D that
// becomes the active modal window is handed to `passo`, which fills it and
// closes it (accept, reject or a button click). A dialog left open is
// rejected after `passo`, so a test never hangs on it.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace vst_test {

template <class D>
class DialogosModais {
public:
  explicit DialogosModais(std::function<void(D&)> passo) : passo_(std::move(passo)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      D* alvo = dynamic_cast<D*>(d);
      if (!alvo || (!vistos_.empty() && vistos_.back() == d)) return;
      vistos_.push_back(d);
      ++quantidade;
      QPointer<QDialog> guarda(d);
      passo_(*alvo);
      if (guarda && guarda->isVisible()) guarda->reject();
    });
    timer_.start();
  }
  ~DialogosModais() { timer_.stop(); }

  int quantidade = 0;  // dialogs handled

private:
  std::function<void(D&)> passo_;
  QTimer timer_;
  std::vector<QPointer<QDialog>> vistos_;
};

}  // namespace vst_test
