/*
 * Builds the plugin's main window in code, a row with two combos above three tabs, and ties it to
 * its surroundings. With a parent widget it fills that parent and follows its resizing through an
 * event filter; without one it is a frameless window of its own. The constructor creates every
 * control before it registers the exception handler, and both closing and destruction remove that
 * handler, because it captures the window. Exceptions that reach it are passed on with the focused
 * control's name and the window's title.
 */
#include "plugin/main/form_principal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "plugin/host_calls.h"
#include "plugin/main/form_status.h"
#include "plugin/main/tratar_excecao.h"
#include "rtl/datetime.h"

namespace plugin {

namespace {

QDate Hoje() {
  int a, m, d;
  rtl::DecodeDate(rtl::Date(), a, m, d);
  return QDate(a, m, d);
}

// The object name given here is what ControleComFoco later reports for an exception, so it should
// stay equal to the member's name. A `largura` of 0 leaves the minimum width to Qt.
template <class T>
T* Controle(QWidget* pai, const char* nome, int largura = 0) {
  auto* c = new T(pai);
  c->setObjectName(QString::fromLatin1(nome));
  if (largura > 0) c->setMinimumWidth(largura);
  return c;
}

QDateEdit* CampoData(QWidget* pai, const char* nome) {
  auto* d = Controle<QDateEdit>(pai, nome);
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  return d;
}

// The caption is read as UTF-8 so that accents survive, while object names are plain Latin-1.
QPushButton* Botao(QWidget* pai, const char* nome, const char* texto) {
  auto* b = new QPushButton(QString::fromUtf8(texto), pai);
  b->setObjectName(QString::fromLatin1(nome));
  return b;
}

// Whole rows are selected, one at a time, and cells cannot be edited, so the grid serves only to
// show records and pick one.
QTableView* Grade(QWidget* pai, const char* nome) {
  auto* g = Controle<QTableView>(pai, nome);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->setDefaultSectionSize(20);
  return g;
}

QLabel* Rotulo(QWidget* pai, const char* texto) { return new QLabel(QString::fromUtf8(texto), pai); }

}  // namespace

TFormPrincipal::TFormPrincipal(QWidget* pai) : QWidget(pai) {
  setObjectName(QStringLiteral("FormPrincipal"));
  setWindowTitle(QString::fromUtf8("Formulário Padrão"));
  if (!pai) setWindowFlag(Qt::FramelessWindowHint);
  // Closing deletes the object, so it must be created with new, and pointers to it are invalid
  // after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  // A child widget paints no background by default; without this the parent would show through
  // between the controls.
  setAutoFillBackground(true);

  auto* topo = new QHBoxLayout;
  topo->addWidget(Rotulo(this, "CD:"));
  CCDs = Controle<QComboBox>(this, "CCDs", 160);
  topo->addWidget(CCDs);
  topo->addSpacing(12);
  topo->addWidget(Rotulo(this, "Emitente:"));
  CRazao = Controle<QComboBox>(this, "CRazao", 480);
  QFont fixa(QStringLiteral("Monospace"));
  // If the "Monospace" family is missing, the hint makes Qt look for another typewriter-style
  // font.
  fixa.setStyleHint(QFont::TypeWriter);
  CRazao->setFont(fixa);
  topo->addWidget(CRazao, 1);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // PageControl must exist by now, since each of these calls adds its own tab to it; their order
  // is the order of the tabs.
  CriarPaginaPedidos();
  CriarPaginaNFe();
  CriarPaginaMDFe();

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->addLayout(topo);
  lay->addWidget(PageControl, 1);

  if (pai) pai->installEventFilter(this);
  FormCreate();
}

// A window destroyed along with its parent gets no closeEvent, so the handler is removed here too.
// After an ordinary close this is the second removal.
TFormPrincipal::~TFormPrincipal() {
  RemoverTratadorExcecao(this);
  if (QWidget* p = parentWidget()) p->removeEventFilter(this);
}

void TFormPrincipal::CriarPaginaPedidos() {
  // Created without a parent: addTab hands the page to the tab widget, which then owns it and the
  // controls on it.
  TabEmissao = new QWidget;
  TabEmissao->setObjectName(QStringLiteral("TabEmissao"));
  PageControl->addTab(TabEmissao, QString::fromUtf8("Emissão"));

  auto* filtro = new QHBoxLayout;
  filtro->addWidget(Rotulo(TabEmissao, "Pedido:"));
  EPedido = Controle<QLineEdit>(TabEmissao, "EPedido");
  EPedido->setMaximumWidth(110);
  filtro->addWidget(EPedido);
  filtro->addWidget(Rotulo(TabEmissao, "De:"));
  DPedidos1 = CampoData(TabEmissao, "DPedidos1");
  filtro->addWidget(DPedidos1);
  filtro->addWidget(Rotulo(TabEmissao, "Até:"));
  DPedidos2 = CampoData(TabEmissao, "DPedidos2");
  filtro->addWidget(DPedidos2);
  filtro->addWidget(Rotulo(TabEmissao, "Vendedor:"));
  CVendedor = Controle<QComboBox>(TabEmissao, "CVendedor", 220);
  filtro->addWidget(CVendedor);
  BtConsultar = Botao(TabEmissao, "BtConsultar", "Consultar");
  filtro->addWidget(BtConsultar);
  filtro->addStretch(1);

  // The qualified name is needed because the member Grade hides the function of the same name
  // inside this class.
  Grade = ::plugin::Grade(TabEmissao, "Grade");
  PanelProdutos = new QLabel(QStringLiteral("<B>PRODUTOS DO PEDIDO</B>"), TabEmissao);
  PanelProdutos->setObjectName(QStringLiteral("PanelProdutos"));
  PanelProdutos->setTextFormat(Qt::RichText);
  Grade1 = ::plugin::Grade(TabEmissao, "Grade1");

  auto* botoes = new QHBoxLayout;
  BtNfe = Botao(TabEmissao, "BtNfe", "Emitir NF-e");
  BtProdutos = Botao(TabEmissao, "BtProdutos", "Produtos Pedido (MultiCamadas)");
  botoes->addWidget(BtNfe);
  botoes->addWidget(BtProdutos);
  botoes->addStretch(1);

  auto* lay = new QVBoxLayout(TabEmissao);
  lay->addLayout(filtro);
  // The stretch factors 3 and 2 divide the height left for the grids: of 500 pixels the orders get
  // about 300 and the items about 200.
  lay->addWidget(Grade, 3);
  lay->addWidget(PanelProdutos);
  lay->addWidget(Grade1, 2);
  lay->addLayout(botoes);
}

void TFormPrincipal::CriarPaginaNFe() {
  TabNFeEmitidas = new QWidget;
  TabNFeEmitidas->setObjectName(QStringLiteral("TabNFeEmitidas"));
  PageControl->addTab(TabNFeEmitidas, QStringLiteral("NF-e Emitidas"));
  auto* grupo = new QGroupBox(QString::fromUtf8("Opções de Consulta"), TabNFeEmitidas);
  auto* lg = new QHBoxLayout(grupo);
  lg->addWidget(Rotulo(grupo, "De:"));
  DConsultaNFe1 = CampoData(grupo, "DConsultaNFe1");
  lg->addWidget(DConsultaNFe1);
  lg->addWidget(Rotulo(grupo, "Até:"));
  DConsultaNFe2 = CampoData(grupo, "DConsultaNFe2");
  lg->addWidget(DConsultaNFe2);
  lg->addStretch(1);
  auto* lay = new QVBoxLayout(TabNFeEmitidas);
  lay->addWidget(grupo);
  lay->addStretch(1);
}

// Adds the bare tab only; no control or layout is created on it here.
void TFormPrincipal::CriarPaginaMDFe() {
  TabMDFeEmitidos = new QWidget;
  TabMDFeEmitidos->setObjectName(QStringLiteral("TabMDFeEmitidos"));
  PageControl->addTab(TabMDFeEmitidos, QStringLiteral("MDF-e Emitidos"));
}

void TFormPrincipal::FormCreate() {
  // The lambda holds `this`, so the registration must not outlast the window; the window itself is
  // the key by which it is removed.
  InstalarTratadorExcecao(this, [this](const TExcecao& e) { TratarExcecao(e); });
  SetJanelaPrincipalStatus(this);
}

// Calls the free function, qualified because this member hides it, and adds the focused control
// and the window title as context.
void TFormPrincipal::TratarExcecao(const TExcecao& e) {
  // The host database is reconnected once its component is on the window.
  ::plugin::TratarExcecao(e, ControleComFoco(), Modulo(), {});
}

// Gives "" when nothing has the focus or when it lies outside this window, for instance in a
// dialog opened over it.
std::string TFormPrincipal::ControleComFoco() const {
  QWidget* f = QApplication::focusWidget();
  if (!f || !isAncestorOf(f)) return {};
  return f->objectName().toStdString();
}

std::string TFormPrincipal::Modulo() const { return windowTitle().toStdString(); }

// Needs the order and invoice pages already created. The date is read once, so all four fields
// agree even around midnight, and both ranges start as today to today.
void TFormPrincipal::DatasDeHoje() {
  const QDate hoje = Hoje();
  for (QDateEdit* d : {DPedidos1, DPedidos2, DConsultaNFe1, DConsultaNFe2}) d->setDate(hoje);
}

void TFormPrincipal::MostrarMaximizada() {
  if (QWidget* p = parentWidget()) {
    // The parent's rectangle starts at 0,0 in the coordinates a child uses, so it can be taken as
    // the geometry unchanged. It is set before show() so the window appears at full size.
    setGeometry(p->rect());
    show();
  } else {
    showMaximized();
  }
}

// The handler goes first, then ResetLibOpen is called with the plugin's number. Accepting the
// event, outside the guarded block, lets WA_DeleteOnClose delete the window.
void TFormPrincipal::closeEvent(QCloseEvent* e) {
  Proteger([&] {
    RemoverTratadorExcecao(this);
    ResetLibOpen(NumeroPlugin);
  });
  e->accept();
}

bool TFormPrincipal::eventFilter(QObject* o, QEvent* e) {
  // While hidden the window is left alone, as MostrarMaximizada sizes it when it is shown. Without
  // a parent the first comparison is false and the rest is not evaluated.
  if (o == parentWidget() && e->type() == QEvent::Resize && isVisible())
    setGeometry(parentWidget()->rect());
  // The event is passed to the base class rather than consumed, so the parent still handles its
  // own resize.
  return QWidget::eventFilter(o, e);
}

}  // namespace plugin
