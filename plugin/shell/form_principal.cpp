#include "plugin/shell/form_principal.h"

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

#include "hostdb/data_set_model.h"
#include "hostdb/quor_cd_db_combo_box.h"
#include "hostdb/utils.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/zendro_consts.h"
#include "mdfe/vst_mdfe.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/host_calls.h"
#include "plugin/orders/consulta_pedidos.h"
#include "plugin/configuration/emitente.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/received_invoices/comandos_arquivos_nfe.h"
#include "plugin/configuration/form_config_nfe.h"
#include "plugin/customers/form_consulta_cnpj.h"
#include "plugin/issued_invoices/events/eventos_nfe.h"
#include "plugin/shell/form_status.h"
#include "plugin/issued_invoices/cancellation/cancelar_nfe.h"
#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "plugin/issued_invoices/consultar_nfe.h"
#include "plugin/shell/grade.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/shell/tratar_excecao.h"
#include "plugin/manifests/pagina_mdfe.h"
#include "plugin/shell/prompter.h"
#include "rtl/data_set.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

QDate Hoje() {
  int a, m, d;
  rtl::DecodeDate(rtl::Date(), a, m, d);
  return QDate(a, m, d);
}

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

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto) {
  auto* b = new QPushButton(QString::fromUtf8(texto), pai);
  b->setObjectName(QString::fromLatin1(nome));
  return b;
}

QLabel* Rotulo(QWidget* pai, const char* texto) { return new QLabel(QString::fromUtf8(texto), pai); }

rtl::TDateTime DataDe(const QDateEdit* d) {
  const QDate q = d->date();
  return rtl::EncodeDate(q.year(), q.month(), q.day());
}

// A transaction and a query of their own on `banco`.
void CriarConsulta(hostdb::TQuorIBDatabase& banco, std::unique_ptr<hostdb::TQuorIBTransaction>& tr,
                   std::unique_ptr<hostdb::TQuorIBQuery>& q) {
  tr = std::make_unique<hostdb::TQuorIBTransaction>();
  tr->SetDefaultDatabase(&banco);
  q = std::make_unique<hostdb::TQuorIBQuery>();
  q->Database = &banco;
  q->Transaction = tr.get();
}

void Reiniciar(hostdb::TQuorIBTransaction& tr) {
  tr.SetActive(false);
  tr.SetActive(true);
}


}  // namespace

TFormPrincipal::TFormPrincipal(QWidget* pai) : QWidget(pai) {
  setObjectName(QStringLiteral("FormPrincipal"));
  AIBZendro = std::make_unique<hostdb::TQuorIBDatabase>();
  AIBZendro->UseRegProps = true;
  AIBZendro->AlwaysConnected = false;
  DBSuporte = std::make_unique<hostdb::TQuorIBDatabase>();
  CriarConsulta(*AIBZendro, IBTransEmitentes, Qry_Emitentes);
  CriarConsulta(*AIBZendro, IBTransGeral, Qry_Geral);
  CriarConsulta(*AIBZendro, IBTransPedidos, Qry_Pedidos);
  CriarConsulta(*AIBZendro, IBTransProdutos, Qry_Produtos_Pedido);
  Qry_Produtos_Pedido->SetSQL(LinhasProdutosPedido());
  NfeConsulta = std::make_unique<nfe::TVstNFe>();
  MDFeConsulta = std::make_unique<mdfe::TVstMDFe>();

  setWindowTitle(QString::fromUtf8("Formulário Padrão"));
  if (!pai) setWindowFlag(Qt::FramelessWindowHint);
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

  if (pai) pai->installEventFilter(this);
  FormCreate();
}

TFormPrincipal::~TFormPrincipal() {
  // The grids' models listen to the queries, which go before the widgets.
  Qry_Pedidos->RemoveListener(ouvintePedidos_);
  delete DS_Pedidos;
  delete DS_Produtos;
  RemoverTratadorExcecao(this);
  if (QWidget* p = parentWidget()) p->removeEventFilter(this);
}

