// vst-demo: the host stand-in that works the plug-in's windows by itself, as
// a user would: it opens the plug-in, picks the issuer and the first order of
// the orders page, issues its invoice through the invoice dialog, saves the
// DANFE from its preview (under the name it proposes, the invoice's key) and
// reads that invoice's row on the issued-invoice page. Every window must lie
// inside the screen.
// Message boxes are answered from a short list of expected texts; any other
// box stops the run. A screenshot of each window it passes through is saved.
// It prints what it found ("EMITENTE …", "CHAVE …", "PROTOCOLO …", "STATUS …", "DANFE …")
// and ends with 0 only when every step held.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_app.h"

namespace {

const char* const kUsoDemo =
    "uso: vst-demo [--shots PASTA] [--pdf PASTA] [--issuer RAZAO] [--order N] [--timeout S]\n"
    "              [opções do vst-host]";

struct TOpcoesDemo {
  std::string pastaTelas;   // screenshots; none: no screenshots
  std::string pastaPdf;     // where the DANFE is saved from its preview
  std::string razao;        // the issuer to pick; none: the one the window opens with
  int pedido = 0;           // 0: the first order of the list
  int prazoSegundos = 180;
};

enum class TPasso { Abrir, Pedidos, DadosNFe, Danfe, SalvarPdf, FecharDanfe, Emitidas, Fim };

const char* NomePasso(TPasso p) {
  switch (p) {
    case TPasso::Abrir: return "abrir o plug-in";
    case TPasso::Pedidos: return "página de pedidos";
    case TPasso::DadosNFe: return "dados da NF-e";
    case TPasso::Danfe: return "visualização do DANFE";
    case TPasso::SalvarPdf: return "salvar o DANFE em PDF";
    case TPasso::FecharDanfe: return "fechar a visualização";
    case TPasso::Emitidas: return "página de NF-e emitidas";
    case TPasso::Fim: return "fim";
  }
  return "?";
}

template <class T = QWidget>
T* Filho(QObject* pai, const char* nome) {
  return pai ? pai->findChild<T*>(QString::fromLatin1(nome)) : nullptr;
}

// A visible top-level window of that object name (the plug-in's dialogs have no parent).
QWidget* Janela(const char* nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String(nome)) return w;
  return nullptr;
}

// Whether the file is a whole PDF: it ends with its end-of-file marker.
bool PdfCompleto(const std::string& arquivo) {
  QFile f(QString::fromStdString(arquivo));
  if (f.size() < 64 || !f.open(QIODevice::ReadOnly)) return false;
  f.seek(f.size() - 32);
  return f.read(32).contains("%%EOF");
}

