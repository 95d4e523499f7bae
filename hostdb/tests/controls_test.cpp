/*
 * Tests the themed edit, combo and memo controls and the distribution-centre selector. The control
 * tests send key and focus events straight to the widgets and check text, colours and parsed
 * values, most of which settle when the focus leaves. The selector tests add two real database
 * files and an in-memory list of centres, then emit the combo's signal as a user's pick would.
 * Expected texts use the decimal comma, so the fixture's locale must be set before a control is
 * used.
 */
#include <QApplication>
#include <QFocusEvent>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "db_test_util.h"
#include "hostdb/controles_xp.h"
#include "hostdb/quor_cd_db_combo_box.h"
#include "rtl/files.h"

namespace hostdb {
namespace {

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureApplication();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  }
  // The default locale is global to the process, so it is put back for the tests that follow.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  // Sends the focus event directly, so no window has to be shown or active.
  static void Focus(QWidget* w, bool in) {
    QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
  }
};

TEST_F(ControlsTest, FocusAndEnabledColours) {
  for (int kind = 0; kind < 3; ++kind) {
    std::unique_ptr<QWidget> w;
    // tema is a second view of the same object through its theme base; w alone owns it.
    TTemaXP* tema = nullptr;
    if (kind == 0) { auto* e = new TEditXP; tema = e; w.reset(e); }
    if (kind == 1) { auto* c = new TComboBoxXP; tema = c; w.reset(c); }
    if (kind == 2) { auto* m = new TMemoXP; tema = m; w.reset(m); }
    EXPECT_EQ(tema->Color(), kClInfoBk);
    std::vector<std::string> events;
    // The handlers record the colour at the moment they run, which shows whether the control
    // changes it before or after the call.
    tema->OnEnter = [&] { events.push_back("enter " + tema->Color().name().toStdString()); };
    tema->OnExit = [&] { events.push_back("exit " + tema->Color().name().toStdString()); };
    Focus(w.get(), true);
    EXPECT_EQ(tema->Color(), QColor(Qt::white));
    Focus(w.get(), false);
    EXPECT_EQ(tema->Color(), kClInfoBk);
    // The memo takes its colour before OnEnter; the edit and the combo after it.
    EXPECT_EQ(events[0], kind == 2 ? "enter #ffffff" : "enter #ffffe1") << kind;
    // On leaving, the handler still sees white; the idle colour returns after it.
    EXPECT_EQ(events[1], "exit #ffffff");
    w->setEnabled(false);
    EXPECT_EQ(tema->Color(), kClBtnFace);
    w->setEnabled(true);
    EXPECT_EQ(tema->Color(), kClInfoBk);
  }
  TComboBoxXP combo;
  // A colour set before the control is shown must become the one it returns to without focus.
  combo.SetColor(QColor(1, 2, 3));
  combo.show();
  EXPECT_EQ(combo.ColorOnNotFocus, QColor(1, 2, 3));
}

TEST_F(ControlsTest, NumericKeysAcceptedAndRefused) {
  TEditXP integer;
  integer.EditType = etInteger;
  // The letter, the space and the second minus are refused. The first minus is accepted in
  // mid-text and leaves "12-3", and the symbols in front pass too.
  QTest::keyClicks(&integer, "#$%'1a 2-3-");
  EXPECT_EQ(integer.text(), "#$%'12-3");
  Focus(&integer, false);
  // The text with its leading symbols is not a number, so both values end as 0 instead of raising
  // an error.
  EXPECT_EQ(integer.ValueInteger, 0);
  EXPECT_EQ(integer.ValueFloat, 0);

  TEditXP real;
  real.EditType = etFloat;
  EXPECT_EQ(real.DecimalSeparator(), ',');
  // Once the text holds a comma, both the dot and the second comma are refused, which leaves
  // "3,45".
  QTest::keyClicks(&real, "3,4.5,");
  EXPECT_EQ(real.text(), "3,45");
  TEditXP dot;
  dot.EditType = etFloat;
  // With no separator in the text yet, a typed dot is entered as the locale's comma.
  QTest::keyClicks(&dot, "7.25");
  EXPECT_EQ(dot.text(), "7,25");

  TEditXP upper;
  upper.FirstCharUpper = true;
  QTest::keyClicks(&upper, "abc");
  EXPECT_EQ(upper.text(), "Abc");

  TEditXP escape;
  escape.setText("apagar");
  QTest::keyClick(&escape, Qt::Key_Escape);
  EXPECT_EQ(escape.text(), "");

  TMemoXP memo;
  memo.CharCase = ecUpperCase;
  QTest::keyClicks(&memo, "nota 1");
  EXPECT_EQ(memo.toPlainText(), "NOTA 1");
}