void TFormPrincipal::CriarPaginaPedidos() {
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
  BtConsultar3 = Botao(TabEmissao, "BtConsultar3", "Consultar");
  filtro->addWidget(BtConsultar3);
  filtro->addStretch(1);

  Grade = CriarGrade(TabEmissao, "Grade");
  PanelProdutos = new QLabel(QStringLiteral("<B>PRODUTOS DO PEDIDO</B>"), TabEmissao);
  PanelProdutos->setObjectName(QStringLiteral("PanelProdutos"));
  PanelProdutos->setTextFormat(Qt::RichText);
  Grade1 = CriarGrade(TabEmissao, "Grade1");

  auto* botoes = new QHBoxLayout;
  BtNfe = Botao(TabEmissao, "BtNfe", "Emitir NF-e");
  BtProdutos = Botao(TabEmissao, "BtProdutos", "Produtos Pedido (MultiCamadas)");
  BtNFCe = Botao(TabEmissao, "BtNFCe", "Emitir NFC-e");
  BtStatusServico = Botao(TabEmissao, "BtStatusServico", "Status Serviço");
  BtCadastro = Botao(TabEmissao, "BtCadastro", "Consultar CPF/CNPJ");
  BtNota = Botao(TabEmissao, "BtNota", "Configurações");
  for (QPushButton* b : {BtNfe, BtProdutos, BtNFCe, BtStatusServico, BtCadastro, BtNota}) botoes->addWidget(b);
  botoes->addStretch(1);

  DS_Pedidos = new hostdb::TDataSetModel(Qry_Pedidos.get(), this);
  DS_Produtos = new hostdb::TDataSetModel(Qry_Produtos_Pedido.get(), this);
  DS_Pedidos->RowColors = [this](int linha, QColor& fundo, QColor& fonte) {
    CoresLinhaPedido(*Qry_Pedidos, linha, fundo, fonte);
  };
  DS_Produtos->RowColors = [](int linha, QColor& fundo, QColor&) { fundo = CorAlternada(linha + 1); };
  LigarGrade(Grade, DS_Pedidos);
  LigarGrade(Grade1, DS_Produtos);

  connect(EPedido, &QLineEdit::returnPressed, this, Protegido([this] { EPedidoKeyDown(); }));
  connect(BtConsultar3, &QPushButton::clicked, this, Protegido([this] { BtConsultar3Click(); }));
  connect(BtProdutos, &QPushButton::clicked, this, Protegido([this] { ConsultarProdutosPedido(); }));
  connect(BtNfe, &QPushButton::clicked, this, Protegido([this] { EmitirNFePedido(*this); }));
  connect(BtCadastro, &QPushButton::clicked, this, Protegido([this] { BtCadastroClick(*this); }));
  connect(BtNota, &QPushButton::clicked, this, Protegido([this] { BtNotaClick(*this); }));
  connect(Grade, &QTableView::doubleClicked, this, Protegido([this] { ConsultarProdutosPedido(); }));
  connect(BtNFCe, &QPushButton::clicked, this, Protegido([] { MostrarInformacao("Em construção"); }));
  connect(BtStatusServico, &QPushButton::clicked, this, Protegido([this] { BtStatusServicoClick(*this); }));
  // The order list's data change: opened, or moved to another row.
  ouvintePedidos_ = Qry_Pedidos->AddListener([this](rtl::TDataEvent e) {
    if (e == rtl::TDataEvent::LayoutChange || e == rtl::TDataEvent::DataSetChange ||
        e == rtl::TDataEvent::Scroll)
      Proteger([this] { DS_PedidosDataChange(); });
  });

  auto* lay = new QVBoxLayout(TabEmissao);
  lay->addLayout(filtro);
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
  // Two rows: the dates and the status ticks, then the lists; one row would squeeze every control.
  auto* linhas = new QVBoxLayout(grupo);
  auto* lg = new QHBoxLayout;
  linhas->addLayout(lg);
  lg->addWidget(Rotulo(grupo, "De:"));
  DConsultaNFe1 = CampoData(grupo, "DConsultaNFe1");
  lg->addWidget(DConsultaNFe1);
  lg->addWidget(Rotulo(grupo, "Até:"));
  DConsultaNFe2 = CampoData(grupo, "DConsultaNFe2");
  lg->addWidget(DConsultaNFe2);
  auto* lay = new QVBoxLayout(TabNFeEmitidas);
  lay->addWidget(grupo);
  PaginaNFe = std::make_unique<TPaginaNFeEmitidas>(TabNFeEmitidas, grupo, lg, lay, *AIBZendro, DConsultaNFe1,
                                                   DConsultaNFe2);
  lg->addStretch(1);
  PaginaNFe->Razao = [this] { return ChaveEmitente(); };
  PaginaNFe->UfEmitente = [this] { return Coluna(LerEmitente(), "UF"); };
  ComandosNFe = std::make_unique<TComandosNFeEmitidas>(*this);
  TPaginaNFeEmitidas& p = *PaginaNFe;
  TPaginaNFeEmitidas::Ligar(p.EmitirNFeComplementar1, [this] { EmitirNFeComplementar(*this); });
  TPaginaNFeEmitidas::Ligar(p.Imprimir1, [this] { Imprimir1Click(*this); });
  TPaginaNFeEmitidas::Ligar(p.Consultar3, [this] { Consultar3Click(*this); });
  TPaginaNFeEmitidas::Ligar(p.Consultar2, [this] { Consultar2Click(*this); });
  TPaginaNFeEmitidas::Ligar(p.ConsultarpeloXML1, [this] { ConsultarpeloXML1Click(*this); });
  TPaginaNFeEmitidas::Ligar(p.ImprimirpeloXML1, [this] { ImprimirpeloXML1Click(*this); });
  TPaginaNFeEmitidas::Ligar(p.CancelarNFe1, [this] { CancelarNFe1Click(*this); });
  TPaginaNFeEmitidas::Ligar(p.CancelarpeloXML1, [this] { CancelarpeloXML1Click(*this); });
  TPaginaNFeEmitidas::Ligar(p.EnviarporEmail1, [this] { ComandosNFe->EnviarporEmail1Click(); });
  TPaginaNFeEmitidas::Ligar(p.EnviarporEmail2, [this] { ComandosNFe->EnviarporEmail2Click(); });
  TPaginaNFeEmitidas::Ligar(p.PorEmail1, [this] { ComandosNFe->PorEmail1Click(); });
  TPaginaNFeEmitidas::Ligar(p.ParaAquivo1, [this] { ComandosNFe->ParaAquivo1Click(); });
  TPaginaNFeEmitidas::Ligar(p.ParaPasta1, [this] { ComandosNFe->ParaPasta1Click(); });
  TPaginaNFeEmitidas::Ligar(p.Saltos2, [this] { ComandosNFe->Saltos2Click(); });
  TPaginaNFeEmitidas::Ligar(p.SubTotais2, [this] { ComandosNFe->SubTotais2Click(); });
  TPaginaNFeEmitidas::Ligar(p.ResumodeFaturamentoPB1, [this] { ComandosNFe->ResumodeFaturamentoPB1Click(); });
  TPaginaNFeEmitidas::Ligar(p.ResumodeFaturamentoRN1, [this] { ComandosNFe->ResumodeFaturamentoRN1Click(); });
  TPaginaNFeEmitidas::Ligar(p.RelatrioAcessriodeGNRE1, [this] { ComandosNFe->RelatrioAcessriodeGNRE1Click(); });
  TPaginaNFeEmitidas::Ligar(p.AtualizarCadastros1, [this] { AtualizarCadastros1Click(*this); });
  LigarEventosNFe(*this);
  LigarComandosArquivosNFe(*this);
}

