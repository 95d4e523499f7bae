#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <memory>

#include "plugin/estado.h"
#include "plugin/main/form_principal.h"
#include "plugin/vestrel.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/datetime.h"
#include "rtl/ini.h"

// The library's entry points, linked in: this executable exports no
// SetLibOpen/ResetLibOpen, so these tests are the host that lacks them.
extern "C" {
void CallProc(const char*, void*, int32_t, int32_t, const char*, const char*, const char*, const char*);
void Description(const char16_t**);
void Category(const char16_t**);
int32_t SelectIcon(void);
int32_t CategoryIcon(void);
int32_t NewPosition(void);
}

namespace {

plugin::TFormPrincipal* Janela(QWidget& host) {
  return host.findChild<plugin::TFormPrincipal*>(QStringLiteral("FormPrincipal"),
                                                 Qt::FindDirectChildrenOnly);
}

TEST(Exports, FixedAnswers) {
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(52, SelectIcon());
    EXPECT_EQ(38, CategoryIcon());
    const char16_t* d = nullptr;
    const char16_t* c = nullptr;
    Description(&d);
    Category(&c);
    EXPECT_EQ(std::u16string(u"Emissão NF-e"), d);
    EXPECT_EQ(std::u16string(u"Contabilidade Digital"), c);
  }
}

TEST(Exports, NewPositionBeforeAnyWindowDoesNothing) { EXPECT_EQ(0, NewPosition()); }

TEST(CallProc, OpensTheWindowInsideTheHostsWindowWithoutHostExports) {
  vst_test::HostTemporario host;
  rtl::ScopedClock relogio(
      std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2026, 12, 27, 10, 0, 0), -180));
  {
    rtl::TMemIniFile ini(host / "Zendro.ini", rtl::TextEncoding::Win1252);
    ini.WriteString("General", "DefMotorista", "JOSÉ DA SILVA");
    ini.WriteString("General", "DefDANFE", "1");
    ini.UpdateFile();
  }
  vst_test::PrompterNoEscopo prompter;
  QWidget janelaHost;
  janelaHost.resize(1024, 700);
  janelaHost.show();

  CallProc("Emissão NF-e", &janelaHost, 7, 0, "/dados/ZENDRO.FDB", "SYSDBA", "masterkey", "");
  plugin::TFormPrincipal* w = Janela(janelaHost);
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(janelaHost.rect(), w->geometry());
  EXPECT_EQ("Emissão NF-e", w->windowTitle().toStdString());
  EXPECT_EQ(7, w->NumeroPlugin);
  EXPECT_EQ(0, w->PageControl->currentIndex());
  EXPECT_EQ("Emissão", w->PageControl->tabText(0).toStdString());
  for (QDateEdit* d : {w->DPedidos1, w->DPedidos2, w->DConsultaNFe1, w->DConsultaNFe2})
    EXPECT_EQ(QDate(2026, 12, 27), d->date()) << d->objectName().toStdString();
  EXPECT_EQ("JOSÉ DA SILVA", plugin::Estado().motoristaPadrao);
  EXPECT_EQ("", plugin::Estado().veiculoPadrao);
  EXPECT_TRUE(plugin::Estado().danfeDireto);

  // NewPosition acts on the window kept at start-up.
  janelaHost.resize(900, 650);
  EXPECT_EQ(0, NewPosition());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(QRect(0, 0, 900, 650), w->geometry());

  QPointer<plugin::TFormPrincipal> vivo(w);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(vivo.isNull()) << "closing frees the window";
}

TEST(CallProc, SettingsWithoutTheDefaultsGiveEmptyTextsAndNoDirectPrinting) {
  vst_test::HostTemporario host;
  vst_test::PrompterNoEscopo prompter;
  QWidget janelaHost;
  plugin::Estado().danfeDireto = true;
  CallProc("M", &janelaHost, 1, 0, "", "", "", nullptr);
  EXPECT_FALSE(plugin::Estado().danfeDireto);
  EXPECT_EQ("", plugin::Estado().motoristaPadrao);
  EXPECT_EQ("", plugin::Estado().veiculoPadrao);
}

TEST(CallProc, TwiceGivesTwoWindowsAndNewPositionActsOnTheLast) {
  vst_test::HostTemporario host;
  vst_test::PrompterNoEscopo prompter;
  QWidget a, b;
  a.resize(400, 300);
  b.resize(500, 400);
  a.show();
  b.show();
  CallProc("A", &a, 1, 0, "", "", "", "");
  CallProc("B", &b, 2, 0, "", "", "", "");
  ASSERT_NE(nullptr, Janela(a));
  ASSERT_NE(nullptr, Janela(b));
  Janela(a)->hide();
  Janela(b)->hide();
  NewPosition();
  EXPECT_FALSE(Janela(a)->isVisible());
  EXPECT_TRUE(Janela(b)->isVisible());
}

}  // namespace
