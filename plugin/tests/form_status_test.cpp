/*
 * Checks how status codes reported by the fiscal components become a text in one small window
 * shared by the whole process. A code is looked up in the table of the component's kind; a text
 * creates or shows the window, a code without one leaves it as it is, and 0 hides it. Each report
 * also runs the pending events. The window is kept between tests, so the one that follows its
 * creation needs a process where no status was reported before.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "plugin/shell/form_status.h"

namespace {

using plugin::FormStatus;
using plugin::StatusDFe;
using plugin::TTipoComponente;

// Follows the window's pointer without a check, so it can be called only once a status with a text
// has been reported.
std::string Texto() { return FormStatus()->lblStatus->text().toStdString(); }

TEST(FormStatus, TextsOfEachComponentKind) {
  // The index is the status code, and nullptr marks a code without text. The two kinds share
  // numbers but not meanings: 5 is a cancellation for NFe and a receipt query for MDFe.
  const char* nfe[] = {nullptr,
                       "Verificando Status do servico...",
                       "Enviando dados da NFe...",
                       "Recebendo dados da NFe...",
                       "Consultando NFe...",
                       "Enviando cancelamento de NFe...",
                       "Enviando pedido de Inutilização...",
                       "Consultando Recibo de Lote...",
                       nullptr};
  const char* mdfe[] = {nullptr,
                        "Verificando Status do servico...",
                        "Enviando dados do MDFe...",
                        "Recebendo dados do MDFe...",
                        "Consultando MDFe...",
                        "Consultando Recibo de Lote...",
                        nullptr,
                        "Enviando cancelamento/encerramento de MDFe...",
                        nullptr};
  for (int s = 0; s <= 8; ++s) {
    EXPECT_STREQ(nfe[s], plugin::TextoStatusNFe(s)) << s;
    EXPECT_STREQ(mdfe[s], plugin::TextoStatusMDFe(s)) << s;
  }
  EXPECT_EQ(nullptr, plugin::TextoStatusNFe(16));
}

// One process per test: the window is process-wide, so its life is followed here in order.
TEST(FormStatus, CreatedAtTheFirstStatusWithATextThenShownAndHidden) {
  // Three ways to have no text: code 0, a gap in the MDFe table, and a kind that has no table.
  StatusDFe(TTipoComponente::NFe, 0);
  StatusDFe(TTipoComponente::MDFe, 6);
  StatusDFe(TTipoComponente::Outro, 2);
  EXPECT_EQ(nullptr, FormStatus()) << "nothing is created before a status with a text";

  StatusDFe(TTipoComponente::NFe, 2);
  ASSERT_NE(nullptr, FormStatus());
  plugin::TFormStatus* janela = FormStatus();
  EXPECT_TRUE(janela->isVisible());
  EXPECT_EQ("Enviando dados da NFe...", Texto());
  EXPECT_EQ(QSize(481, 45), janela->size());
  EXPECT_TRUE(janela->windowFlags() & Qt::FramelessWindowHint);

  // An MDF-e component reporting 6 leaves the previous text; the last text wins.
  StatusDFe(TTipoComponente::MDFe, 6);
  EXPECT_EQ("Enviando dados da NFe...", Texto());
  StatusDFe(TTipoComponente::MDFe, 7);
  EXPECT_EQ("Enviando cancelamento/encerramento de MDFe...", Texto());

  // Hiding keeps the object alive, so the pointer taken earlier stays valid and can be compared
  // below.
  StatusDFe(TTipoComponente::MDFe, 0);
  EXPECT_FALSE(janela->isVisible());
  StatusDFe(TTipoComponente::NFe, 7);
  EXPECT_EQ(janela, FormStatus()) << "the one window is shown again";
  EXPECT_TRUE(janela->isVisible());
  EXPECT_EQ("Consultando Recibo de Lote...", Texto());
}

TEST(FormStatus, EveryStatusChangeLetsPendingEventsRun) {
  bool timer = false;
  // A zero timer fires only when events are processed, so the flag proves that StatusDFe did so.
  // Callers must expect other handlers to run inside that call.
  QTimer::singleShot(0, [&] { timer = true; });
  StatusDFe(TTipoComponente::Outro, 0);
  EXPECT_TRUE(timer) << "any sender gets the message processing";
}

}  // namespace