void TFormPrincipal::CriarPaginaMDFe() {
  TabMDFeEmitidos = new QWidget;
  TabMDFeEmitidos->setObjectName(QStringLiteral("TabMDFeEmitidos"));
  PageControl->addTab(TabMDFeEmitidos, QStringLiteral("MDF-e Emitidos"));
  PaginaMDFe = std::make_unique<TPaginaMDFeEmitidos>(*this, TabMDFeEmitidos);
}

void TFormPrincipal::FormCreate() {
  InstalarTratadorExcecao(this, [this](const TExcecao& e) { TratarExcecao(e); });
  SetJanelaPrincipalStatus(this);
}

void TFormPrincipal::TratarExcecao(const TExcecao& e) {
  ::plugin::TratarExcecao(e, ControleComFoco(), Modulo(), [this] {
    AIBZendro->SetConnected(false);
    AIBZendro->SetConnected(true);
  });
}

void TFormPrincipal::ConectarBancos(const std::string& banco, const std::string& usuario,
                                    const std::string& senha) {
  AIBZendro->SetConnected(false);
  AIBZendro->DatabaseName = banco;
  AIBZendro->Params.Clear();
  AIBZendro->Params.Add("user_name=" + usuario);
  AIBZendro->Params.Add("password=" + senha);
  AIBZendro->SetConnected(true);

  DBSuporte->SetConnected(false);
  DBSuporte->DatabaseName = hostdb::utils::LerBancoSuporte();
  DBSuporte->Params.SetText(AIBZendro->Params.Text());
  DBSuporte->SetConnected(true);
}

