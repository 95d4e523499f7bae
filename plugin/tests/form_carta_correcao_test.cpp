/*
 * Types into the correction letter's form with key events and checks that the text comes out in
 * capitals while the counter follows it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "hostdb/controles_xp.h"
#include "plugin/issued_invoices/events/form_carta_correcao.h"

namespace {

TEST(FormCartaCorrecao, TheMemoWritesCapitalsAndTheCounterFollowsTheLetter) {
  plugin::TFormCartaCorrecao f;
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Carta de Correção"));
  EXPECT_TRUE(f.LCondicoes->text().startsWith(QString::fromUtf8("Condições de uso da Carta de Correção:")));
  EXPECT_EQ(f.LCaracteres->text(), QString::fromUtf8("Mínimo 15 - Restam: 1000"));
  QTest::keyClicks(f.MCorrecao, "peso ");
  // The accented letters go as key presses that carry their text and no key code.
  for (const char* letra : {"ç", "ã"}) {
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(letra));
    QApplication::sendEvent(f.MCorrecao, &tecla);
  }
  QTest::keyClick(f.MCorrecao, Qt::Key_Return);
  QTest::keyClicks(f.MCorrecao, "leia-se");
  // Lines go with CR LF, and the counter counts characters, not bytes.
  EXPECT_EQ(f.Correcao(), "PESO ÇÃ\r\nLEIA-SE");
  // "PESO ÇÃ" has 7 characters, CR LF 2 and "LEIA-SE" 7: 1000 - 16 = 984.
  EXPECT_EQ(f.LCaracteres->text(), QString::fromUtf8("Mínimo 15 - Restam: 984"));
  // Text set by code is not cut at the limit; the counter goes below zero instead.
  f.MCorrecao->setPlainText(QString(1003, 'A'));
  EXPECT_EQ(f.LCaracteres->text(), QString::fromUtf8("Mínimo 15 - Restam: -3"));
}

}  // namespace
