/*
 * Builds the issued-invoice page inside a widget supplied by the caller, runs its query and shows
 * the rows and totals. The constructor first creates the page's transaction and query, then the
 * filters, menus, grid and totals panel, and connects the commands last. A search goes from the
 * controls through MontarConsultaNFe to Qry_NFe, whose rows reach the grid through DS_NFe and the
 * labels through TotalizarNFe. Menu entries start disabled and Ligar turns them on, except those
 * that depend on the current row, which a listener on the query updates.
 */
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include "hostdb/data_set_model.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "plugin/issued_invoices/nfe_emitidas.h"
#include "plugin/services/consulta_propria.h"
#include "plugin/shell/controles.h"
#include "plugin/shell/grade.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/prompter.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace plugin {

namespace {

// The caption is decoded as UTF-8 because captions such as "Seleção" carry accents; the object
// name is plain ASCII. The parent widget owns the box.
QCheckBox* Caixa(QWidget* pai, const char* nome, const char* texto, bool marcada) {
  auto* c = new QCheckBox(QString::fromUtf8(texto), pai);
  c->setObjectName(QString::fromLatin1(nome));
  c->setChecked(marcada);
  return c;
}


// Paired by index with the array valores in ConsultarNFe: index 3, "Valor Total NFE:", shows
// t.totalNfe. Reordering one without the other still compiles but puts amounts under the wrong
// captions.
const char* const kRotulosTotais[14] = {
    "Valor Total ICMS:",    "Valor Total ICMS ST:",  "Valor Total Frete:",     "Valor Total NFE:",
    "Valor Total Desconto:", "Valor Total IMP. IMP.:", "Valor Total IPI:",     "Valor Total COFINS:",
    "Valor Total PIS ST:",  "Valor Total COFINS ST:", "Valor Total Seguro:",  "Valor Total PIS:",
    "Valor Total ISSQN:",   "Total Monofásico:"};

// MenuButtonPopup splits the button: the main part emits clicked, and only the arrow opens the
// menu. The new menu comes back through the reference, so the button must be created before
// entries are added to that menu. The button owns the menu.
QToolButton* BotaoComMenu(QWidget* pai, const char* nome, const char* texto, QMenu*& menu) {
  auto* b = new QToolButton(pai);
  b->setObjectName(QString::fromLatin1(nome));
  b->setText(QString::fromUtf8(texto));
  b->setPopupMode(QToolButton::MenuButtonPopup);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  menu = new QMenu(b);
  b->setMenu(menu);
  return b;
}

// An entry without its command: disabled until one is connected.
QAction* Entrada(QMenu* menu, const char* nome, const char* texto) {
  QAction* a = menu->addAction(QString::fromUtf8(texto));
  a->setObjectName(QString::fromLatin1(nome));
  a->setEnabled(false);
  return a;
}

// Unlike Entrada, this leaves the submenu enabled, so it opens even while the entries in it are
// still disabled.
QMenu* SubMenu(QMenu* menu, const char* nome, const char* texto) {
  QMenu* m = menu->addMenu(QString::fromUtf8(texto));
  m->setObjectName(QString::fromLatin1(nome));
  return m;
}

// An entry whose state the list's current row sets (the complementary invoice).
const char* const kPorLinha = "vstPorLinha";
// Set by Ligar once an entry has a command. DS_NFeDataChange checks it, so a suitable row does not
// enable an entry that would do nothing.
const char* const kLigado = "vstLigado";

const hostdb::TDataSetModel::TColumn kColunasGrade2[] = {
    {"NUMERO", "Número", "###.###.###"},
    {"SERIE", "Série", ""},
    {"DATA_EMISSAO", "Data Emissão", ""},
    {"NOME_RAZAO", "Nome/Razão Social", ""},
    {"COD_CIDADE", "Cód. Cidade", ""},
    {"CIDADE", "Cidade", ""},
    {"UF", "UF", ""},
    {"TIPO_ESTABELECIMENTO", "Tipo Est.", ""},
    {"PRODUTOS", "Produtos", kMascaraValorNFe},
    {"ICMS_ST", "ICMS ST", kMascaraValorNFe},
    {"FRETE", "Frete", kMascaraValorNFe},
    {"SEGURO", "Seguro", kMascaraValorNFe},
    {"IPI", "IPI", kMascaraValorNFe},
    {"OUTRAS_DESP", "Outras Desp.", kMascaraValorNFe},
    {"DESCONTO", "Desconto", kMascaraValorNFe},
    {"TOTAL_NFE", "Total NFe", kMascaraValorNFe},
    {"BC_ICMS", "BC ICMS", kMascaraValorNFe},
    {"ICMS", "ICMS", kMascaraValorNFe},
    {"PIS", "PIS", kMascaraValorNFe},
    {"COFINS", "COFINS", kMascaraValorNFe},
    {"TIPO", "Tipo", ""},
    {"PESO_TOTAL", "Peso Total", ""},
    {"E_S", "E/S", ""},
    {"STATUS", "Status", ""},
    {"CHAVE", "Chave", ""},
    {"CPF_CNPJ_MOTORISTA", "CPF / Transp", ""},
    {"VEICULO", "Veículo", ""},
    {"MENSAGEM", "Mensagem", ""},
    {"PROTOCOLO", "Protocolo", ""},
    {"RECIBO", "Recibo", ""},
};

// Grade2KeyDown: F5 and F6 in the grid.
class TTeclasGrade2 : public QObject {
public:
  // The two handlers run inside Qt's event delivery, which does not support exceptions passing
  // through it, so the caller must wrap them first. The page passes the same wrapped handlers that
  // it connects to the selection buttons.
  TTeclasGrade2(QObject* pai, std::function<void()> f5, std::function<void()> f6)
      : QObject(pai), f5_(std::move(f5)), f6_(std::move(f6)) {}

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int tecla = static_cast<QKeyEvent*>(e)->key();
      if (tecla == Qt::Key_F5 || tecla == Qt::Key_F6) {
        (tecla == Qt::Key_F5 ? f5_ : f6_)();
        // Returning true consumes the key, so the grid does not handle it as well.
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

private:
  std::function<void()> f5_, f6_;
};

}  // namespace

// The handlers connected here capture this, so the object must stay at one address and outlive
// their use. The query comes before the grid model, the colour callback and the listener because
// all three use it.
TPaginaNFeEmitidas::TPaginaNFeEmitidas(QWidget* pagina, const TServicosJanela& janela)
    : Janela(janela), TabNFeEmitidas(pagina) {
  hostdb::TQuorIBDatabase& banco = *janela.AIBZendro;
  // The page has a transaction of its own on the shared connection, so restarting it before a
  // search does not disturb queries that run in other transactions.
  IBTransNFe = std::make_unique<hostdb::TQuorIBTransaction>();
  IBTransNFe->SetDefaultDatabase(&banco);
  Qry_NFe = std::make_unique<hostdb::TQuorIBQuery>();
  Qry_NFe->Database = &banco;
  Qry_NFe->Transaction = IBTransNFe.get();
  Razao = janela.ChaveEmitente;
  // Razao and UfEmitente are kept as functions and called at each search, so the issuer is not
  // frozen when the page is built. This one holds a reference to the caller's services object,
  // which must outlive the page.
  UfEmitente = [&janela] { return Coluna(janela.LerEmitente(), "UF"); };

  auto* grupo = new QGroupBox(QString::fromUtf8("Opções de Consulta"), pagina);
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
  // Constructing the layout with pagina installs it there, so the widget must arrive without a
  // layout. Sections appear in the order they are added to lp: filters, buttons, grid, totals.
  auto* lp = new QVBoxLayout(pagina);
  lp->addWidget(grupo);

  CAutorizadas = Caixa(grupo, "CAutorizadas", "Autorizadas", true);
  CRejeitadas = Caixa(grupo, "CRejeitadas", "Rejeitadas", true);
  CCanceladas = Caixa(grupo, "CCanceladas", "Canceladas", true);
  COutro = Caixa(grupo, "COutro", "Outro", true);
  CEntradas = Caixa(grupo, "CEntradas", "Entradas", true);
  CSaidas = Caixa(grupo, "CSaidas", "Saídas", true);
  // The position in this list and the next is the filter code that MontarConsultaNFe tests:
  // JURIDICA is index 2, so pessoa is 2. Reordering the items changes what gets filtered.
  CPessoa = CriarLista(grupo, "CPessoa", {"TODAS", "FISICA", "JURIDICA"});
  CDestino = CriarLista(grupo, "CDestino", {"TODAS", "INTERNAS", "INTERESTADUAIS"});
  CTipo = CriarLista(grupo, "CTipo", {"TODAS", "NORMAL", "COMPLEMENTAR", "AJUSTE", "DEVOLUCAO"});
  CEstabelecimento = CriarLista(grupo, "CEstabelecimento", {"TODOS", "ATACADISTA", "VAREJISTA"});
  CSelecao = Caixa(grupo, "CSelecao", "Seleção", false);
  // Ticked at the start, so invoices without a matching active customer appear only after it is
  // unticked.
  CCliente = Caixa(grupo, "CCliente", "Associar cliente", true);
  for (QWidget* w : {static_cast<QWidget*>(CAutorizadas), static_cast<QWidget*>(CRejeitadas),
                     static_cast<QWidget*>(CCanceladas), static_cast<QWidget*>(COutro),
                     static_cast<QWidget*>(CEntradas), static_cast<QWidget*>(CSaidas)})
    lg->addWidget(w);
  lg->addStretch(1);
  // The lists go on a row of their own below the ticks.
  auto* ll = new QHBoxLayout;
  linhas->addLayout(ll);
  const std::pair<const char*, QComboBox*> listas[] = {
      {"F/J:", CPessoa}, {"Dest:", CDestino}, {"Tipo:", CTipo}, {"Est:", CEstabelecimento}};
  for (const auto& [rotulo, c] : listas) {
    ll->addWidget(new QLabel(QString::fromUtf8(rotulo), grupo));
    ll->addWidget(c);
  }
  ll->addWidget(CSelecao);
  ll->addWidget(CCliente);
  ll->addStretch(1);

  auto* botoes = new QHBoxLayout;
  BtArquivosXML = BotaoComMenu(pagina, "BtArquivosXML", "Consultar", MenuArquivos);
  BtEventos = BotaoComMenu(pagina, "BtEventos", "Eventos", MenuEventos);
  BtOperacaoNFe = BotaoComMenu(pagina, "BtOperacaoNFe", "NF-e", MenuNFe);
  BtEmitirMDFe = new QPushButton(QStringLiteral("Emitir MDF-e"), pagina);
  BtEmitirMDFe->setObjectName(QStringLiteral("BtEmitirMDFe"));
  // Starts disabled like the menu entries; the button overload of Ligar enables a button when it
  // gets a command.
  BtEmitirMDFe->setEnabled(false);
  for (QWidget* b : {static_cast<QWidget*>(BtArquivosXML), static_cast<QWidget*>(BtEventos),
                     static_cast<QWidget*>(BtOperacaoNFe), static_cast<QWidget*>(BtEmitirMDFe)})
    botoes->addWidget(b);
  botoes->addStretch(1);
  lp->addLayout(botoes);

  LocalizarNota1 = Entrada(MenuNFe, "LocalizarNota1", "Localizar NF-e");
  EmitirNFeComplementar1 = Entrada(MenuNFe, "EmitirNFeComplementar1", "Emitir NF-e Complementar (CE)");
  // The mark must be set before Ligar is called for this entry, because Ligar reads it to decide
  // whether to enable the entry at once.
  EmitirNFeComplementar1->setProperty(kPorLinha, true);
  Imprimir1 = Entrada(MenuNFe, "Imprimir1", "Imprimir");
  Consultar3 = Entrada(MenuNFe, "Consultar3", "Consultar");
  Consultar2 = Entrada(MenuNFe, "Consultar2", "Consultar pela Chave");
  ConsultarpeloXML1 = Entrada(MenuNFe, "ConsultarpeloXML1", "Consultar pelo XML");
  ImprimirpeloXML1 = Entrada(MenuNFe, "ImprimirpeloXML1", "Imprimir pelo XML");
  CancelarNFe1 = Entrada(MenuNFe, "CancelarNFe1", "Cancelar");
  CancelarpeloXML1 = Entrada(MenuNFe, "CancelarpeloXML1", "Cancelar pelo XML");
  InutilizarFaixa1 = Entrada(MenuNFe, "InutilizarFaixa1", "Inutilizar Faixa");
  EnviarporEmail1 = Entrada(MenuNFe, "EnviarporEmail1", "Enviar por E-mail");
  RelatrioAcessriodeGNRE1 = Entrada(MenuNFe, "RelatrioAcessriodeGNRE1", "Relatório Acessório de GNRE");

  CartadeCorreo1 = Entrada(MenuEventos, "CartadeCorreo1", "Carta de Correção");
  Imprimir2 = Entrada(MenuEventos, "Imprimir2", "Imprimir");
  ManifestaodoDestinatrio1 = Entrada(MenuEventos, "ManifestaodoDestinatrio1", "Manifestação do Destinatário");
  EnviarporEmail2 = Entrada(MenuEventos, "EnviarporEmail2", "Enviar por E-mail");

  Consultar1 = Entrada(MenuArquivos, "Consultar1", "Consultar");
  Importar1 = SubMenu(MenuArquivos, "Importar1", "Importar");
  odos1 = Entrada(Importar1, "odos1", "Todos");
  ArquivoXML1 = Entrada(Importar1, "ArquivoXML1", "Arquivo XML");
  Pasta1 = Entrada(Importar1, "Pasta1", "Pasta");
  Imprimir3 = Entrada(MenuArquivos, "Imprimir3", "Imprimir");  // an entry with no command
  Exportar1 = SubMenu(MenuArquivos, "Exportar1", "Exportar");
  PorEmail1 = Entrada(Exportar1, "PorEmail1", "Por E-mail");
  ParaAquivo1 = Entrada(Exportar1, "ParaAquivo1", "Para Aquivo");
  ParaPasta1 = Entrada(Exportar1, "ParaPasta1", "Para Pasta");
  Saltos2 = Entrada(MenuArquivos, "Saltos2", "Saltos");
  SubTotais2 = Entrada(MenuArquivos, "SubTotais2", "Sub-Totais");
  ResumodeFaturamentoRN1 = Entrada(MenuArquivos, "ResumodeFaturamentoRN1", "Resumo de Faturamento - RN");
  ResumodeFaturamentoPB1 = Entrada(MenuArquivos, "ResumodeFaturamentoPB1", "Resumo de Faturamento - PB");
  VerificarArquivos1 = Entrada(MenuArquivos, "VerificarArquivos1", "Verificar Arquivos");
  Download2 = Entrada(MenuArquivos, "Download2", "Download");
  Destinadas1 = Entrada(MenuArquivos, "Destinadas1", "Destinadas");
  AtualizarCadastros1 = Entrada(MenuArquivos, "AtualizarCadastros1", "Atualizar Cadastros");

  Grade2 = CriarGrade(pagina, "Grade2");
  Grade2->horizontalHeader()->setStyleSheet(
      "QHeaderView::section { background-color: rgb(255, 128, 128); color: white; font-weight: bold; }");
  // The model keeps a pointer to the query. It also has pagina as its parent, yet the destructor
  // deletes it explicitly because the query goes first.
  DS_NFe = new hostdb::TDataSetModel(Qry_NFe.get(), pagina);
  DS_NFe->SetColumns({std::begin(kColunasGrade2), std::end(kColunasGrade2)});
  // linha is a visible row, not the current one, so the colours are read from that row's cells
  // without moving the cursor.
  DS_NFe->RowColors = [this](int linha, QColor& fundo, QColor& fonte) {
    CoresLinhaNFe(*Qry_NFe, linha, fundo, fonte);
  };
  LigarGrade(Grade2, DS_NFe);
  // The stretch factor gives the grid the spare height; the other sections keep their own.
  lp->addWidget(Grade2, 1);

  auto* painel = new QGridLayout;
  // Five caption and value pairs fit on a row. Index 7 goes to row 1, columns 4 and 5; the last,
  // index 13, goes to row 2, columns 6 and 7. That leaves columns 8 and 9 of row 2 for the invoice
  // count below.
  for (int i = 0; i < 14; ++i) {
    Totais[i] = new QLabel(QStringLiteral("0,00"), pagina);
    painel->addWidget(new QLabel(QString::fromUtf8(kRotulosTotais[i]), pagina), i / 5, (i % 5) * 2);
    painel->addWidget(Totais[i], i / 5, (i % 5) * 2 + 1);
  }
  LQuantidade = new QLabel(QStringLiteral("0"), pagina);
  LQuantidade->setObjectName(QStringLiteral("LQuantidade"));
  painel->addWidget(new QLabel(QStringLiteral("Quantidade:"), pagina), 2, 8);
  painel->addWidget(LQuantidade, 2, 9);
  auto* cfop = new QGroupBox(QStringLiteral("Resumo CFOP"), pagina);
  auto* lc = new QGridLayout(cfop);
  lc->addWidget(new QLabel(QStringLiteral("Dentro UF"), cfop), 0, 0);
  lc->addWidget(new QLabel(QStringLiteral("Fora UF"), cfop), 0, 2);
  LDentroCpf = new QLabel(QStringLiteral("0,00"), cfop);
  LDentroCnpj = new QLabel(QStringLiteral("0,00"), cfop);
  LForaCpf = new QLabel(QStringLiteral("0,00"), cfop);
  LForaCnpj = new QLabel(QStringLiteral("0,00"), cfop);
  const std::pair<QLabel*, std::pair<int, int>> figuras[] = {
      {LDentroCpf, {1, 0}}, {LDentroCnpj, {2, 0}}, {LForaCpf, {1, 2}}, {LForaCnpj, {2, 2}}};
  // Each position is that of the caption, with the figure one column to its right: LForaCnpj at
  // {2, 2} has its caption in column 2 and its amount in column 3. Row 1 holds CPF and row 2 CNPJ.
  // The minimum width is measured on a long sample amount so that the columns do not shift as the
  // figures grow.
  for (const auto& [l, pos] : figuras) {
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("9.999.999.999,99")));
    lc->addWidget(new QLabel(pos.first == 1 ? QStringLiteral("CPF:") : QStringLiteral("CNPJ:"), cfop), pos.first,
                  pos.second);
    lc->addWidget(l, pos.first, pos.second + 1);
  }
  // Spans rows 0 to 2, beside the totals and the count, so the selection buttons on row 3 stay
  // below it.
  painel->addWidget(cfop, 0, 10, 3, 1);
  LSelecaoIndividual = new QPushButton(QStringLiteral("Individual - F5"), pagina);
  LSelecaoIndividual->setObjectName(QStringLiteral("LSelecaoIndividual"));
  LSelecaoTodos = new QPushButton(QStringLiteral("Todos - F6"), pagina);
  LSelecaoTodos->setObjectName(QStringLiteral("LSelecaoTodos"));
  for (QPushButton* b : {LSelecaoIndividual, LSelecaoTodos}) b->setFlat(true);
  painel->addWidget(LSelecaoIndividual, 3, 0);
  painel->addWidget(LSelecaoTodos, 3, 1);
  lp->addLayout(painel);

  // The main part of the button runs the same command as the first entry of its menu. The entry
  // still needs Ligar, which also enables it.
  QObject::connect(BtArquivosXML, &QToolButton::clicked, pagina, Protegido([this] { Consultar1Click(); }));
  Ligar(Consultar1, [this] { Consultar1Click(); });
  // Wrapped once and shared, so the flat buttons and the grid's keys behave alike.
  auto individual = Protegido([this] { SelecaoIndividualNFe(*Qry_NFe); });
  auto todos = Protegido([this] { SelecaoTodosNFe(*Qry_NFe); });
  QObject::connect(LSelecaoIndividual, &QPushButton::clicked, pagina, individual);
  QObject::connect(LSelecaoTodos, &QPushButton::clicked, pagina, todos);
  // The filter sits on the grid alone, so F5 and F6 act only while the grid has the focus, not
  // while the user is in a date or list control. The grid owns the filter object.
  Grade2->installEventFilter(new TTeclasGrade2(Grade2, individual, todos));
  QObject::connect(BtOperacaoNFe, &QToolButton::clicked, pagina, Protegido([this] { LocalizarNota1Click(); }));
  Ligar(LocalizarNota1, [this] { LocalizarNota1Click(); });
  // A move of the current row arrives as Scroll; the other two events cover changed contents or
  // columns. The returned handle is kept because the destructor needs it to remove the listener.
  ouvinte_ = Qry_NFe->AddListener([this](rtl::TDataEvent e) {
    if (e == rtl::TDataEvent::LayoutChange || e == rtl::TDataEvent::DataSetChange || e == rtl::TDataEvent::Scroll)
      Proteger([this] { DS_NFeDataChange(); });
  });
}

