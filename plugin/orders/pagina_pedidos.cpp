/*
 * Builds the orders page and runs its two linked queries: the order list, and the items of the
 * selected order. The filters go through ConsultarPedidos, and opening the list or moving in it
 * raises an event that loads the items or, in web server mode, just closes them. Each query has
 * its own transaction, so reloading the items does not disturb the list above. CarregarVendedores
 * must run before the seller filter can offer more than an empty list.
 */
#include "plugin/orders/pagina_pedidos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/codes/document_codes.h"
#include "hostdb/data_set_model.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "nfe/services/nfe_status_servico.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/configuration/emitente.h"
#include "plugin/orders/consulta_pedidos.h"
#include "plugin/services/consulta_propria.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/controles.h"
#include "plugin/shell/grade.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/prompter.h"
#include "rtl/data_set.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

TPaginaPedidos::TPaginaPedidos(QWidget* pagina, const TServicosJanela& janela) : Janela(janela) {
  hostdb::TQuorIBDatabase& banco = *janela.AIBZendro;
  CriarConsulta(banco, IBTransPedidos, Qry_Pedidos);
  CriarConsulta(banco, IBTransProdutos, Qry_Produtos_Pedido);
  // The text of the item query never changes; ConsultarProdutosPedido only gives it another order
  // number and opens it again.
  Qry_Produtos_Pedido->SetSQL(LinhasProdutosPedido());

  auto* filtro = new QHBoxLayout;
  filtro->addWidget(Rotulo(pagina, "Pedido:"));
  EPedido = Controle<QLineEdit>(pagina, "EPedido");
  EPedido->setMaximumWidth(110);
  filtro->addWidget(EPedido);
  filtro->addWidget(Rotulo(pagina, "De:"));
  DPedidos1 = CampoData(pagina, "DPedidos1");
  filtro->addWidget(DPedidos1);
  filtro->addWidget(Rotulo(pagina, "Até:"));
  DPedidos2 = CampoData(pagina, "DPedidos2");
  filtro->addWidget(DPedidos2);
  filtro->addWidget(Rotulo(pagina, "Vendedor:"));
  CVendedor = Controle<QComboBox>(pagina, "CVendedor", 220);
  filtro->addWidget(CVendedor);
  BtConsultar3 = Botao(pagina, "BtConsultar3", "Consultar");
  filtro->addWidget(BtConsultar3);
  filtro->addStretch(1);

  Grade = CriarGrade(pagina, "Grade");
  PanelProdutos = new QLabel(QStringLiteral("<B>PRODUTOS DO PEDIDO</B>"), pagina);
  PanelProdutos->setObjectName(QStringLiteral("PanelProdutos"));
  PanelProdutos->setTextFormat(Qt::RichText);
  Grade1 = CriarGrade(pagina, "Grade1");

  auto* botoes = new QHBoxLayout;
  BtNfe = Botao(pagina, "BtNfe", "Emitir NF-e");
  BtProdutos = Botao(pagina, "BtProdutos", "Produtos Pedido (MultiCamadas)");
  BtNFCe = Botao(pagina, "BtNFCe", "Emitir NFC-e");
  BtStatusServico = Botao(pagina, "BtStatusServico", "Status Serviço");
  BtCadastro = Botao(pagina, "BtCadastro", "Consultar CPF/CNPJ");
  BtNota = Botao(pagina, "BtNota", "Configurações");
  for (QPushButton* b : {BtNfe, BtProdutos, BtNFCe, BtStatusServico, BtCadastro, BtNota}) botoes->addWidget(b);
  botoes->addStretch(1);

  DS_Pedidos = new hostdb::TDataSetModel(Qry_Pedidos.get(), pagina);
  DS_Produtos = new hostdb::TDataSetModel(Qry_Produtos_Pedido.get(), pagina);
  DS_Pedidos->RowColors = [this](int linha, QColor& fundo, QColor& fonte) {
    CoresLinhaPedido(*Qry_Pedidos, linha, fundo, fonte);
  };
  // Rows are counted from zero here, so 1 is added before the alternating colour is chosen. The
  // order grid above needs the record itself, hence its own function with the query.
  DS_Produtos->RowColors = [](int linha, QColor& fundo, QColor&) { fundo = CorAlternada(linha + 1); };
  LigarGrade(Grade, DS_Pedidos);
  LigarGrade(Grade1, DS_Produtos);

  QObject::connect(EPedido, &QLineEdit::returnPressed, pagina, Protegido([this] { EPedidoKeyDown(); }));
  QObject::connect(BtConsultar3, &QPushButton::clicked, pagina, Protegido([this] { BtConsultar3Click(); }));
  QObject::connect(BtProdutos, &QPushButton::clicked, pagina, Protegido([this] { ConsultarProdutosPedido(); }));
  QObject::connect(Grade, &QTableView::doubleClicked, pagina, Protegido([this] { ConsultarProdutosPedido(); }));
  QObject::connect(BtNFCe, &QPushButton::clicked, pagina, Protegido([] { MostrarInformacao("Em construção"); }));
  QObject::connect(BtStatusServico, &QPushButton::clicked, pagina,
                   Protegido([this] { BtStatusServicoClick(*Janela.NfeConsulta); }));
  // The order list's data change: opened, or moved to another row.
  ouvintePedidos_ = Qry_Pedidos->AddListener([this](rtl::TDataEvent e) {
    if (e == rtl::TDataEvent::LayoutChange || e == rtl::TDataEvent::DataSetChange ||
        e == rtl::TDataEvent::Scroll)
      Proteger([this] { DS_PedidosDataChange(); });
  });

  auto* lay = new QVBoxLayout(pagina);
  lay->addLayout(filtro);
  lay->addWidget(Grade, 3);
  lay->addWidget(PanelProdutos);
  lay->addWidget(Grade1, 2);
  lay->addLayout(botoes);
}

