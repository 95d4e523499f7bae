#include "hostdb/prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <mutex>

namespace hostdb {
namespace {

class QtPrompter : public Prompter {
public:
  void Mensagem(TipoMensagem tipo, const std::string& texto) override {
    QString text = QString::fromStdString(texto);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
      std::fprintf(stderr, "%s\n", texto.c_str());
      return;
    }
    switch (tipo) {
      case TipoMensagem::Erro: QMessageBox::critical(nullptr, QString(), text); break;
      case TipoMensagem::Aviso: QMessageBox::warning(nullptr, QString(), text); break;
      default: QMessageBox::information(nullptr, QString(), text);
    }
  }
  bool Confirmar(const std::string& texto) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    return QMessageBox::question(nullptr, QString(), QString::fromStdString(texto),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
};

std::mutex& PrompterMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Prompter>& Current() {
  static std::shared_ptr<Prompter> p = std::make_shared<QtPrompter>();
  return p;
}

}  // namespace

Prompter& GetPrompter() {
  std::lock_guard<std::mutex> lock(PrompterMutex());
  return *Current();
}

void SetPrompter(std::shared_ptr<Prompter> prompter) {
  std::lock_guard<std::mutex> lock(PrompterMutex());
  Current() = prompter ? std::move(prompter) : std::make_shared<QtPrompter>();
}

}  // namespace hostdb
