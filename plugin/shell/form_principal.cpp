/*
 * Builds the main window, owns both databases and the three pages, and keeps them in step with the
 * chosen centre and issuer. ConectarBancos supplies the host database's path and login, so it
 * comes before the methods that query. A new centre refreshes the caches, the issuer list and then
 * the orders; a new issuer refreshes the orders and reconfigures the two document components. The
 * pages reach the window through Servicos, whose callbacks read the selection at the moment of the
 * call. Closing disconnects the host database, gives up the exception handler and deletes the
 * window.
 */
#include "plugin/shell/form_principal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "hostdb/quor_cd_db_combo_box.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "mdfe/vst_mdfe.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/configuration/emitente.h"
#include "plugin/configuration/form_config_nfe.h"
#include "plugin/customers/form_consulta_cnpj.h"
#include "plugin/issued_invoices/cancellation/cancelar_nfe.h"
#include "plugin/issued_invoices/comandos_arquivos_nfe.h"
#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "plugin/issued_invoices/consultar_nfe.h"
#include "plugin/issued_invoices/events/eventos_nfe.h"
#include "plugin/issued_invoices/manifest/emitir_mdfe.h"
#include "plugin/issued_invoices/nfe_complementar.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/issued_manifests/pagina_mdfe.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/services/consulta_propria.h"
#include "plugin/shell/controles.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_status.h"
#include "plugin/shell/host_calls.h"
#include "plugin/shell/prompter.h"
#include "plugin/shell/tratar_excecao.h"
#include "rtl/data_set.h"
#include "rtl/files.h"
#include "rtl/ini.h"