TPaginaPedidos::~TPaginaPedidos() {
  // The grids' models listen to the queries, which go before the widgets.
  Qry_Pedidos->RemoveListener(ouvintePedidos_);
  // The models have pagina as parent and would otherwise live until it is destroyed, later than
  // the queries they read. Deleting them here also takes them off the parent, so Qt does not
  // delete them twice.
  delete DS_Pedidos;
  delete DS_Produtos;
}

// Takes the component as a parameter and uses nothing of the page. The answer's fields are read
// only after Executar, and a failure there leaves by exception before a message is shown.
void BtStatusServicoClick(nfe::TVstNFe& componente) {
  LigarImpressora(componente);
  nfe::TNFeStatusServico& s = componente.WebServices().StatusServico;
  s.Executar();
  const std::string nl = "\r\n";
  // A time the answer does not carry is shown as nothing, not as the zero date.
  auto data = [](rtl::TDateTime d) { return d == 0 ? std::string() : rtl::DateTimeToStr(d); };
  MostrarAviso("tpAmb: " + foundation::TipoAmbienteToStr(s.tpAmb) + nl + "verAplic: " + s.verAplic + nl +
               "cStat: " + rtl::IntToStr(s.cStat) + nl + "xMotivo: " + s.xMotivo + nl +
               "cUF: " + rtl::IntToStr(s.cUF) + nl + "dhRecbto: " + data(s.dhRecbto) + nl +
               "tMed: " + rtl::IntToStr(s.tMed) + nl + "dhRetorno: " + data(s.dhRetorno) + nl +
               "xObs: " + s.xObs);
}

void TPaginaPedidos::CarregarVendedores() {
  CVendedor->clear();
  CVendedor->addItem(QStringLiteral("TODOS"));
  std::unique_ptr<rtl::TClientDataSet> vendedores = hostdb::utils::AbrirTempData("seg04.data");
  if (vendedores->Active())
    for (vendedores->First(); !vendedores->Eof(); vendedores->Next())
      CVendedor->addItem(QString::fromStdString(EntradaVendedor(vendedores->FieldByName("CODIGO").AsString(),
                                                                vendedores->FieldByName("NOME").AsString())));
  CVendedor->setCurrentIndex(0);
}