// The column of a grid whose title is `titulo` (any case); -1 when none.
int Coluna(const QTableView* grade, const QString& titulo) {
  const QAbstractItemModel* m = grade->model();
  for (int c = 0; m && c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal).toString().compare(titulo, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

QString Celula(const QTableView* grade, int linha, const QString& titulo) {
  const int c = Coluna(grade, titulo);
  return c < 0 ? QString() : grade->model()->index(linha, c).data().toString().trimmed();
}

class TRoteiro : public QObject {
public:
  TRoteiro(host::TJanelaHost& janela, const host::TOpcoesHost& host, TOpcoesDemo demo)
      : janela_(janela), host_(host), demo_(std::move(demo)), inicio_(std::chrono::steady_clock::now()) {
    relogio_.setInterval(100);
    connect(&relogio_, &QTimer::timeout, this, [this] { Passo(); });
  }

  void Iniciar() {
    relogio_.start();
    Depois([this] { janela_.AbrirPlugin(); });
    passo_ = TPasso::Pedidos;
  }

  bool Falhou() const { return !erros_.empty(); }

  // The row as the database holds it, read after the window has closed.
  void ConferirLinha() {
    if (Falhou() || chave_.isEmpty()) return;
    host::TConexaoHost c(host_);
    hostdb::TQuorIBQuery& q = c.q;
    q.SetSQL({"SELECT PROTOCOLO, STATUS FROM NFE WHERE CHAVE = :xCHAVE"});
    q.ParamByName("xCHAVE").SetAsString(chave_.toStdString());
    q.Open();
    if (q.IsEmpty()) {
      Falha("a tabela NFE não tem a linha da chave " + chave_.toStdString());
    } else {
      const std::string protocolo = q.FieldByName("PROTOCOLO").AsString();
      const std::string status = q.FieldByName("STATUS").AsString();
      if (protocolo != protocolo_.toStdString() || status != status_.toStdString())
        Falha("a linha da tabela NFE difere da página: protocolo " + protocolo + ", status " + status);
    }
    q.Close();
    q.SetSQL({"SELECT NUMERO_NFE FROM PEDIDOS_MESTRE WHERE PEDIDO = :xPEDIDO"});
    q.ParamByName("xPEDIDO").SetAsInteger(pedido_);
    q.Open();
    // Digits 26 to 34 of the key are the invoice's number.
    const int numero = chave_.mid(25, 9).toInt();
    if (q.IsEmpty() || q.FieldByName("NUMERO_NFE").AsInteger() != numero)
      Falha("o pedido " + std::to_string(pedido_) + " não tem o número da nota " + std::to_string(numero));
  }

  void Relatar() const {
    for (const std::string& t : telas_) std::printf("TELA %s\n", t.c_str());
    if (!emitente_.isEmpty()) std::printf("EMITENTE %s\n", emitente_.toUtf8().constData());
    if (pedido_) std::printf("PEDIDO %d\n", pedido_);
    if (!chave_.isEmpty()) std::printf("CHAVE %s\n", chave_.toUtf8().constData());
    if (!protocolo_.isEmpty()) std::printf("PROTOCOLO %s\n", protocolo_.toUtf8().constData());
    if (!status_.isEmpty()) std::printf("STATUS %s\n", status_.toUtf8().constData());
    if (!pdf_.empty()) std::printf("DANFE %s\n", pdf_.c_str());
    for (const std::string& e : erros_) std::fprintf(stderr, "vst-demo: %s\n", e.c_str());
    std::fflush(stdout);
  }

private:
  // Actions that open a modal window run from the event loop, so the
  // timer keeps ticking inside the window's own loop.
  void Depois(std::function<void()> f) { QTimer::singleShot(0, this, std::move(f)); }

  void Falha(const std::string& texto) {
    erros_.push_back(std::string(NomePasso(passo_)) + ": " + texto);
    passo_ = TPasso::Fim;
  }

  void Tela(QWidget* w, const char* nome) {
    if (!w) return;
    // Every window it passes through lies inside the screen, as a user sees it.
    if (const QScreen* tela = w->screen()) {
      const QRect area = tela->availableGeometry(), janela = w->frameGeometry();
      if (!area.contains(janela))
        erros_.push_back(std::string(nome) + ": a janela (" + std::to_string(janela.width()) + "x" +
                         std::to_string(janela.height()) + ") não cabe na tela (" + std::to_string(area.width()) +
                         "x" + std::to_string(area.height()) + ")");
    }
    if (demo_.pastaTelas.empty()) return;
    const QString arquivo = QDir(QString::fromStdString(demo_.pastaTelas)).filePath(QString::fromLatin1(nome));
    if (w->grab().save(arquivo))
      telas_.push_back(arquivo.toStdString());
    else
      erros_.push_back(std::string("tela não gravada: ") + arquivo.toStdString());
  }

  // A message box is answered only when its text is one the flow expects.
  bool Mensagem(QWidget* modal) {
    auto* caixa = qobject_cast<QMessageBox*>(modal);
    if (!caixa) return false;
    Tela(caixa, "mensagem.png");
    Falha("mensagem inesperada: \"" + caixa->text().toStdString() + "\"");
    caixa->reject();
    return true;
  }

  // Once failed, every open window is closed and the host ends.
  void Encerrar() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      else modal->close();
      return;
    }
    relogio_.stop();
    janela_.close();
    QApplication::exit(Falhou() ? 1 : 0);
  }

  void Passo() {
    if (ocupado_) return;
    ocupado_ = true;
    try {
      Executar();
    } catch (const std::exception& e) {
      Falha(e.what());
    }
    ocupado_ = false;
  }

  void Executar() {
    if (passo_ != TPasso::Fim && std::chrono::steady_clock::now() - inicio_ > std::chrono::seconds(demo_.prazoSegundos))
      Falha(passo_ == TPasso::FecharDanfe ? "o PDF do DANFE não foi gravado: " + pdf_ : "prazo esgotado");
    QWidget* modal = QApplication::activeModalWidget();
    if (passo_ == TPasso::Fim) return Encerrar();
    if (Mensagem(modal)) return;
    QWidget* principal = Filho(janela_.Area(), "FormPrincipal");

    switch (passo_) {
      case TPasso::Abrir:
      case TPasso::Fim:
        return;
      case TPasso::Pedidos: {
        if (modal || !principal || !principal->isVisible()) return;
        auto* grade = Filho<QTableView>(principal, "Grade");
        auto* razao = Filho<QComboBox>(principal, "CRazao");
        if (!grade || !razao) return Falha("a janela não tem a lista de pedidos");
        if (!demo_.razao.empty()) {
          const int i = razao->findText(QString::fromStdString(demo_.razao), Qt::MatchEndsWith);
          if (i < 0) return Falha("emitente não encontrado: " + demo_.razao);
          if (razao->currentIndex() != i) {
            razao->setCurrentIndex(i);
            Q_EMIT razao->activated(i);
          }
        }
        emitente_ = razao->currentText();
        const int n = grade->model() ? grade->model()->rowCount() : 0;
        if (n == 0) return Falha("a lista de pedidos está vazia");
        int linha = 0;
        if (demo_.pedido) {
          for (linha = 0; linha < n && Celula(grade, linha, "PEDIDO").toInt() != demo_.pedido; ++linha) {
          }
          if (linha == n) return Falha("pedido fora da lista: " + std::to_string(demo_.pedido));
        }
        pedido_ = Celula(grade, linha, "PEDIDO").toInt();
        grade->setFocus();
        grade->setCurrentIndex(grade->model()->index(linha, 0));
        grade->selectRow(linha);
        QApplication::processEvents();
        Tela(&janela_, "01-pedidos.png");
        auto* emitir = Filho<QPushButton>(principal, "BtNfe");
        if (!emitir) return Falha("botão Emitir NF-e não encontrado");
        const QRect botao(emitir->mapTo(&janela_, QPoint(0, 0)), emitir->size());
        if (!janela_.rect().contains(botao)) return Falha("o botão Emitir NF-e está fora da janela");
        passo_ = TPasso::DadosNFe;
        return Depois([emitir] { emitir->click(); });
      }
      case TPasso::DadosNFe: {
        if (!modal || modal->objectName() != QLatin1String("FormNFe")) return;
        Tela(modal, "02-dados-da-nfe.png");
        auto* criar = Filho<QPushButton>(modal, "BtCriar");
        if (!criar || !criar->isEnabled()) return Falha("botão de envio não disponível");
        passo_ = TPasso::Danfe;
        return Depois([criar] { criar->click(); });
      }
      case TPasso::Danfe: {
        if (!modal || modal->objectName() != QLatin1String("frmPreview")) {
          // The dialog closed without a preview: the send did not end in an authorised invoice.
          if (!modal && !Janela("FormNFe")) Falha("o DANFE não foi mostrado");
          return;
        }
        Tela(modal, "03-danfe.png");
        auto* salvar = Filho<QAbstractButton>(modal, "btnSalvarPDF");
        if (!salvar) return Falha("botão Salvar PDF não encontrado");
        passo_ = TPasso::SalvarPdf;
        return Depois([salvar] { salvar->click(); });
      }
      case TPasso::SalvarPdf: {
        auto* dialogo = qobject_cast<QFileDialog*>(modal);
        if (!dialogo) return;
        // The folder and name are set once (setting them again restarts the dialog's reading of its
        // folder); the file is then whatever name the dialog holds when it is accepted.
        if (!pastaPosta_) {
          // The preview proposes the invoice's own file, named by its key: that key is the new invoice's.
          const QString proposta = QFileInfo(dialogo->selectedFiles().value(0)).fileName();
          if (!proposta.endsWith(QLatin1String("-nfe.pdf")) || proposta.size() != 44 + 8)
            return Falha("o DANFE não propõe o nome da nota: \"" + proposta.toStdString() + "\"");
          chaveEmitida_ = proposta.left(44);
          Tela(dialogo, "04-salvar-pdf.png");
          dialogo->setDirectory(QString::fromStdString(demo_.pastaPdf));
          dialogo->selectFile(QDir(QString::fromStdString(demo_.pastaPdf)).filePath(proposta));
          pastaPosta_ = true;
          return;
        }
        const QString escolhido = dialogo->selectedFiles().value(0);
        pdf_ = (escolhido.isEmpty() ? QDir(QString::fromStdString(demo_.pastaPdf)).filePath(chaveEmitida_ + "-nfe.pdf")
                                    : escolhido)
                   .toStdString();
        passo_ = TPasso::FecharDanfe;
        return Depois([dialogo] { static_cast<QDialog*>(dialogo)->accept(); });
      }
      case TPasso::FecharDanfe: {
        if (!modal || modal->objectName() != QLatin1String("frmPreview")) return;
        // The preview writes the file after the save dialog has closed, letting events through.
        if (!PdfCompleto(pdf_)) return;
        auto* fechar = Filho<QAbstractButton>(modal, "btnFechar");
        if (!fechar) return Falha("botão Fechar não encontrado");
        passo_ = TPasso::Emitidas;
        return Depois([fechar] { fechar->click(); });
      }
      case TPasso::Emitidas: {
        if (modal || !principal) return;
        auto* paginas = Filho<QTabWidget>(principal, "PageControl");
        auto* pagina = Filho(principal, "TabNFeEmitidas");
        auto* consultar = Filho<QAbstractButton>(pagina, "BtArquivosXML");
        auto* grade = Filho<QTableView>(pagina, "Grade2");
        if (!paginas || !pagina || !consultar || !grade) return Falha("a página de NF-e emitidas não está completa");
        if (!consultado_) {
          paginas->setCurrentWidget(pagina);
          consultado_ = true;
          return Depois([this, consultar] {
            consultar->click();
            listado_ = true;
          });
        }
        if (!listado_) return;
        if (!grade->model() || grade->model()->rowCount() == 0) return Falha("a lista de NF-e emitidas está vazia");
        // The row of the invoice just issued, wherever the list puts it.
        int linha = 0;
        const int n = grade->model()->rowCount();
        while (linha < n && Celula(grade, linha, "CHAVE") != chaveEmitida_) ++linha;
        if (linha == n) return Falha("a nota emitida não está na lista: " + chaveEmitida_.toStdString());
        grade->selectRow(linha);
        QApplication::processEvents();
        Tela(&janela_, "05-nfe-emitidas.png");
        chave_ = Celula(grade, linha, "CHAVE");
        protocolo_ = Celula(grade, linha, "PROTOCOLO");
        status_ = Celula(grade, linha, "STATUS");
        if (chave_.size() != 44) Falha("chave inválida na lista: \"" + chave_.toStdString() + "\"");
        else if (protocolo_.size() != 15) Falha("protocolo inválido na lista: \"" + protocolo_.toStdString() + "\"");
        else if (status_ != QLatin1String("AUTORIZADA")) Falha("situação da NF-e: " + status_.toStdString());
        passo_ = TPasso::Fim;
        return;
      }
    }
  }

  host::TJanelaHost& janela_;
  const host::TOpcoesHost& host_;
  TOpcoesDemo demo_;
  std::chrono::steady_clock::time_point inicio_;
  QTimer relogio_;
  TPasso passo_ = TPasso::Abrir;
  bool pastaPosta_ = false;
  bool ocupado_ = false;
  bool consultado_ = false;
  bool listado_ = false;
  int pedido_ = 0;
  QString chave_, protocolo_, status_;
  QString chaveEmitida_;  // from the name the DANFE's preview proposes
  QString emitente_;
  std::string pdf_;
  std::vector<std::string> telas_, erros_;
};