// The grid's model listens to the list, which goes before the page's widgets.
TPaginaNFeEmitidas::~TPaginaNFeEmitidas() {
  // The listener captures this, so it is removed before any member is destroyed.
  Qry_NFe->RemoveListener(ouvinte_);
  // Deleting the model also detaches it from pagina, so the widget will not delete it a second
  // time.
  delete DS_NFe;
}

// Call this once per entry: a second call would add a second connection and run both commands on
// one click. An entry marked kPorLinha is only recorded as connected here and stays disabled until
// DS_NFeDataChange finds a suitable row.
void TPaginaNFeEmitidas::Ligar(QAction* entrada, std::function<void()> comando) {
  QObject::connect(entrada, &QAction::triggered, entrada, Protegido(std::move(comando)));
  entrada->setProperty(kLigado, true);
  if (!entrada->property(kPorLinha).toBool()) entrada->setEnabled(true);
}

void TPaginaNFeEmitidas::Ligar(QAbstractButton* botao, std::function<void()> comando) {
  QObject::connect(botao, &QAbstractButton::clicked, botao, Protegido(std::move(comando)));
  botao->setEnabled(true);
}

void TPaginaNFeEmitidas::DS_NFeDataChange() {
  // When the list is closed or empty the entry keeps its last state. The ControlsDisabled test
  // skips the work for each row while TotalizarNFe walks the list.
  if (!Qry_NFe->Active() || Qry_NFe->IsEmpty() || Qry_NFe->ControlsDisabled()) return;
  const int cfop = Qry_NFe->FieldByName("CFOP").AsInteger();
  // Needs both a connected command and an interstate CFOP: with the command connected, 6102
  // enables the entry and 5102 disables it.
  EmitirNFeComplementar1->setEnabled(EmitirNFeComplementar1->property(kLigado).toBool() && cfop >= 6000 &&
                                     cfop <= 6999);
}

