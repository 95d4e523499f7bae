/*
 * Sends recipient events for invoices and requests queries and downloads of them, through one NF-e
 * component that the main window supplies. Each menu command first links the printer to that
 * component, reads the issuer's row, and then opens a dialog or asks for a key. The manifestation
 * dialog only collects input: EnviarManifestacao fills the component's event list after the dialog
 * is accepted and shows the reply. The received-invoice dialog reuses that function and BaixarNFe
 * with the key of its current row. The component's lists persist between commands, so they are
 * cleared before a new request is built.
 */
#include "plugin/received_invoices/manifestacao_destinatario.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/codes/event_codes.h"
#include "hostdb/controles_xp.h"
#include "hostdb/data_set_model.h"
#include "hostdb/utils.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/download_nfe.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/configuration/configurar_componentes.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/lote_evento.h"
#include "plugin/services/servicos_janela.h"
#include "plugin/shell/controles.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/prompter.h"
#include "rtl/data_set.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// Zero-based position in the CTipo list, not an event code: the fourth entry has index 3.
// Reordering the entries in the constructor requires changing this value as well.
constexpr int kTipoNaoRealizada = 3;  // "210240 - Operação não Realizada"

// Qt makes buttons inside a dialog auto-default, so Enter in an edit could press one of them.
// Turning that off means sending or closing needs a deliberate press.
QPushButton* BotaoDialogo(QWidget* pai, const char* nome, const char* texto) {
  auto* b = new QPushButton(QString::fromUtf8(texto), pai);
  b->setObjectName(QString::fromLatin1(nome));
  b->setAutoDefault(false);
  return b;
}

// The integer type concerns what is typed; callers read the content back as text, so a 44-digit
// access key never has to fit a numeric type.
hostdb::TEditXP* EditInteiro(QWidget* pai, const char* nome) {
  auto* e = new hostdb::TEditXP(pai);
  e->setObjectName(QString::fromLatin1(nome));
  e->EditType = hostdb::etInteger;
  return e;
}

// The printer of the main window's commands: linked to the component, with
// the invoice and event templates and the component's output folder for PDFs.
void PrepararImpressora(nfe::TVstNFe& componente) {
  // The settings go into an object obtained by reference, and the three menu commands below repeat
  // them before doing anything else. "Report/" is appended directly, so HostFolder must end with a
  // separator.
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  danfe.SetVstNFe(&componente);
  const std::string relatorios = rtl::HostFolder() + "Report/";
  danfe.FastFile = relatorios + "DANFeRetrato.fr3";
  danfe.FastFileEvento = relatorios + "EVENTOS.fr3";
  danfe.SetPathPDF(componente.Configuracoes().Arquivos().PathSalvar());
}

}  // namespace

TFormManifestacao::TFormManifestacao(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("FormManifestacao"));
  setWindowTitle(QString::fromUtf8("Manifestação do Destinatário"));
  setModal(true);
  EChave = EditInteiro(this, "EChave");
  EChave->setMinimumWidth(360);
  CTipo = CriarLista(this, "CTipo",
                {"210200 - Confirmação da Operação", "210210 - Ciência da Operação",
                 "210220 - Desconhecimento da Operação", "210240 - Operação não Realizada"});
  MJustificativa = new hostdb::TMemoXP(this);
  MJustificativa->setObjectName(QStringLiteral("MJustificativa"));
  MJustificativa->CharCase = hostdb::ecUpperCase;
  LCaracteres = new QLabel(QString::fromUtf8("Mínimo 15 - Restam: 255"), this);
  LCaracteres->setObjectName(QStringLiteral("LCaracteres"));
  BtEnviar = BotaoDialogo(this, "BtEnviar", "Enviar");
  BtFechar = BotaoDialogo(this, "BtFechar", "Fechar");

  auto* grade = new QGridLayout;
  grade->addWidget(new QLabel(QStringLiteral("Chave:"), this), 0, 0);
  grade->addWidget(EChave, 0, 1);
  grade->addWidget(new QLabel(QStringLiteral("Tipo:"), this), 1, 0);
  grade->addWidget(CTipo, 1, 1);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(LCaracteres);
  botoes->addStretch(1);
  botoes->addWidget(BtEnviar);
  botoes->addWidget(BtFechar);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(grade);
  lay->addWidget(new QLabel(QStringLiteral("Justificativa"), this));
  lay->addWidget(MJustificativa, 1);
  lay->addLayout(botoes);

  // Connected after the list has been filled, so filling it does not run the handler; the call at
  // the end of the constructor sets the initial state instead.
  connect(CTipo, &QComboBox::currentIndexChanged, this, Protegido([this] { CTipoClick(); }));
  connect(MJustificativa, &QPlainTextEdit::textChanged, this, Protegido([this] { MJustificativaChange(); }));
  // Accepting merely closes the dialog. The caller reads the controls afterwards, so the dialog
  // object has to stay alive until the event has been built.
  connect(BtEnviar, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtFechar, &QPushButton::clicked, this, &QDialog::reject);
  CTipoClick();
}