TEST_F(ControlsTest, EnterMovesToTheNextControl) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* first = new TEditXP(&form);
  auto* second = new TEditXP(&form);
  layout->addWidget(first);
  layout->addWidget(second);
  form.show();
  QApplication::setActiveWindow(&form);
  // hasFocus is true only in an active window, so the test has to wait for activation before it
  // moves the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  first->setFocus();
  QTest::keyClicks(first, "12");
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_EQ(first->text(), "12");
  EXPECT_TRUE(second->hasFocus());
}

// Runs each row through a focus loss, which formats the text and fills the values. Extra decimals
// are cut, not rounded: "3,456" with precision 2 gives "3,45". A minus typed anywhere moves to the
// front, so "1-2" becomes -12. etAlignValue pads floats with zeros and integers with spaces, and
// leaves strings alone. A float fills only ValueFloat and an integer only ValueInteger.
TEST_F(ControlsTest, TextOnExit) {
  struct Case {
    TEditType type;
    TEditAlign align;
    int length, precision;
    QString text, expected;
    int32_t integer;
    double real;
  };
  const std::vector<Case> cases = {
      {etFloat, etAlignNone, 0, 2, "3", "3,00", 0, 3},
      {etFloat, etAlignNone, 0, 2, "3,456", "3,45", 0, 3.45},
      {etFloat, etAlignNone, 0, 2, "", "0,00", 0, 0},
      {etFloat, etAlignValue, 8, 2, "3", "00003,00", 0, 3},
      {etFloat, etAlignNone, 0, 0, "2,5-", "-2,5", 0, -2.5},
      {etInteger, etAlignNone, 0, 0, "12-", "-12", -12, 0},
      {etInteger, etAlignNone, 0, 0, "1-2", "-12", -12, 0},
      {etInteger, etAlignValue, 5, 0, "12", "   12", 12, 0},
      {etString, etAlignCenter, 10, 0, "abcd", "   abcd    ", 0, 0},
      {etString, etAlignCenter, 9, 0, "abcd", "  abcd    ", 0, 0},
      {etString, etAlignLeft, 6, 0, "  ab", "ab    ", 0, 0},
      {etString, etAlignRight, 5, 0, "ab", "   ab", 0, 0},
      {etString, etAlignValue, 5, 0, "ab", "ab", 0, 0},
      {etString, etAlignRight, 0, 0, "ab", "ab", 0, 0},
  };
  for (const Case& c : cases) {
    TEditXP edit;
    edit.EditType = c.type;
    edit.EditAlign = c.align;
    edit.EditLengthAlign = c.length;
    edit.EditPrecision = c.precision;
    edit.setText(c.text);
    Focus(&edit, false);
    EXPECT_EQ(edit.text(), c.expected) << c.text.toStdString() << " / " << c.type;
    EXPECT_EQ(edit.ValueInteger, c.integer) << c.text.toStdString();
    EXPECT_DOUBLE_EQ(static_cast<double>(edit.ValueFloat), c.real) << c.text.toStdString();
  }
}

// ---- the distribution-centre selector ----

class SelectorTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Gives each test its own host folder; TearDown sets it back to the empty string.
    rtl::SetHostFolder(folder_.Path());
    test::CreateDatabases(folder_.Path() + "corvan.fdb");
    test::CreateDatabases(folder_.Path() + "loja2.fdb");
    centres_.FieldDefs().Add("NOME", rtl::ftString, 30);
    centres_.FieldDefs().Add("DB", rtl::ftString, 200);
    centres_.CreateDataSet();
    centres_.AppendRecord({"CORVAN", folder_.Path() + "corvan.fdb"});
    centres_.AppendRecord({"LOJA 2", folder_.Path() + "loja2.fdb"});
    db_.DatabaseName = folder_.Path() + "corvan.fdb";
    db_.Params.Add("user_name=SYSDBA");
  }
  void TearDown() override {
    rtl::SetHostFolder("");
    ControlsTest::TearDown();
  }
  // Members are destroyed in reverse order, so db_ disconnects before folder_ goes.
  test::TempFolder folder_;
  rtl::TClientDataSet centres_;
  TQuorIBDatabase db_;
};

TEST_F(SelectorTest, ChoosingACentreReconnectsTheDatabase) {
  test::ScopedPrompter prompter;
  TQuorCDDBComboBox box;
  box.CarregarItens("loja 2");
  EXPECT_EQ(box.count(), 0) << "no data set: no items";
  box.CDDataSet = &centres_;
  box.QuorIBDatabase = &db_;
  int clicks = 0;
  box.OnClick = [&] { ++clicks; };
  box.CarregarItens("loja 2");
  EXPECT_EQ(box.count(), 2);
  EXPECT_EQ(box.currentText(), "LOJA 2");
  // An unknown name falls back to the first entry.
  box.CarregarItens("CD INEXISTENTE");
  EXPECT_EQ(box.currentIndex(), 0);

  db_.Open();
  box.setCurrentIndex(1);
  // setCurrentIndex does not emit activated, so the test emits it to stand for the user's pick.
  Q_EMIT box.activated(1);
  EXPECT_EQ(db_.DatabaseName, folder_.Path() + "loja2.fdb");
  EXPECT_TRUE(db_.Connected());
  EXPECT_EQ(clicks, 1);

  // A centre no longer in the data set: the database stays as it was.
  centres_.First();
  // Removes CORVAN from the data set while the combo still lists it, so the pick below finds no
  // record.
  centres_.Delete();
  box.setCurrentIndex(0);
  Q_EMIT box.activated(0);
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_EQ(prompter->messages[0], std::make_pair(TipoMensagem::Aviso, std::string("CD não encontrado")));
  EXPECT_EQ(db_.DatabaseName, folder_.Path() + "loja2.fdb");
  EXPECT_TRUE(db_.Connected());
  // Still 1: a pick that finds no record returns before OnClick.
  EXPECT_EQ(clicks, 1);
}

// Points a third centre at a file that was not created, so the reconnect throws inside the signal
// handler and must arrive in OnException.
TEST_F(SelectorTest, AFailedConnectionReachesTheHandlerAndSkipsOnClick) {
  centres_.AppendRecord({"SEM BANCO", folder_.Path() + "nao-existe.fdb"});
  TQuorCDDBComboBox box;
  box.CDDataSet = &centres_;
  box.QuorIBDatabase = &db_;
  bool clicked = false, failed = false;
  box.OnClick = [&] { clicked = true; };
  box.OnException = [&](std::exception_ptr e) {
    failed = true;
    EXPECT_THROW(std::rethrow_exception(e), EIBInterBaseError);
  };
  box.CarregarItens("SEM BANCO");
  Q_EMIT box.activated(box.currentIndex());
  EXPECT_TRUE(failed);
  EXPECT_FALSE(clicked);
  EXPECT_FALSE(db_.Connected());
  // The name was assigned before the connection failed, and it is not rolled back.
  EXPECT_EQ(db_.DatabaseName, folder_.Path() + "nao-existe.fdb");

  // Without a database the pick only positions the data set.
  TQuorCDDBComboBox plain;
  plain.CDDataSet = &centres_;
  plain.OnClick = [&] { clicked = true; };
  plain.CarregarItens("LOJA 2");
  // Moves away from LOJA 2, so that the last check proves Click itself repositioned the data set.
  centres_.First();
  plain.Click();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(centres_.FieldByName("NOME").AsString(), "LOJA 2");
}

}  // namespace
}  // namespace hostdb
