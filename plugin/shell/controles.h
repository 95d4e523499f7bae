#pragma once
// Small builders of the windows' controls: the object name the window
// descriptions give each control, and its items.
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <initializer_list>

#include "rtl/datetime.h"

namespace plugin {

// A control of type T named `nome`, at least `largura` wide when given.
template <class T>
T* Controle(QWidget* pai, const char* nome, int largura = 0) {
  auto* c = new T(pai);
  c->setObjectName(QString::fromLatin1(nome));
  if (largura > 0) c->setMinimumWidth(largura);
  return c;
}

// A drop-down list with its items, the first one chosen.
inline QComboBox* CriarLista(QWidget* pai, const char* nome, std::initializer_list<const char*> itens) {
  auto* c = new QComboBox(pai);
  c->setObjectName(QString::fromLatin1(nome));
  for (const char* i : itens) c->addItem(QString::fromUtf8(i));
  c->setCurrentIndex(0);
  return c;
}

// A date field with its calendar, shown as dd/MM/yyyy.
inline QDateEdit* CampoData(QWidget* pai, const char* nome) {
  auto* d = Controle<QDateEdit>(pai, nome);
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  return d;
}

inline QPushButton* Botao(QWidget* pai, const char* nome, const char* texto) {
  auto* b = new QPushButton(QString::fromUtf8(texto), pai);
  b->setObjectName(QString::fromLatin1(nome));
  return b;
}

inline QLabel* Rotulo(QWidget* pai, const char* texto) { return new QLabel(QString::fromUtf8(texto), pai); }

// The field's day, at midnight.
inline rtl::TDateTime DataDe(const QDateEdit* d) {
  const QDate q = d->date();
  return rtl::EncodeDate(q.year(), q.month(), q.day());
}

// Today's date as a field holds it.
inline QDate Hoje() {
  int a, m, d;
  rtl::DecodeDate(rtl::Date(), a, m, d);
  return QDate(a, m, d);
}

}  // namespace plugin
