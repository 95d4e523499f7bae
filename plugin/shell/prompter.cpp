/*
 * Turns each TPrompt into a modal Qt dialog and the user's action into a TResposta. The free
 * functions such as MostrarErro and InputQuery build the prompt and pass it to Prompter(), which
 * picks the installed prompter or falls back to the Qt one. Messages of the host-database
 * components take the same path through an adapter, once InstalarPrompterHostdb has run. The
 * installed prompter is shared by the whole process and has no lock around it.
 */
#include "plugin/shell/prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include <algorithm>

#include "hostdb/prompter.h"
#include "hostdb/utils.h"

namespace plugin {

namespace {

// Null means that no replacement is installed. A function-local static is built on first use, so
// callers do not depend on the initialisation order of other files.
std::shared_ptr<TPrompter>& Instalado() {
  static std::shared_ptr<TPrompter> p;
  return p;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Message texts break their lines with CR, which a message box does not show as a break.
QString Mensagem(const std::string& s) { return Q(TextoParaExibir(s)); }

// An open modal dialog comes first, so that a new box belongs to it and not to the window it
// blocks. The result may be null, which gives a box without a parent.
QWidget* Pai() {
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  return QApplication::activeWindow();
}

QString Titulo(const TPrompt& p) {
  if (!p.titulo.empty()) return Q(p.titulo);
  const QString nome = QApplication::applicationDisplayName();
  return nome.isEmpty() ? QStringLiteral("Vestrel") : nome;
}

// Wide enough for its title as the window manager shows it (with the
// application's name after it, beside the title bar's buttons), for its
// prompt and for the proposed text, within the screen.
void AjustarLargura(QInputDialog& d) {
  const QFontMetrics fm = d.fontMetrics();
  QString titulo = d.windowTitle();
  const QString aplicacao = QApplication::applicationDisplayName();
  if (!aplicacao.isEmpty() && titulo != aplicacao) titulo += QStringLiteral(" \u2014 ") + aplicacao;
  QFont negrito = d.font();
  negrito.setBold(true);
  // The widest need wins, and never less than 360. With a size hint of 300, a title of 250, a
  // label of 200 and a text of 500, the candidates are 300, 410, 260, 560 and 360, so the box asks
  // for 560. The title is measured in bold, which needs more room than the dialog's normal font.
  const int largura = std::max({d.sizeHint().width(), QFontMetrics(negrito).horizontalAdvance(titulo) + 160,
                                fm.horizontalAdvance(d.labelText()) + 60,
                                fm.horizontalAdvance(d.textValue()) + 60, 360});
  const QScreen* tela = d.screen() ? d.screen() : QGuiApplication::primaryScreen();
  // Without a screen the limit equals the wanted width, so nothing is cut. On an available width
  // of 1366 the box stops at 1326.
  const int limite = tela ? tela->availableGeometry().width() - 40 : largura;
  d.resize(std::min(largura, limite), d.sizeHint().height());
}

}  // namespace

void InstalarTraducoesQt() {
  static bool instalado = false;
  // A call before the application object exists leaves the flag unset, so a later call can still
  // load the texts. Once the flag is set, a failed load is not tried again.
  if (instalado || !QCoreApplication::instance()) return;
  instalado = true;
  // The application speaks Portuguese whatever the system's language: Qt's own
  // buttons and dialogs ("Cancel", "Look in:") take Qt's Brazilian texts.
  auto* t = new QTranslator(QCoreApplication::instance());
  if (t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(t);
  else
    delete t;
}

// The reference is borrowed: an installed prompter lives only as long as some shared_ptr holds it,
// so callers use the result at once and do not keep it across a SetPrompter.
TPrompter& Prompter() {
  static TPrompterQt qt;
  if (auto& p = Instalado()) return *p;
  return qt;
}

std::shared_ptr<TPrompter> SetPrompter(std::shared_ptr<TPrompter> prompter) {
  // After the swap the parameter holds the former prompter, null if the Qt one was in use. Passing
  // that value back to SetPrompter restores the earlier state.
  std::swap(Instalado(), prompter);
  return prompter;
}

std::string TextoParaExibir(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    // A CR is dropped when an LF follows, since that LF is copied on the next pass, and becomes an
    // LF otherwise, also at the end of the text. "a\r\nb\rc" gives "a\nb\nc".
    if (texto[i] != '\r') {
      r += texto[i];
    } else if (i + 1 >= texto.size() || texto[i + 1] != '\n') {
      r += '\n';
    }
  }
  return r;
}

TResposta TPrompterQt::Perguntar(const TPrompt& p) {
  // aceito starts as true, so the boxes with only an OK button count as accepted however they are
  // closed.
  TResposta r;
  QWidget* pai = Pai();
  switch (p.tipo) {
    case TTipoPrompt::Informacao:
      QMessageBox::information(pai, Titulo(p), Mensagem(p.texto), QMessageBox::Ok);
      break;
    case TTipoPrompt::Erro:
      QMessageBox::critical(pai, Titulo(p), Mensagem(p.texto), QMessageBox::Ok);
      break;
    case TTipoPrompt::Aviso:
      // Notices report what happened, mostly a success: not a warning.
      QMessageBox::information(pai, Titulo(p), Mensagem(p.texto), QMessageBox::Ok);
      break;
    case TTipoPrompt::Confirmacao:
      r.aceito = hostdb::PerguntaSimNao(pai, Titulo(p), Mensagem(p.texto));
      break;
    case TTipoPrompt::Entrada: {
      QInputDialog d(pai);
      d.setObjectName(QStringLiteral("InputQuery"));
      d.setWindowTitle(Titulo(p));
      d.setInputMode(QInputDialog::TextInput);
      d.setLabelText(Q(p.texto));
      d.setTextValue(Q(p.valor));
      AjustarLargura(d);
      r.aceito = d.exec() == QDialog::Accepted;
      // On Cancel valor stays empty; the proposed text is not handed back.
      if (r.aceito) r.valor = d.textValue().toStdString();
      break;
    }
    case TTipoPrompt::AbrirArquivo:
    case TTipoPrompt::SalvarArquivo:
    case TTipoPrompt::EscolherPasta: {
      QString escolha;
      if (p.tipo == TTipoPrompt::AbrirArquivo)
        escolha = QFileDialog::getOpenFileName(pai, Q(p.texto), Q(p.valor), Q(p.filtro));
      else if (p.tipo == TTipoPrompt::SalvarArquivo)
        escolha = QFileDialog::getSaveFileName(pai, Q(p.texto), Q(p.valor), Q(p.filtro));
      else
        escolha = QFileDialog::getExistingDirectory(pai, Q(p.texto), Q(p.valor));
      // Qt's static file dialogs return an empty string on Cancel, so an empty choice is the
      // refusal.
      r.aceito = !escolha.isEmpty();
      r.valor = escolha.toStdString();
      break;
    }
    case TTipoPrompt::Escolha: {
      QStringList itens;
      for (const std::string& i : p.itens) itens << Q(i);
      QString escolha;
      r.aceito = hostdb::utils::InputCombo(Titulo(p), Q(p.texto), itens, escolha);
      r.valor = escolha.toStdString();
      break;
    }
  }
  return r;
}

namespace {
class TPrompterHostdb : public hostdb::Prompter {
public:
  void Mensagem(hostdb::TipoMensagem tipo, const std::string& texto) override {
    switch (tipo) {
      case hostdb::TipoMensagem::Informacao: MostrarInformacao(texto); break;
      case hostdb::TipoMensagem::Aviso: MostrarAviso(texto); break;
      case hostdb::TipoMensagem::Erro: MostrarErro(texto); break;
    }
  }
  // The qualified name is needed: inside the class a plain Confirmar would find this member and
  // call itself without end.
  bool Confirmar(const std::string& texto) override { return ::plugin::Confirmar(texto); }
};
}  // namespace

void InstalarPrompterHostdb() { hostdb::SetPrompter(std::make_shared<TPrompterHostdb>()); }

void MostrarInformacao(const std::string& texto) {
  Prompter().Perguntar({TTipoPrompt::Informacao, texto, {}, {}, {}});
}
void MostrarErro(const std::string& texto) {
  Prompter().Perguntar({TTipoPrompt::Erro, texto, {}, {}, {}});
}
void MostrarAviso(const std::string& texto) {
  Prompter().Perguntar({TTipoPrompt::Aviso, texto, {}, {}, {}});
}
bool Confirmar(const std::string& texto) {
  return Prompter().Perguntar({TTipoPrompt::Confirmacao, texto, {}, {}, {}}).aceito;
}
bool InputQuery(const std::string& titulo, const std::string& texto, std::string& valor) {
  TResposta r = Prompter().Perguntar({TTipoPrompt::Entrada, texto, titulo, valor, {}});
  if (r.aceito) valor = std::move(r.valor);
  return r.aceito;
}
bool InputCombo(const std::string& titulo, const std::string& texto, const std::vector<std::string>& itens,
                std::string& escolha) {
  // The item list is the last member of TPrompt and is set separately; the four values above it
  // follow the struct's order of type, text, title and value.
  TPrompt p{TTipoPrompt::Escolha, texto, titulo, {}, {}};
  p.itens = itens;
  TResposta r = Prompter().Perguntar(p);
  // OK without a chosen item counts as a refusal, and escolha keeps its earlier value.
  if (!r.aceito || r.valor.empty()) return false;
  escolha = std::move(r.valor);
  return true;
}

}  // namespace plugin