// Disabling the box does not erase its text. EnviarManifestacao therefore tests the enabled state,
// not whether the box is empty, to decide if a justification is sent.
void TFormManifestacao::CTipoClick() { MJustificativa->setEnabled(CTipo->currentIndex() == kTipoNaoRealizada); }

// Runs on each text change. The cast keeps the subtraction signed: 15 characters show 240, and 260
// would show -5 instead of wrapping to a huge number.
void TFormManifestacao::MJustificativaChange() {
  const std::string texto = MJustificativa->toPlainText().toStdString();
  LCaracteres->setText(QString::fromUtf8("Mínimo 15 - Restam: ") +
                       QString::number(255 - static_cast<int>(rtl::Utf8Length(texto))));
}

void EnviarManifestacao(const std::string& cnpj, const std::string& chave, nfe::TVstNFe& componente) {
  // Taken before the dialog opens, so LoteEvento runs even when the user then cancels. The same
  // number goes into idLote and into the send call, which keeps the two in agreement.
  const int64_t lote = LoteEvento();
  TFormManifestacao f(QApplication::activeWindow());
  f.EChave->setText(QString::fromStdString(chave));
  if (f.exec() != QDialog::Accepted) return;

  nfe::TEventoNFe& eventos = componente.EventoNFe();
  // The event list belongs to the component and may hold events from an earlier command; without
  // the clear they would remain beside the new one.
  eventos.Evento.Clear();
  eventos.idLote = lote;
  nfe::TInfEvento& e = eventos.Evento.New().InfEvento;
  e.chNFe = f.EChave->text().toStdString();
  e.CNPJ = cnpj;
  e.dhEvento = rtl::Now();
  bool ok = false;
  // The code is cut from the visible entry: "210210 - Ciência da Operação" yields "210210".
  // Entries must keep a six-digit code at the front, whatever the wording after it.
  e.tpEvento = foundation::StrToTpEvento(ok, f.CTipo->currentText().left(6).toStdString());
  // Text typed before switching to another event type is still in the disabled box; this test
  // keeps it out of the event.
  if (f.MJustificativa->isEnabled()) e.detEvento.xJust = f.MJustificativa->toPlainText().toStdString();
  componente.EnviarEvento(lote);

  // The reply is read from the component after the send. With no event result there is nothing to
  // show, so the function ends silently; otherwise the first result is enough, because one event
  // was added.
  const nfe::TRetEventoNFe& ret = componente.WebServices().EnvEvento.RetEventoNFe();
  if (ret.retEvento.Count() == 0) return;
  const nfe::TRetInfEvento& r = ret.retEvento[0].RetInfEvento;
  MostrarAviso("Motivo: " + r.xMotivo + "\nChave: " + r.chNFe + "\nTipo de Evento: " +
               foundation::TpEventoToStr(r.tpEvento) + "\nData/Hora do Registro de Evento: " +
               rtl::DateTimeToStr(r.dhRegEvento) + "\nProtocolo: " + r.nProt);
}

// Empties both the loaded invoices and the requested keys first, so the request names this one
// invoice alone. A raised error is left to the caller.
void BaixarNFe(const std::string& cnpj, const std::string& chave, nfe::TVstNFe& componente) {
  componente.NotasFiscais().Clear();
  nfe::TDownloadNFe& pedido = componente.Download();
  pedido.CNPJ = cnpj;
  pedido.Chaves.Clear();
  pedido.Chaves.New().chNFe = chave;
  componente.DownloadNFe();
}

