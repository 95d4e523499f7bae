/*
 * Checks how exceptions and user input are contained around window code. An exception caught at
 * the edge of a handler is turned into a class name and a message, which go either to the main
 * window's handler, for the log and a box, or straight to a box when no window is alive. The
 * remaining tests cover the scope object that disables a window during a call and discards the
 * clicks made meanwhile. Expected boxes are scripted on the prompter before the action that raises
 * them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "plugin/orders/pagina_pedidos.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/retencao_entrada.h"
#include "plugin/shell/tratar_excecao.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"

namespace {

using plugin::TTipoPrompt;

TEST(Guarda, DescribesEachKindOfException) {
  // Throws inside a try so that current_exception has something to return. The final return is
  // reached only if the callable does not throw, and yields an empty description.
  auto descrever = [](auto&& lancar) {
    try {
      lancar();
    } catch (...) {
      return plugin::DescreverExcecao(std::current_exception());
    }
    return plugin::TExcecao{};
  };
  auto a = descrever([] { throw rtl::EConvertError("'x' is not a valid integer value"); });
  EXPECT_EQ("EConvertError", a.classe);
  EXPECT_EQ("'x' is not a valid integer value", a.mensagem);
  auto b = descrever([] { throw std::runtime_error("falhou"); });
  EXPECT_EQ("runtime_error", b.classe);
  EXPECT_EQ("falhou", b.mensagem);
  // A thrown value that is not a std::exception still gets its type name, with a fixed text in
  // place of a message.
  auto c = descrever([] { throw 42; });
  EXPECT_EQ("int", c.classe);
  EXPECT_EQ("Exceção desconhecida", c.mensagem);
}

TEST(Guarda, WithoutAHandlerTheMessageIsShown) {
  vst_test::PrompterNoEscopo prompter;
  prompter->Espera(TTipoPrompt::Erro, "falhou");
  plugin::Proteger([] { throw std::runtime_error("falhou"); });
}

// An exception in a window handler reaches the error log and a box, and the
// window goes on working.
TEST(Guarda, AnExceptionInAWindowHandlerIsLoggedShownAndTheWindowKeepsWorking) {
  vst_test::HostTemporario host;
  rtl::ScopedClock relogio(
      std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2026, 12, 27, 21, 30, 5), -180));
  vst_test::PrompterNoEscopo prompter;
  QWidget hostJanela;
  hostJanela.resize(800, 600);
  hostJanela.show();
  auto* janela = new plugin::TFormPrincipal(&hostJanela);
  janela->setWindowTitle(QStringLiteral("Emissão NF-e"));
  janela->MostrarMaximizada();
  EXPECT_EQ(hostJanela.rect(), janela->geometry());

  int cliques = 0;
  QObject::connect(janela->PaginaPedidos->BtProdutos, &QPushButton::clicked, janela, plugin::Protegido([&] {
                     // Only the first click throws, so the second one shows that the button and
                     // its connection still work. One box is scripted for the two clicks.
                     if (++cliques == 1) throw rtl::EConvertError("'abc' is not a valid integer value");
                   }));
  QApplication::setActiveWindow(&hostJanela);
  janela->PaginaPedidos->EPedido->setFocus();
  // Establishes the starting focus, so that BtProdutos in the log can only come from the click.
  ASSERT_EQ("EPedido", janela->ControleComFoco());
  // The click moves the focus to the button: the log names it.

  prompter->Espera(TTipoPrompt::Erro, std::string("'abc' is not a valid integer value\n\n") +
                                                plugin::kDicaAdministrador);
  QTest::mouseClick(janela->PaginaPedidos->BtProdutos, Qt::LeftButton);
  QTest::mouseClick(janela->PaginaPedidos->BtProdutos, Qt::LeftButton);
  EXPECT_EQ(2, cliques);

  const std::string log = vst_test::LerWin1252(plugin::ArquivoLogErro());
  // The whole file is compared, which also proves that the second click logged nothing. The date
  // is literal because the clock is fixed.
  EXPECT_EQ(std::string(62, '=') + "\r\n\r\n" +
                "DATA/HORA............: 27/12/2026 21:30:05\r\n"
                "Tipo de Erro.........: EConvertError\r\n"
                "Descrição............: 'abc' is not a valid integer value\r\n"
                "Objeto com foco......: BtProdutos\r\n"
                "Módulo...............: Emissão NF-e\r\n\r\n",
            log);
  delete janela;

  // The window's handler went with it.
  prompter->Espera(TTipoPrompt::Erro, "depois");
  // The box now shows the bare message, without the administrator hint that the window's handler
  // added.
  plugin::Proteger([] { throw rtl::Exception("depois"); });
}

TEST(RetencaoEntrada, WindowsAreDisabledAndInputMeanwhileIsDropped) {
  QWidget janela;
  auto* botao = new QPushButton(QStringLiteral("Enviar"), &janela);
  janela.show();
  int cliques = 0;
  QObject::connect(botao, &QPushButton::clicked, [&] { ++cliques; });
  {
    // Given only the button, the object disables the window that contains it, for as long as the
    // scope lasts.
    plugin::TRetencaoEntrada retencao(botao);
    EXPECT_TRUE(plugin::EntradaRetida());
    EXPECT_FALSE(janela.isEnabled());
    // A click that arrives while the call runs waits in the queue...
    const QPointF centro = QPointF(botao->rect().center());
    // The events are posted, not sent, so they stay queued while the scope is open; the queue
    // takes ownership of them.
    QCoreApplication::postEvent(botao, new QMouseEvent(QEvent::MouseButtonPress, centro,
                                                       botao->mapToGlobal(centro), Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(botao, new QMouseEvent(QEvent::MouseButtonRelease, centro,
                                                       botao->mapToGlobal(centro), Qt::LeftButton,
                                                       Qt::NoButton, Qt::NoModifier));
  }
  // ...and is dropped, not run after it.
  EXPECT_FALSE(plugin::EntradaRetida());
  EXPECT_TRUE(janela.isEnabled());
  // Gives any click left in the queue its chance to run before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(0, cliques);
  QTest::mouseClick(botao, Qt::LeftButton);
  EXPECT_EQ(1, cliques);
}

TEST(RetencaoEntrada, AWindowAlreadyDisabledStaysDisabled) {
  QWidget janela;
  janela.setEnabled(false);
  { plugin::TRetencaoEntrada retencao(&janela); }
  // The end of the scope restores the earlier state instead of simply enabling the window.
  EXPECT_FALSE(janela.isEnabled());
}

}  // namespace