// Splits the demo's own options from the host's.
TOpcoesDemo LerOpcoesDemo(std::vector<std::string>& args) {
  TOpcoesDemo d;
  std::vector<std::string> resto;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto valor = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " sem valor\n" + kUsoDemo);
      return args[++i];
    };
    if (a == "--shots") d.pastaTelas = valor();
    else if (a == "--pdf") d.pastaPdf = valor();
    else if (a == "--issuer") d.razao = valor();
    else if (a == "--order") d.pedido = std::stoi(valor());
    else if (a == "--timeout") d.prazoSegundos = std::stoi(valor());
    else resto.push_back(a);
  }
  args = std::move(resto);
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Zendro.Net"));
  std::vector<std::string> args(argv + 1, argv + argc);
  host::TOpcoesHost opcoes;
  TOpcoesDemo demo;
  try {
    demo = LerOpcoesDemo(args);
    opcoes = host::LerOpcoes(args);
    opcoes.abrir = false;
    host::PrepararPastaHost(opcoes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vst-demo: %s\n", e.what());
    return 2;
  }
  if (demo.pastaPdf.empty()) demo.pastaPdf = QDir::currentPath().toStdString();
  for (const std::string& pasta : {demo.pastaTelas, demo.pastaPdf})
    if (!pasta.empty()) QDir().mkpath(QString::fromStdString(pasta));

  host::TJanelaHost janela(opcoes);
  if (!janela.Carregar()) {
    std::fprintf(stderr, "vst-demo: %s\n", janela.Erro().c_str());
    return 1;
  }
  janela.show();
  TRoteiro roteiro(janela, opcoes, demo);
  roteiro.Iniciar();
  app.exec();
  try {
    roteiro.ConferirLinha();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vst-demo: a linha da NF-e não foi lida: %s\n", e.what());
    roteiro.Relatar();
    return 1;
  }
  roteiro.Relatar();
  return roteiro.Falhou() ? 1 : 0;
}