// Copies the CNPJ but keeps only a reference to the component, which must therefore outlive the
// dialog.
TFormDestinadas::TFormDestinadas(const std::string& cnpj, nfe::TVstNFe& componente, QWidget* pai)
    : QDialog(pai), cnpj_(cnpj), componente_(componente) {
  setObjectName(QStringLiteral("FormDestinadas"));
  setWindowTitle(QStringLiteral("Consultar NF-e Destinadas"));
  setModal(true);
  CNFe = CriarLista(this, "CNFe",
               {"0 - Todas as NF-e",
                "1 - NF-e(Desconhecimento da operação, Operação não Realizada ou Confirmação da Operação)",
                "2 - NF-e(Desconhecimento da operação, Operação não Realizada ou Confirmação da Operação, "
                "incluindo as NF-e que também não tiveram a Ciência da Operação)"});
  CEmissor = CriarLista(this, "CEmissor",
                   {"0 - Todos os Emitentes / Remetentes",
                    "1 - NF-e emitidas por emissores / remetentes que não tenham a mesma raiz do CNPJ do "
                    "destinatário"});
  ENSU = EditInteiro(this, "ENSU");

  Dados = std::make_unique<rtl::TClientDataSet>("Dados");
  const std::tuple<const char*, rtl::TFieldType, int, const char*> campos[] = {
      {"CHAVE", rtl::ftString, 44, "Chave"},      {"CPF_CNPJ", rtl::ftString, 14, "CPF/CNPJ"},
      {"NOME_RAZAO", rtl::ftString, 60, "Nome/Razão Social"}, {"IE", rtl::ftString, 20, "IE"},
      {"DATA_EMISSAO", rtl::ftDateTime, 0, "Emissão"},       {"VALOR", rtl::ftFloat, 0, "Valor"},
      {"SITUACAO", rtl::ftString, 20, "Sit"}};
  // Definitions must be in place before CreateDataSet builds the fields from them. Titles and the
  // value format are set on the fields themselves, hence the second pass over the same table. Size
  // 0 goes with the date and number types, which have no text length.
  for (const auto& [nome, tipo, tamanho, titulo] : campos) Dados->FieldDefs().Add(nome, tipo, tamanho);
  Dados->CreateDataSet();
  for (const auto& [nome, tipo, tamanho, titulo] : campos) Dados->FieldByName(nome).DisplayLabel = titulo;
  Dados->FieldByName("VALOR").DisplayFormat = "#,###,###,##0.00";

  GradeNFE = new QTableView(this);
  GradeNFE->setObjectName(QStringLiteral("GradeNFE"));
  GradeNFE->setSelectionBehavior(QAbstractItemView::SelectRows);
  GradeNFE->setSelectionMode(QAbstractItemView::SingleSelection);
  GradeNFE->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The model works on a borrowed pointer while Dados keeps ownership, so the data set must not be
  // replaced while the model exists.
  DS_NFe = new hostdb::TDataSetModel(Dados.get(), this);
  GradeNFE->setModel(DS_NFe);
  // Sorting depends on this: a header emits sectionClicked only while its sections are clickable.
  GradeNFE->horizontalHeader()->setSectionsClickable(true);

  BtEnviar = BotaoDialogo(this, "BtEnviar", "Consultar");
  BtFechar = BotaoDialogo(this, "BtFechar", "Fechar");
  BtDownload = BotaoDialogo(this, "BtDownload", "Download");
  BtManifestacao = BotaoDialogo(this, "BtManifestacao", "Manif. Dest.");

  auto* filtros = new QGridLayout;
  filtros->addWidget(new QLabel(QStringLiteral("NF-e:"), this), 0, 0);
  filtros->addWidget(CNFe, 0, 1);
  filtros->addWidget(new QLabel(QStringLiteral("Emissor:"), this), 1, 0);
  filtros->addWidget(CEmissor, 1, 1);
  filtros->addWidget(new QLabel(QString::fromUtf8("Últ.NSU:"), this), 2, 0);
  filtros->addWidget(ENSU, 2, 1);
  filtros->addWidget(new QLabel(QString::fromUtf8("Informe 0 para as NF-e dos últimos 15 dias"), this), 3, 1);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(BtEnviar);
  botoes->addWidget(BtDownload);
  botoes->addWidget(BtManifestacao);
  botoes->addStretch(1);
  botoes->addWidget(BtFechar);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(filtros);
  lay->addWidget(GradeNFE, 1);
  lay->addLayout(botoes);
  resize(900, 480);

  connect(BtEnviar, &QPushButton::clicked, this, Protegido([this] { BtEnviarClick(); }));
  connect(BtDownload, &QPushButton::clicked, this, Protegido([this] { BtDownloadClick(); }));
  connect(BtManifestacao, &QPushButton::clicked, this, Protegido([this] { BtManifestacaoClick(); }));
  connect(BtFechar, &QPushButton::clicked, this, &QDialog::reject);
  // Guarded by calling Proteger inside the lambda, since this handler needs the column number that
  // the signal delivers, unlike the button handlers.
  connect(GradeNFE->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int coluna) { Proteger([&] { GradeNFETitleBtnClick(coluna); }); });
}