// The issuer, person, destination, customer option and sort order come from the caller, while the
// status, direction, type, establishment and selection filters are read from the controls here. A
// new caller can therefore fix the former but not the latter.
void TPaginaNFeEmitidas::ConsultarNFe(bool porStatus, const std::string& razao, int pessoa, int destino,
                                      bool cliente) {
  LQuantidade->setText(QStringLiteral("0"));
  TFiltroNFe f;
  f.autorizadas = CAutorizadas->isChecked();
  f.rejeitadas = CRejeitadas->isChecked();
  f.canceladas = CCanceladas->isChecked();
  f.outro = COutro->isChecked();
  f.entradas = CEntradas->isChecked();
  f.saidas = CSaidas->isChecked();
  f.pessoa = pessoa;
  f.destino = destino;
  f.tipo = CTipo->currentText().toStdString();
  f.estabelecimento = CEstabelecimento->currentText().toStdString();
  f.selecao = CSelecao->isChecked();
  f.cliente = cliente;
  f.porStatus = porStatus;
  const TConsultaNFe c = MontarConsultaNFe(f);
  // Tested before the transaction or the query is touched, so after the warning the previous list
  // is still open.
  if (c.linhas.empty()) {
    MostrarAviso("Selecione pelo menos um status de NFe para consultar.");
    return;
  }
  Reiniciar(*IBTransNFe);
  Qry_NFe->Close();
  // The parameters come from the statement text, so the order is fixed: close, set the text, bind,
  // then open.
  Qry_NFe->SetSQL(c.linhas);
  // Both dates are included. If the first is later than the second, BETWEEN matches nothing and
  // the list is empty.
  Qry_NFe->ParamByName("xDATA1").SetAsDate(DataDe(DConsultaNFe1));
  Qry_NFe->ParamByName("xDATA2").SetAsDate(DataDe(DConsultaNFe2));
  Qry_NFe->ParamByName("xEMITENTE").SetAsString(razao);
  // These two parameters exist only when the matching flag is set, so they are looked up only
  // then. The bound value is the same text that decided the flag.
  if (c.comTipo) Qry_NFe->ParamByName("xTIPO").SetAsString(f.tipo);
  if (c.comEstabelecimento) Qry_NFe->ParamByName("xTIPO_ESTABELECIMENTO").SetAsString(f.estabelecimento);
  Qry_NFe->Open();
  // Must follow Open, since it walks the rows; it leaves the list on its first row. UfEmitente is
  // tested first because calling an unset function would throw.
  const TTotaisNFe t = TotalizarNFe(*Qry_NFe, UfEmitente ? UfEmitente() : std::string());
  const double valores[14] = {t.icms,  t.icmsSt, t.frete,  t.totalNfe, t.desconto, t.imp,   t.ipi,
                              t.cofins, t.pisSt, t.cofinsSt, t.seguro, t.pis,      t.issqn, t.monofasico};
  for (int i = 0; i < 14; ++i) Totais[i]->setText(QString::fromStdString(FormatarValorNFe(valores[i])));
  LDentroCpf->setText(QString::fromStdString(FormatarValorNFe(t.dentroCpf)));
  LDentroCnpj->setText(QString::fromStdString(FormatarValorNFe(t.dentroCnpj)));
  LForaCpf->setText(QString::fromStdString(FormatarValorNFe(t.foraCpf)));
  LForaCnpj->setText(QString::fromStdString(FormatarValorNFe(t.foraCnpj)));
  LQuantidade->setText(QString::number(t.quantidade));
}

