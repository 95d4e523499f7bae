/*
 * Routes the messages and questions of the database components through one process-wide Prompter,
 * which is created on first use and replaced under a mutex. Without a QApplication the default one
 * writes messages to stderr and answers questions with No.
 */
#include "hostdb/prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <cstdio>
#include <mutex>

namespace hostdb {
namespace {

class QtPrompter : public Prompter {
public:
  void Mensagem(TipoMensagem tipo, const std::string& texto) override {
    QString text = QString::fromStdString(texto);
    // QMessageBox needs a QApplication; the cast fails for a plain QCoreApplication as well as for
    // no application at all.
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
    return PerguntaSimNao(nullptr, QString(), QString::fromStdString(texto));
  }
};

}  // namespace

bool PerguntaSimNao(QWidget* pai, const QString& titulo, const QString& texto) {
  QMessageBox caixa(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No, pai);
  caixa.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
  caixa.button(QMessageBox::No)->setText(QString::fromUtf8("Não"));
  caixa.setDefaultButton(QMessageBox::Yes);
  // Anything but the Yes button, closing the box included, gives false.
  return caixa.exec() == QMessageBox::Yes;
}

namespace {

std::mutex& PrompterMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Prompter>& Current() {
  static std::shared_ptr<Prompter> p = std::make_shared<QtPrompter>();
  return p;
}

}  // namespace

// The lock covers only the lookup: the returned reference does not keep the prompter alive, so it
// must not be held across a SetPrompter that replaces it.
Prompter& GetPrompter() {
  std::lock_guard<std::mutex> lock(PrompterMutex());
  return *Current();
}

void SetPrompter(std::shared_ptr<Prompter> prompter) {
  std::lock_guard<std::mutex> lock(PrompterMutex());
  Current() = prompter ? std::move(prompter) : std::make_shared<QtPrompter>();
}

}  // namespace hostdb