// The grid's model listens to the data set, which goes before the widgets.
TFormDestinadas::~TFormDestinadas() { delete DS_NFe; }

// The leading digit of each selected entry is its code, so "2 - NF-e(...)" passes "2" to the
// conversion. New entries need a one-digit code in first place.
void TFormDestinadas::BtEnviarClick() {
  bool ok = false;
  const nfe::TfisIndicadorNFe indNFe = nfe::StrToIndicadorNFe(ok, CNFe->currentText().left(1).toStdString());
  const foundation::TfisIndicadorEmissor indEmi =
      foundation::StrToIndicadorEmissor(ok, CEmissor->currentText().left(1).toStdString());
  componente_.ConsultaNFeDest(cnpj_, indNFe, indEmi, ENSU->text().toStdString());
}

// Returns the key of the data set's current record, or an empty string when there are no rows, so
// callers need not check before reading the field.
std::string TFormDestinadas::ChaveAtual() const {
  return Dados->IsEmpty() ? std::string() : Dados->FieldByName("CHAVE").AsString();
}

// A download needs a key, so an empty grid makes the button do nothing.
void TFormDestinadas::BtDownloadClick() {
  if (Dados->IsEmpty()) return;
  BaixarNFe(cnpj_, ChaveAtual(), componente_);
}

// Unlike the download, this works with an empty grid: the dialog opens with a blank key for the
// user to type.
void TFormDestinadas::BtManifestacaoClick() { EnviarManifestacao(cnpj_, ChaveAtual(), componente_); }

// A column without a field gives null, and the click is then ignored.
void TFormDestinadas::GradeNFETitleBtnClick(int coluna) {
  if (rtl::TField* f = DS_NFe->FieldOfColumn(coluna)) hostdb::utils::OrdenarPorColuna(*Dados, f->FieldName());
}

// No invoice is selected here, so the key starts blank and comes from the dialog. The CNPJ comes
// from the issuer's row.
void ManifestaodoDestinatrio1Click(const TServicosJanela& j) {
  PrepararImpressora(*j.NfeConsulta);
  EnviarManifestacao(Coluna(j.LerEmitente(), "CNPJ"), "", *j.NfeConsulta);
}

void Destinadas1Click(const TServicosJanela& j) {
  PrepararImpressora(*j.NfeConsulta);
  // Drops invoices loaded by earlier commands before the dialog starts using the component.
  j.NfeConsulta->NotasFiscais().Clear();
  const TLinhaEmitente linha = j.LerEmitente();
  TFormDestinadas f(Coluna(linha, "CNPJ"), *j.NfeConsulta, j.Janela);
  const std::string nsu = Coluna(linha, "ULTNSU");
  // A stored value without digits, such as an empty one, becomes "0", which the dialog's hint
  // describes as the last 15 days. Any other value is shown exactly as stored.
  f.ENSU->setText(rtl::KeepDigits(nsu).empty() ? QStringLiteral("0") : QString::fromStdString(nsu));
  hostdb::utils::FormatarTitulosGrade(f.GradeNFE);
  f.exec();
}

void Download2Click(const TServicosJanela& j) {
  PrepararImpressora(*j.NfeConsulta);
  // The issuer is read before the prompt appears. Cancelling the prompt returns before the
  // component's lists are touched.
  const TLinhaEmitente linha = j.LerEmitente();
  std::string chave;
  if (!InputQuery("WebServices Consultar", "Chave da NF-e:", chave)) return;
  BaixarNFe(Coluna(linha, "CNPJ"), chave, *j.NfeConsulta);
}

}  // namespace plugin