namespace plugin {

TFormPrincipal::TFormPrincipal(QWidget* pai) : QWidget(pai) {
  setObjectName(QStringLiteral("FormPrincipal"));
  AIBZendro = std::make_unique<hostdb::TQuorIBDatabase>();
  AIBZendro->UseRegProps = true;
  AIBZendro->AlwaysConnected = false;
  DBSuporte = std::make_unique<hostdb::TQuorIBDatabase>();
  CriarConsulta(*AIBZendro, IBTransEmitentes, Qry_Emitentes);
  CriarConsulta(*AIBZendro, IBTransGeral, Qry_Geral);
  NfeConsulta = std::make_unique<nfe::TVstNFe>();
  MDFeConsulta = std::make_unique<mdfe::TVstMDFe>();
  // Servicos is filled before the pages are built, because their constructors already receive it.
  // It lends raw pointers; ownership stays with the window's members.
  Servicos.Janela = this;
  Servicos.AIBZendro = AIBZendro.get();
  Servicos.DBSuporte = DBSuporte.get();
  Servicos.Qry_Emitentes = Qry_Emitentes.get();
  Servicos.NfeConsulta = NfeConsulta.get();
  Servicos.MDFeConsulta = MDFeConsulta.get();
  Servicos.OpenDialog1 = &OpenDialog1;
  Servicos.ChaveEmitente = [this] { return ChaveEmitente(); };
  Servicos.LerEmitente = [this] { return LerEmitente(); };
  Servicos.ConfigurarNFe = [this](nfe::TVstNFe& c) { ConfigurarNFe(c); };
  Servicos.ConfigurarMDFe = [this](mdfe::TVstMDFe& c) { ConfigurarMDFe(c); };
  Servicos.TextoEmitente = [this] { return CRazao->currentText().toStdString(); };
  Servicos.TextoCentro = [this] { return CCDs->currentText().toStdString(); };

  setWindowTitle(QString::fromUtf8("Formulário Padrão"));
  if (!pai) setWindowFlag(Qt::FramelessWindowHint);
  // Closing deletes the object, so it must be created with new, and a pointer kept elsewhere
  // dangles unless it is a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);

  auto* topo = new QHBoxLayout;
  topo->addWidget(Rotulo(this, "CD:"));
  CCDs = Controle<hostdb::TQuorCDDBComboBox>(this, "CCDs", 160);
  CCDs->DescFieldName = "NOME";
  CCDs->DBFieldName = "DB";
  CCDs->QuorIBDatabase = AIBZendro.get();
  CCDs->OnClick = [this] { CCDsClick(); };
  CCDs->OnException = [](std::exception_ptr e) { ReportarExcecao(e); };
  topo->addWidget(CCDs);
  topo->addSpacing(12);
  topo->addWidget(Rotulo(this, "Emitente:"));
  CRazao = Controle<QComboBox>(this, "CRazao", 480);
  // The activated signal comes only from a choice by the user. Refilling the list or calling
  // setCurrentIndex in code does not run CRazaoChange.
  connect(CRazao, &QComboBox::activated, this, [this](int) { Proteger([this] { CRazaoChange(); }); });
  QFont fixa(QStringLiteral("Monospace"));
  fixa.setStyleHint(QFont::TypeWriter);
  CRazao->setFont(fixa);
  topo->addWidget(CRazao, 1);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  CriarPaginaPedidos();
  CriarPaginaNFe();
  CriarPaginaMDFe();

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->addLayout(topo);
  lay->addWidget(PageControl, 1);

  // Lets eventFilter see the parent's resize events; a child widget is not resized along with its
  // parent by itself.
  if (pai) pai->installEventFilter(this);
  // Comes last, because the handler it installs uses members that must exist by then.
  FormCreate();
}

TFormPrincipal::~TFormPrincipal() {
  // Does nothing when closeEvent has already removed the handler, or when another window has
  // installed its own since. It covers a window destroyed without being closed.
  RemoverTratadorExcecao(this);
  if (QWidget* p = parentWidget()) p->removeEventFilter(this);
}

void TFormPrincipal::CriarPaginaPedidos() {
  TabEmissao = new QWidget;
  TabEmissao->setObjectName(QStringLiteral("TabEmissao"));
  PageControl->addTab(TabEmissao, QString::fromUtf8("Emissão"));
  // The tab belongs to Qt and is deleted in the base class destructor, after the unique_ptr
  // members. The page object therefore goes first, while its controls still exist.
  PaginaPedidos = std::make_unique<TPaginaPedidos>(TabEmissao, Servicos);
  TPaginaPedidos& p = *PaginaPedidos;
  connect(p.BtNfe, &QPushButton::clicked, this, Protegido([this] { EmitirNFePedido(*PaginaPedidos); }));
  connect(p.BtCadastro, &QPushButton::clicked, this, Protegido([this] {
            BtCadastroClick(*AIBZendro, *PaginaPedidos->Qry_Pedidos, this);
          }));
  connect(p.BtNota, &QPushButton::clicked, this, Protegido([this] { BtNotaClick(Servicos); }));
}

// Builds the issued-invoices page and ties its commands to free functions or to ComandosNFe.
// Capturing p or c by reference binds to the heap object, not to the local name, so the handlers
// stay valid after this method returns, for as long as PaginaNFe and ComandosNFe are not replaced.
void TFormPrincipal::CriarPaginaNFe() {
  TabNFeEmitidas = new QWidget;
  TabNFeEmitidas->setObjectName(QStringLiteral("TabNFeEmitidas"));
  PageControl->addTab(TabNFeEmitidas, QStringLiteral("NF-e Emitidas"));
  PaginaNFe = std::make_unique<TPaginaNFeEmitidas>(TabNFeEmitidas, Servicos);
  ComandosNFe = std::make_unique<TComandosNFeEmitidas>(*PaginaNFe);
  TPaginaNFeEmitidas& p = *PaginaNFe;
  // Uses the orders page's queries as well, reached through the members when the command runs and
  // not when it is bound.
  TPaginaNFeEmitidas::Ligar(p.EmitirNFeComplementar1, [this] {
    EmitirNFeComplementar(*PaginaNFe, *PaginaPedidos->Qry_Pedidos, *PaginaPedidos->Qry_Produtos_Pedido);
  });
  TPaginaNFeEmitidas::Ligar(p.Imprimir1, [&p] { Imprimir1Click(p); });
  TPaginaNFeEmitidas::Ligar(p.Consultar3, [&p] { Consultar3Click(p); });
  TPaginaNFeEmitidas::Ligar(p.Consultar2, [&p] { Consultar2Click(p); });
  TPaginaNFeEmitidas::Ligar(p.ConsultarpeloXML1, [&p] { ConsultarpeloXML1Click(p); });
  TPaginaNFeEmitidas::Ligar(p.ImprimirpeloXML1, [&p] { ImprimirpeloXML1Click(p); });
  TPaginaNFeEmitidas::Ligar(p.CancelarNFe1, [&p] { CancelarNFe1Click(p); });
  TPaginaNFeEmitidas::Ligar(p.CancelarpeloXML1, [&p] { CancelarpeloXML1Click(p); });
  TComandosNFeEmitidas& c = *ComandosNFe;
  TPaginaNFeEmitidas::Ligar(p.EnviarporEmail1, [&c] { c.EnviarporEmail1Click(); });
  TPaginaNFeEmitidas::Ligar(p.EnviarporEmail2, [&c] { c.EnviarporEmail2Click(); });
  TPaginaNFeEmitidas::Ligar(p.PorEmail1, [&c] { c.PorEmail1Click(); });
  TPaginaNFeEmitidas::Ligar(p.ParaAquivo1, [&c] { c.ParaAquivo1Click(); });
  TPaginaNFeEmitidas::Ligar(p.ParaPasta1, [&c] { c.ParaPasta1Click(); });
  TPaginaNFeEmitidas::Ligar(p.Saltos2, [&c] { c.Saltos2Click(); });
  TPaginaNFeEmitidas::Ligar(p.SubTotais2, [&c] { c.SubTotais2Click(); });
  TPaginaNFeEmitidas::Ligar(p.ResumodeFaturamentoPB1, [&c] { c.ResumodeFaturamentoPB1Click(); });
  TPaginaNFeEmitidas::Ligar(p.ResumodeFaturamentoRN1, [&c] { c.ResumodeFaturamentoRN1Click(); });
  TPaginaNFeEmitidas::Ligar(p.RelatrioAcessriodeGNRE1, [&c] { c.RelatrioAcessriodeGNRE1Click(); });
  TPaginaNFeEmitidas::Ligar(p.AtualizarCadastros1, [this, &p] { AtualizarCadastros1Click(*AIBZendro, *p.Qry_NFe, this); });
  LigarEventosNFe(p);
  LigarComandosArquivosNFe(p, c);
  TPaginaNFeEmitidas::Ligar(p.BtEmitirMDFe, [&p] { EmitirMDFe(p); });
}

void TFormPrincipal::CriarPaginaMDFe() {
  TabMDFeEmitidos = new QWidget;
  TabMDFeEmitidos->setObjectName(QStringLiteral("TabMDFeEmitidos"));
  PageControl->addTab(TabMDFeEmitidos, QStringLiteral("MDF-e Emitidos"));
  PaginaMDFe = std::make_unique<TPaginaMDFeEmitidos>(Servicos, TabMDFeEmitidos);
}

void TFormPrincipal::FormCreate() {
  InstalarTratadorExcecao(this, [this](const TExcecao& e) { TratarExcecao(e); });
  SetJanelaPrincipalStatus(this);
}

// The :: prefix is needed because this method hides the free function of the same name. The lambda
// gives that function a way to drop and reopen the host connection; the support database is not
// part of it.
void TFormPrincipal::TratarExcecao(const TExcecao& e) {
  ::plugin::TratarExcecao(e, ControleComFoco(), Modulo(), [this] {
    AIBZendro->SetConnected(false);
    AIBZendro->SetConnected(true);
  });
}

void TFormPrincipal::ConectarBancos(const std::string& banco, const std::string& usuario,
                                    const std::string& senha) {
  // Disconnected first, so that the new path and login take effect on the connection opened below.
  AIBZendro->SetConnected(false);
  AIBZendro->DatabaseName = banco;
  // Add appends, so lines left from an earlier call would otherwise stay beside the new ones.
  AIBZendro->Params.Clear();
  AIBZendro->Params.Add("user_name=" + usuario);
  AIBZendro->Params.Add("password=" + senha);
  AIBZendro->SetConnected(true);

  DBSuporte->SetConnected(false);
  DBSuporte->DatabaseName = hostdb::utils::LerBancoSuporte();
  // Copies the lines built above, so the host database's parameters must be complete before this
  // point.
  DBSuporte->Params.SetText(AIBZendro->Params.Text());
  DBSuporte->SetConnected(true);
}

// Refills the selector with one entry per issuer, ordered by RAZAO. EntradaEmitente must keep
// RAZAO after the first "|", because ChaveEmitente cuts it out again and LerEmitente searches by
// it.
void TFormPrincipal::CarregarEmitentes() {
  Reiniciar(*IBTransEmitentes);
  Qry_Emitentes->Close();
  Qry_Emitentes->SetSQL({"SELECT * FROM EMITENTE_NFE", "ORDER BY RAZAO"});
  Qry_Emitentes->Open();
  CRazao->clear();
  for (Qry_Emitentes->First(); !Qry_Emitentes->Eof(); Qry_Emitentes->Next())
    CRazao->addItem(QString::fromStdString(EntradaEmitente(Qry_Emitentes->FieldByName("CD").AsString(),
                                                           Qry_Emitentes->FieldByName("RAZAO").AsString())));
  // With no issuers the index is -1 and the current text is empty. Setting it here does not start
  // CRazaoChange, so the caller loads the orders itself, as CCDsClick does.
  CRazao->setCurrentIndex(CRazao->count() > 0 ? 0 : -1);
}

void TFormPrincipal::CarregarCentros() {
  // Kept in a member because the selector holds only a raw pointer to it.
  centros_ = hostdb::utils::AbrirTempData("seg07.data");
  CCDs->CDDataSet = centros_.get();
  CCDs->CarregarItens(hostdb::utils::LerLojaPadrao());
}

void TFormPrincipal::AtualizarCaches() {
  hostdb::utils::AtualizarCacheVeiculos(*AIBZendro);
  hostdb::utils::AtualizarCacheMotoristas(*AIBZendro);
  hostdb::utils::AtualizarCacheNaturezas(*AIBZendro);
}

// The order matters: the orders query takes its key from CRazao, so the issuer list must already
// be that of the new centre. Asked earlier, it would search with an issuer of the former one.
void TFormPrincipal::CCDsClick() {
  AtualizarCaches();
  CarregarEmitentes();
  PaginaPedidos->CarregarVendedores();
  PaginaPedidos->ConsultarPedidos(0, ChaveEmitente());
}

// Reads the key from the visible text: an entry "12 | Loja Sul" gives "Loja Sul".
std::string TFormPrincipal::ChaveEmitente() const {
  return hostdb::utils::TextoAposBarra(CRazao->currentText().toStdString());
}

// Runs a query on each call, so the values are those now in the table and not those from when the
// list was filled. It uses Qry_Geral and its own transaction, leaving Qry_Emitentes on its record.
TLinhaEmitente TFormPrincipal::LerEmitente() {
  Reiniciar(*IBTransGeral);
  Qry_Geral->Close();
  Qry_Geral->SetSQLText("SELECT * FROM EMITENTE_NFE WHERE RAZAO =:xRAZAO");
  // Bound as a parameter, so an apostrophe in the name cannot break the SQL text.
  Qry_Geral->ParamByName("xRAZAO").SetAsString(ChaveEmitente());
  Qry_Geral->Open();
  TLinhaEmitente linha;
  // No matching issuer gives an empty row. If several share the same RAZAO, just the first one is
  // copied, as the cursor is never moved.
  if (!Qry_Geral->IsEmpty())
    for (int i = 0; i < Qry_Geral->FieldCount(); ++i)
      linha[Qry_Geral->Fields(i).FieldName()] = Qry_Geral->Fields(i).AsString();
  return linha;
}

// Gathers what the free function needs from the current selection and passes the price-factor flag
// as it stands at the call. A component configured earlier keeps its settings until this runs
// again.
void TFormPrincipal::ConfigurarNFe(nfe::TVstNFe& componente) {
  const std::string emitente = ChaveEmitente();
  ::plugin::ConfigurarNFe(componente, LerEmitente(), emitente, Estado().fatorPreco);
}

void TFormPrincipal::ConfigurarMDFe(mdfe::TVstMDFe& componente) {
  const std::string emitente = ChaveEmitente();
  ::plugin::ConfigurarMDFe(componente, LerEmitente(), emitente);
}

// The typed order number belongs to the former issuer, so it is cleared before the new orders are
// fetched. Both query components are then configured again, or they would go on working with the
// former issuer's data.
void TFormPrincipal::CRazaoChange() {
  PaginaPedidos->EPedido->clear();
  PaginaPedidos->ConsultarPedidos(0, ChaveEmitente());
  ConfigurarNFe(*NfeConsulta);
  ConfigurarMDFe(*MDFeConsulta);
}

std::string TFormPrincipal::ControleComFoco() const {
  QWidget* f = QApplication::focusWidget();
  // isAncestorOf is false for the window itself and for controls in a separate dialog, so both
  // give an empty name.
  if (!f || !isAncestorOf(f)) return {};
  return f->objectName().toStdString();
}

std::string TFormPrincipal::Modulo() const { return windowTitle().toStdString(); }

void TFormPrincipal::DatasDeHoje() {
  // Read once, so the four fields agree even if midnight passes in between.
  const QDate hoje = Hoje();
  for (QDateEdit* d : {PaginaPedidos->DPedidos1, PaginaPedidos->DPedidos2, PaginaNFe->DConsultaNFe1,
                       PaginaNFe->DConsultaNFe2})
    d->setDate(hoje);
}

void TFormPrincipal::MostrarMaximizada() {
  if (QWidget* p = parentWidget()) {
    // A child's geometry is relative to its parent, and rect() starts at 0,0, so this covers the
    // whole parent area.
    setGeometry(p->rect());
    show();
  } else {
    showMaximized();
  }
}

// Each step has its own guard, so a failed disconnect does not keep the plug-in number from being
// released through ResetLibOpen. The disconnect goes first, while this window's exception handler
// is still installed to report it.
void TFormPrincipal::closeEvent(QCloseEvent* e) {
  Proteger([&] { AIBZendro->SetConnected(false); });
  Proteger([&] {
    RemoverTratadorExcecao(this);
    ResetLibOpen(NumeroPlugin);
  });
  // An accepted close leads to deletion through WA_DeleteOnClose.
  e->accept();
}

bool TFormPrincipal::eventFilter(QObject* o, QEvent* e) {
  // The parent already has its new size when its resize event arrives. A hidden window is left
  // alone; MostrarMaximizada sizes it when it is shown.
  if (o == parentWidget() && e->type() == QEvent::Resize && isVisible())
    setGeometry(parentWidget()->rect());
  // The base class returns false, so the parent still handles the event itself.
  return QWidget::eventFilter(o, e);
}

}  // namespace plugin
