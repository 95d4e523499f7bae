#pragma once
// Small builders of the dialogs' controls: the object name the window
// descriptions give each control, and its items.
#include <QComboBox>
#include <QString>
#include <initializer_list>

namespace plugin {

// A drop-down list with its items, the first one chosen.
inline QComboBox* CriarLista(QWidget* pai, const char* nome, std::initializer_list<const char*> itens) {
  auto* c = new QComboBox(pai);
  c->setObjectName(QString::fromLatin1(nome));
  for (const char* i : itens) c->addItem(QString::fromUtf8(i));
  c->setCurrentIndex(0);
  return c;
}

}  // namespace plugin