void TFormPrincipal::CarregarEmitentes() {
  Reiniciar(*IBTransEmitentes);
  Qry_Emitentes->Close();
  Qry_Emitentes->SetSQL({"SELECT * FROM EMITENTE_NFE", "ORDER BY RAZAO"});
  Qry_Emitentes->Open();
  CRazao->clear();
  for (Qry_Emitentes->First(); !Qry_Emitentes->Eof(); Qry_Emitentes->Next())
    CRazao->addItem(QString::fromStdString(EntradaEmitente(Qry_Emitentes->FieldByName("CD").AsString(),
                                                           Qry_Emitentes->FieldByName("RAZAO").AsString())));
  CRazao->setCurrentIndex(CRazao->count() > 0 ? 0 : -1);
}

void TFormPrincipal::CarregarVendedores() {
  CVendedor->clear();
  CVendedor->addItem(QStringLiteral("TODOS"));
  std::unique_ptr<rtl::TClientDataSet> vendedores = hostdb::utils::AbrirTempData("seg04.data");
  if (vendedores->Active())
    for (vendedores->First(); !vendedores->Eof(); vendedores->Next())
      CVendedor->addItem(QString::fromStdString(EntradaVendedor(vendedores->FieldByName("CODIGO").AsString(),
                                                                vendedores->FieldByName("NOME").AsString())));
  CVendedor->setCurrentIndex(0);
}

void TFormPrincipal::CarregarCentros() {
  centros_ = hostdb::utils::AbrirTempData("seg07.data");
  CCDs->CDDataSet = centros_.get();
  CCDs->CarregarItens(hostdb::utils::LerLojaPadrao());
}

void TFormPrincipal::AtualizarCaches() {
  hostdb::utils::AtualizarCacheVeiculos(*AIBZendro);
  hostdb::utils::AtualizarCacheMotoristas(*AIBZendro);
  hostdb::utils::AtualizarCacheNaturezas(*AIBZendro);
}

void TFormPrincipal::CCDsClick() {
  AtualizarCaches();
  CarregarEmitentes();
  CarregarVendedores();
  ConsultarPedidos(0, ChaveEmitente());
}

std::string TFormPrincipal::ChaveEmitente() const {
  return hostdb::utils::TextoAposBarra(CRazao->currentText().toStdString());
}

void TFormPrincipal::ConsultarPedidos(int numeroPedido, const std::string& razao) {
  const TConsultaPedidos c =
      MontarConsultaPedidos(numeroPedido, CVendedor->currentIndex(), CVendedor->currentText().toStdString(),
                            razao, CRazao->currentText().toStdString(), CCDs->currentText().toStdString());
  Reiniciar(*IBTransPedidos);
  Qry_Pedidos->Close();
  Qry_Pedidos->ClearSQL();
  Qry_Pedidos->SetSQL(c.linhas);
  if (c.modo == TModoPedidos::UmPedido) {
    Qry_Pedidos->ParamByName("xPEDIDO").SetAsInteger(c.pedido);
  } else {
    if (c.modo == TModoPedidos::VendedorPeriodo)
      Qry_Pedidos->ParamByName("xCOD_VENDEDOR").SetAsInteger(c.codVendedor);
    Qry_Pedidos->ParamByName("xDATA1").SetAsDate(DataDe(DPedidos1));
    Qry_Pedidos->ParamByName("xDATA2").SetAsDate(DataDe(DPedidos2));
  }
  Qry_Pedidos->Open();
  if (c.modo == TModoPedidos::UmPedido && Qry_Pedidos->IsEmpty()) MostrarInformacao("Pedido não encontrado");
}