void TPaginaNFeEmitidas::Consultar1Click() {
  // The false keeps the list in number order instead of grouping it by status. An index of -1,
  // which a list with no current item returns, adds no condition because only 1 and 2 are tested.
  ConsultarNFe(false, Razao ? Razao() : std::string(), CPessoa->currentIndex(), CDestino->currentIndex(),
               CCliente->isChecked());
}

void TPaginaNFeEmitidas::LocalizarNota1Click() {
  std::string resposta;
  // Cancelling the prompt leaves the current row where it was.
  if (!InputQuery("Localizar NF-e", "Número:", resposta)) return;
  const int numero = rtl::StrToInt(resposta);
  if (!Qry_NFe->Active()) {
    MostrarAviso("Não foi possível encontrar essa NF-e");
    return;
  }
  // The search moves the cursor itself, so returning on a match leaves that invoice as the current
  // row. It starts from the top each time, so if two listed invoices share a number the first one
  // is found again. Only the loaded rows are searched, so an invoice outside the current filters
  // is not found.
  for (Qry_NFe->First(); !Qry_NFe->Eof(); Qry_NFe->Next())
    if (Qry_NFe->FieldByName("NUMERO").AsInteger() == numero) return;
  // A failed search has run past the last row, so the cursor is put back on the first.
  Qry_NFe->First();
  MostrarAviso("Não foi possível encontrar essa NF-e");
}

}  // namespace plugin
