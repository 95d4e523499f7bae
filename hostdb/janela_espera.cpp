/*
 * Puts up a frameless notice near the bottom left of the primary screen for as long as its object
 * lives; without a QApplication no widget is made and Janela() returns null.
 */
#include "hostdb/janela_espera.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace hostdb {

TJanelaEspera::TJanelaEspera() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  janela_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  janela_->setObjectName("FormEspera");
  janela_->setWindowTitle("Aguarde...");
  janela_->setAttribute(Qt::WA_ShowWithoutActivating);
  janela_->setStyleSheet("background-color: yellow;");
  int altura = 0;
  // A 1080-pixel screen gives y = 980, so the 40-pixel window ends 60 pixels above the bottom
  // edge; with no screen altura stays 0.
  if (QScreen* tela = QGuiApplication::primaryScreen()) altura = tela->geometry().height();
  janela_->setGeometry(10, altura - 100, 300, 40);
  auto* layout = new QVBoxLayout(janela_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* painel = new QLabel("Conectando ao WebServer", janela_.get());
  painel->setObjectName("Panel1");
  painel->setAlignment(Qt::AlignCenter);
  painel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QFont fonte("Arial", 11);
  fonte.setBold(true);
  painel->setFont(fonte);
  painel->setStyleSheet("background-color: yellow; color: black;");
  layout->addWidget(painel);
  janela_->show();
  janela_->repaint();
}

// Defined here, where QWidget is complete, because the header only forward-declares it and
// unique_ptr must be able to delete it.
TJanelaEspera::~TJanelaEspera() = default;

}  // namespace hostdb
