/*
 * Shows the current step of an NF-e or MDF-e component in one small window that stays on top. A
 * status change enters through StatusDFe, which finds the kind of component, looks up its text and
 * creates, updates or hides the window before processing pending events. The window and the main
 * window it is centred on are held in QPointers, which turn null when the widget is deleted. The
 * status window has no parent, so Destruir deletes it, called by the application on its way out or
 * by a static destructor.
 */
#include "plugin/shell/form_status.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "mdfe/vst_mdfe.h"
#include "nfe/services/vst_nfe.h"

namespace plugin {

namespace {

QPointer<TFormStatus>& Instancia() {
  static QPointer<TFormStatus> f;
  return f;
}
QPointer<QWidget>& JanelaPrincipal() {
  static QPointer<QWidget> w;
  return w;
}

// Deleting null does nothing, and the QPointer is null once the window is gone, so a second call
// has no effect.
void Destruir() { delete Instancia().data(); }

// The window lives until the application object goes, or until the library
// is unloaded while the application still runs.
struct TFimDaBiblioteca {
  ~TFimDaBiblioteca() {
    if (QCoreApplication::instance()) {
      // Left registered, the routine would be called at the application's end, when its code may
      // no longer be loaded.
      qRemovePostRoutine(Destruir);
      Destruir();
    }
  }
} fimDaBiblioteca;

QFont Tahoma(int pixels, bool negrito) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(pixels);
  f.setBold(negrito);
  return f;
}

// Takes the first area available: the visible main window, the active window, then the primary
// screen. With an area at 100,100 of 800 by 600, the centre is 499,399; less the window's own
// centre 240,22, it moves to 259,377. With none of them, the area stays invalid and the window is
// not moved.
void Centralizar(QWidget* janela) {
  QRect area;
  if (QWidget* w = JanelaPrincipal().data(); w && w->isVisible())
    area = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  else if (QWidget* a = QApplication::activeWindow())
    area = a->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen())
    area = s->availableGeometry();
  if (area.isValid()) janela->move(area.center() - janela->rect().center());
}

}  // namespace

TFormStatus::TFormStatus()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormStatus"));
  setWindowTitle(QStringLiteral("Status do Processo"));
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral("#FormStatus { background: white; }"));
  setFixedSize(481, 45);

  auto* painel = new QFrame(this);
  painel->setObjectName(QStringLiteral("Panel1"));
  // The #Panel1 selector keeps the border off the labels inside, and it matches by the object name
  // set above.
  painel->setStyleSheet(QStringLiteral("#Panel1 { background: black; border: 2px solid black; }"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(painel);

  auto* titulo = new QLabel(QStringLiteral("Status do processo"), painel);
  titulo->setObjectName(QStringLiteral("Label1"));
  titulo->setFont(Tahoma(13, false));
  titulo->setFixedHeight(17);
  titulo->setStyleSheet(QStringLiteral("background: silver; color: white;"));

  lblStatus = new QLabel(painel);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setFont(Tahoma(15, true));
  lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblStatus->setStyleSheet(QStringLiteral("background: gray; color: white;"));

  auto* lp = new QVBoxLayout(painel);
  lp->setContentsMargins(2, 2, 2, 2);
  lp->setSpacing(0);
  lp->addWidget(titulo);
  lp->addWidget(lblStatus, 1);
}

const char* TextoStatusNFe(int status) {
  switch (status) {
    case 1: return "Verificando Status do servico...";
    case 2: return "Enviando dados da NFe...";
    case 3: return "Recebendo dados da NFe...";
    case 4: return "Consultando NFe...";
    case 5: return "Enviando cancelamento de NFe...";
    case 6: return "Enviando pedido de Inutilização...";
    case 7: return "Consultando Recibo de Lote...";
    default: return nullptr;
  }
}

// The numbers differ from the NF-e table: 5 is the receipt query here but the cancellation there,
// and 7 is the other way round. Status 6 has no text here.
const char* TextoStatusMDFe(int status) {
  switch (status) {
    case 1: return "Verificando Status do servico...";
    case 2: return "Enviando dados do MDFe...";
    case 3: return "Recebendo dados do MDFe...";
    case 4: return "Consultando MDFe...";
    case 5: return "Consultando Recibo de Lote...";
    case 7: return "Enviando cancelamento/encerramento de MDFe...";
    default: return nullptr;
  }
}

TFormStatus* FormStatus() { return Instancia().data(); }

void SetJanelaPrincipalStatus(QWidget* janela) { JanelaPrincipal() = janela; }

// A status without a text, such as 6 for an MDF-e, leaves the window as it is, shown or hidden,
// and still processes events.
void StatusDFe(TTipoComponente tipo, int status) {
  if (tipo != TTipoComponente::Outro) {
    if (status == 0) {
      if (TFormStatus* f = FormStatus()) f->hide();
    } else if (const char* texto = tipo == TTipoComponente::NFe ? TextoStatusNFe(status)
                                                                 : TextoStatusMDFe(status)) {
      if (!FormStatus()) {
        Instancia() = new TFormStatus();
        qAddPostRoutine(Destruir);
      }
      TFormStatus* f = FormStatus();
      f->lblStatus->setText(QString::fromUtf8(texto));
      // Centred only when about to appear, so it does not jump between the steps of one operation.
      if (!f->isVisible()) Centralizar(f);
      f->show();
      f->raise();
    }
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void StatusDFe(dfe::TVstDFe* sender) {
  // The casts look at the object's real type; a null sender fails both and ends in the last
  // branch.
  if (auto* n = dynamic_cast<nfe::TVstNFe*>(sender))
    StatusDFe(TTipoComponente::NFe, n->Status());
  else if (auto* m = dynamic_cast<mdfe::TVstMDFe*>(sender))
    StatusDFe(TTipoComponente::MDFe, m->Status());
  else
    StatusDFe(TTipoComponente::Outro, 0);
}

}  // namespace plugin