void TPaginaPedidos::ConsultarPedidos(int numeroPedido, const std::string& razao) {
  const TConsultaPedidos c = MontarConsultaPedidos(numeroPedido, CVendedor->currentIndex(),
                                                   CVendedor->currentText().toStdString(), razao,
                                                   Janela.TextoEmitente(), Janela.TextoCentro());
  Reiniciar(*IBTransPedidos);
  Qry_Pedidos->Close();
  Qry_Pedidos->ClearSQL();
  Qry_Pedidos->SetSQL(c.linhas);
  // The parameters set must be those present in the SQL chosen by MontarConsultaPedidos. A single
  // order takes xPEDIDO alone, so the dates on screen do not narrow it; the other modes take both
  // dates, and VendedorPeriodo adds the seller's code.
  if (c.modo == TModoPedidos::UmPedido) {
    Qry_Pedidos->ParamByName("xPEDIDO").SetAsInteger(c.pedido);
  } else {
    if (c.modo == TModoPedidos::VendedorPeriodo)
      Qry_Pedidos->ParamByName("xCOD_VENDEDOR").SetAsInteger(c.codVendedor);
    Qry_Pedidos->ParamByName("xDATA1").SetAsDate(DataDe(DPedidos1));
    Qry_Pedidos->ParamByName("xDATA2").SetAsDate(DataDe(DPedidos2));
  }
  Qry_Pedidos->Open();
  // Only a search by number reports that nothing was found; a period without orders simply shows
  // an empty grid.
  if (c.modo == TModoPedidos::UmPedido && Qry_Pedidos->IsEmpty()) MostrarInformacao("Pedido não encontrado");
}

// Also reached from the button and from a double click, when the list may not have been opened
// yet, hence the first test. The query must be closed before it takes the new order number, which
// is then shown in the title.
void TPaginaPedidos::ConsultarProdutosPedido() {
  if (!Qry_Pedidos->Active() || Qry_Pedidos->IsEmpty()) return;
  Reiniciar(*IBTransProdutos);
  Qry_Produtos_Pedido->Close();
  const int pedido = Qry_Pedidos->FieldByName("PEDIDO").AsInteger();
  Qry_Produtos_Pedido->ParamByName("xPEDIDO").SetAsInteger(pedido);
  Qry_Produtos_Pedido->Open();
  PanelProdutos->setText(QStringLiteral("<B>PRODUTOS DO PEDIDO: %1</B>").arg(pedido));
}

// In web server mode moving through the list costs no query per row: the old items are removed,
// and the user asks for the new ones by button or double click. Otherwise they follow the selected
// row.
void TPaginaPedidos::DS_PedidosDataChange() {
  if (hostdb::ModoWebServer(Janela.AIBZendro))
    Qry_Produtos_Pedido->Close();
  else
    ConsultarProdutosPedido();
}

// Enter in the field is a search by number, so an empty field is answered with the message, unlike
// in BtConsultar3Click.
void TPaginaPedidos::EPedidoKeyDown() {
  try {
    ConsultarPedidos(rtl::StrToInt(EPedido->text().toStdString()), Janela.ChaveEmitente());
  } catch (...) {
    MostrarInformacao("Número de pedido inválido.");
  }
}

void TPaginaPedidos::BtConsultar3Click() {
  const std::string texto = EPedido->text().toStdString();
  // A text without digits counts as 0, meaning no order number, and leaves the other filters to
  // decide. "1500" searches for order 1500. A mixed text such as "12a" is passed on whole, not cut
  // down to 12.
  ConsultarPedidos(rtl::KeepDigits(texto).empty() ? 0 : rtl::StrToInt(texto), Janela.ChaveEmitente());
}

}  // namespace plugin
