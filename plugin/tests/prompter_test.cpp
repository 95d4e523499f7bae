/*
 * Checks how a prompt's text is prepared for display and how the real Qt boxes turn out. The first
 * test compares converted strings; the second raises message and input boxes, which handlers
 * inspect and close from inside the modal call. A handler must therefore exist before its prompt
 * is raised, and what it records is compared once the calls return.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "dialogo_modal.h"
#include "plugin/shell/prompter.h"

namespace {

// A \r\n pair counts as one break, so it leaves no blank line; a break at the end is kept.
TEST(PrompterTest, MessageLinesBreakAsTheBoxShowsThem) {
  struct Caso {
    const char* texto;
    const char* exibido;
  } casos[] = {
      {"Há um salto de notas: \r406\r409", "Há um salto de notas: \n406\n409"},
      {"Status: 100\r\nMotivo: ok", "Status: 100\nMotivo: ok"},
      {"linha\n", "linha\n"},
      {"fim\r", "fim\n"},
      {"", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(c.exibido, plugin::TextoParaExibir(c.texto)) << c.texto;
}

// The Qt boxes themselves: Portuguese buttons, the icon of the message's kind,
// an input box as wide as its title and text but no wider than the screen.
TEST(PrompterTest, TheQtBoxesSpeakPortugueseShowTheirKindAndFitTheirText) {
  plugin::InstalarTraducoesQt();
  plugin::TPrompterQt qt;
  std::vector<QMessageBox::Icon> icones;
  {
    vst_test::DialogosModais<QMessageBox> caixas([&](QMessageBox& m) {
      icones.push_back(m.icon());
      m.accept();
    });
    for (auto tipo : {plugin::TTipoPrompt::Aviso, plugin::TTipoPrompt::Informacao, plugin::TTipoPrompt::Erro})
      qt.Perguntar({tipo, "Exportação concluída com êxito.", {}, {}, {}});
  }
  // A warning is expected with the information icon, not a warning one.
  EXPECT_EQ(icones, (std::vector<QMessageBox::Icon>{QMessageBox::Information, QMessageBox::Information,
                                                     QMessageBox::Critical}));

  const QString titulo = QStringLiteral("WebServices Inutilização ");
  const std::string longo(400, 'X');
  struct Visto {
    int largura = 0, titulo = 0;
    QString cancelar;
  };
  std::vector<Visto> vistos;
  vst_test::DialogosModais<QInputDialog> entradas([&](QInputDialog& d) {
    QFont negrito = d.font();
    negrito.setBold(true);
    Visto v{d.width(), QFontMetrics(negrito).horizontalAdvance(d.windowTitle()), {}};
    // "Cancel" is also the start of "Cancelar", so an untranslated button is recorded too and
    // fails the comparison below.
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text().contains(QStringLiteral("Cancel"))) v.cancelar = b->text();
    vistos.push_back(v);
    d.reject();
  });
  // With an empty value the title and prompt set the width; the 400 characters then push the box
  // towards the screen's limit.
  std::string valor;
  EXPECT_FALSE(plugin::InputQuery(titulo.toStdString(), "Ano", valor));
  valor = longo;
  EXPECT_FALSE(plugin::InputQuery(titulo.toStdString(), "Justificativa", valor));
  ASSERT_EQ(2u, vistos.size());
  EXPECT_GT(vistos[0].largura, vistos[0].titulo + 100) << "the title is not cut";
  EXPECT_EQ(QStringLiteral("Cancelar"), vistos[0].cancelar);
  EXPECT_LE(vistos[1].largura, QGuiApplication::primaryScreen()->availableGeometry().width());
  EXPECT_GT(vistos[1].largura, vistos[0].largura);
}

}  // namespace