void TFormPrincipal::ConsultarProdutosPedido() {
  if (!Qry_Pedidos->Active() || Qry_Pedidos->IsEmpty()) return;
  Reiniciar(*IBTransProdutos);
  Qry_Produtos_Pedido->Close();
  const int pedido = Qry_Pedidos->FieldByName("PEDIDO").AsInteger();
  Qry_Produtos_Pedido->ParamByName("xPEDIDO").SetAsInteger(pedido);
  Qry_Produtos_Pedido->Open();
  PanelProdutos->setText(QStringLiteral("<B>PRODUTOS DO PEDIDO: %1</B>").arg(pedido));
}

void TFormPrincipal::DS_PedidosDataChange() {
  if (hostdb::ModoWebServer(AIBZendro.get()))
    Qry_Produtos_Pedido->Close();
  else
    ConsultarProdutosPedido();
}

TLinhaEmitente TFormPrincipal::LerEmitente() {
  Reiniciar(*IBTransGeral);
  Qry_Geral->Close();
  Qry_Geral->SetSQLText("SELECT * FROM EMITENTE_NFE WHERE RAZAO =:xRAZAO");
  Qry_Geral->ParamByName("xRAZAO").SetAsString(ChaveEmitente());
  Qry_Geral->Open();
  TLinhaEmitente linha;
  if (!Qry_Geral->IsEmpty())
    for (int i = 0; i < Qry_Geral->FieldCount(); ++i)
      linha[Qry_Geral->Fields(i).FieldName()] = Qry_Geral->Fields(i).AsString();
  return linha;
}

void TFormPrincipal::ConfigurarNFe(nfe::TVstNFe& componente) {
  const std::string emitente = ChaveEmitente();
  ::plugin::ConfigurarNFe(componente, LerEmitente(), emitente, Estado().fatorPreco);
}

void TFormPrincipal::ConfigurarMDFe(mdfe::TVstMDFe& componente) {
  const std::string emitente = ChaveEmitente();
  ::plugin::ConfigurarMDFe(componente, LerEmitente(), emitente);
}

void TFormPrincipal::CRazaoChange() {
  EPedido->clear();
  ConsultarPedidos(0, ChaveEmitente());
  ConfigurarNFe(*NfeConsulta);
  ConfigurarMDFe(*MDFeConsulta);
}

void TFormPrincipal::EPedidoKeyDown() {
  try {
    ConsultarPedidos(rtl::StrToInt(EPedido->text().toStdString()), ChaveEmitente());
  } catch (...) {
    MostrarInformacao("Número de pedido inválido.");
  }
}

void TFormPrincipal::BtConsultar3Click() {
  const std::string texto = EPedido->text().toStdString();
  ConsultarPedidos(rtl::KeepDigits(texto).empty() ? 0 : rtl::StrToInt(texto), ChaveEmitente());
}

std::string TFormPrincipal::ControleComFoco() const {
  QWidget* f = QApplication::focusWidget();
  if (!f || !isAncestorOf(f)) return {};
  return f->objectName().toStdString();
}

std::string TFormPrincipal::Modulo() const { return windowTitle().toStdString(); }

void TFormPrincipal::DatasDeHoje() {
  const QDate hoje = Hoje();
  for (QDateEdit* d : {DPedidos1, DPedidos2, DConsultaNFe1, DConsultaNFe2}) d->setDate(hoje);
}

void TFormPrincipal::MostrarMaximizada() {
  if (QWidget* p = parentWidget()) {
    setGeometry(p->rect());
    show();
  } else {
    showMaximized();
  }
}

void TFormPrincipal::closeEvent(QCloseEvent* e) {
  Proteger([&] { AIBZendro->SetConnected(false); });
  Proteger([&] {
    RemoverTratadorExcecao(this);
    ResetLibOpen(NumeroPlugin);
  });
  e->accept();
}

bool TFormPrincipal::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize && isVisible())
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(o, e);
}

}  // namespace plugin
