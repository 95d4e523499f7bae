/*
 * Builds the manifest dialog and takes one manifest from the typed fields to an authorised,
 * recorded document. The widgets hold the input until BtEnviarClick copies it into a TDadosMDFe
 * for GerarMDFe; the vehicle is copied earlier, into Veiculo, when it is chosen. A pending record
 * of the signed text lets a later press settle a manifest whose answer was lost before another is
 * issued. Banco, Razao and Emitente must be set before a send. GravarAutorizado ends the normal
 * path; Adotar ends the recovery path, using the protocol that the queries leave in protocolo_.
 */
#include "plugin/issued_invoices/manifest/form_mdfe.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/codes/codes.h"
#include "foundation/codigos_ibge.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "mdfe/manifestos.h"
#include "mdfe/mdfe_consulta.h"
#include "mdfe/mdfe_ret_recepcao.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe/web_services_mdfe.h"
#include "plugin/services/envios_pendentes.h"
#include "plugin/services/gravacao_incompleta.h"
#include "plugin/services/salvar_mdfe.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/prompter.h"
#include "plugin/shell/retencao_entrada.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The Qt parent owns the new widget and deletes it, so the pointers kept by the form must not be
// deleted by hand.
template <class W>
W* Criar(QWidget* pai, const char* nome) {
  W* w = new W(pai);
  w->setObjectName(QString::fromLatin1(nome));
  return w;
}

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto) {
  auto* b = Criar<QPushButton>(pai, nome);
  b->setText(QString::fromUtf8(texto));
  return b;
}

// The 27 state abbreviations in alphabetical order.
QStringList SiglasUF() {
  // The codes run from 11 to 53 with gaps, such as 18 to 20, which ValidarCodigoUF filters out.
  // Code order would begin with RO (11); the sort is what puts AC first.
  QStringList r;
  for (int codigo = 11; codigo <= 53; ++codigo)
    if (foundation::ValidarCodigoUF(codigo)) r << Q(foundation::CodigoUFParaUF(codigo));
  r.sort();
  return r;
}

const char* const kRegrasPercurso =
    "Informar os Estados do percuros nas seguintes condições:\n"
    "1 - Não informar os Estados de origem e de destino final;\n"
    "2 - Informar o percurso na ordem em que o veículo passará pelos Estados;\n"
    "3 - Informar Estados que fazem divisa entre si;\n"
    "4 - Não informar o percurso quando a entrega for para um Estado vizinho.\n"
    "* Quaisquer dessas informações não informadas haverá rejeição do documento.";

// Keeps the order of the list from top to bottom. For the route this order matters, since
// PreencherMDFe writes the states in the sequence it receives.
std::vector<std::string> Linhas(const QListWidget* l) {
  std::vector<std::string> r;
  for (int i = 0; i < l->count(); ++i) r.push_back(S(l->item(i)->text()));
  return r;
}

// Copies the node and then its children by recursion, so the result no longer depends on the
// widget. The order of the children is kept because PreencherMDFe takes an invoice's total and
// weight by position.
TNoMDFe No(const QTreeWidgetItem* item) {
  TNoMDFe no{S(item->text(0)), {}};
  for (int i = 0; i < item->childCount(); ++i) no.filhos.push_back(No(item->child(i)));
  return no;
}

}  // namespace

// Creates the component, the data sets and the tabs without touching the database: Banco is still
// null at this point, and UltimoNumero binds it to the query and the transaction when a number is
// needed.
TFormMDFe::TFormMDFe()
    : MDFeEmissao(std::make_unique<mdfe::TVstMDFe>()),
      Tr_Geral2(std::make_unique<hostdb::TQuorIBTransaction>()),
      Qry_Geral2(std::make_unique<hostdb::TQuorIBQuery>()),
      Motoristas(std::make_unique<rtl::TClientDataSet>()),
      Veiculos(std::make_unique<rtl::TClientDataSet>()),
      protocolo_(std::make_unique<mdfe::TProtMDFeCollectionItem>()) {
  setObjectName(QStringLiteral("FormMDFe"));
  setWindowTitle(QString::fromUtf8("Emissão de MDF-e"));
  Qry_Geral2->Transaction = Tr_Geral2.get();

  mdfe::TConfiguracoesMDFe& conf = MDFeEmissao->Configuracoes();
  conf.Geral().SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  conf.WebServices().SetUF("SP");
  conf.WebServices().AguardarConsultaRet = 0;
  conf.WebServices().QuebradeLinha = "|";

  Paginas = Criar<QTabWidget>(this, "Paginas");

  // The page starts without a parent; addTab gives it one, and the tab widget then owns it with
  // its children. The three pages below follow the same pattern.
  auto* inicial = new QWidget;
  auto* li = new QVBoxLayout(inicial);
  auto* numero = new QHBoxLayout;
  numero->addWidget(new QLabel(QString::fromUtf8("Número:"), inicial));
  ENumero = Criar<QLineEdit>(inicial, "ENumero");
  ENumero->setMaximumWidth(120);
  numero->addWidget(ENumero);
  numero->addStretch(1);
  li->addLayout(numero);
  auto* obs = new QGroupBox(QString::fromUtf8("Observações"), inicial);
  auto* lo = new QVBoxLayout(obs);
  MInfo = Criar<QPlainTextEdit>(obs, "MInfo");
  lo->addWidget(MInfo);
  li->addWidget(obs, 1);
  Paginas->addTab(inicial, QStringLiteral("Dados Iniciais"));

  auto* condutores = new QWidget;
  auto* gc = new QGridLayout(condutores);
  gc->addWidget(new QLabel(QStringLiteral("Nome:"), condutores), 0, 0);
  CMotoristas = Criar<QComboBox>(condutores, "CMotoristas");
  // Editable so that a driver missing from Motoristas can still be typed, with the CPF filled in
  // by hand.
  CMotoristas->setEditable(true);
  CMotoristas->setMinimumWidth(260);
  gc->addWidget(CMotoristas, 0, 1);
  gc->addWidget(new QLabel(QStringLiteral("CPF:"), condutores), 0, 2);
  ECPF = Criar<QLineEdit>(condutores, "ECPF");
  gc->addWidget(ECPF, 0, 3);
  LCondutores = Criar<QListWidget>(condutores, "LCondutores");
  gc->addWidget(LCondutores, 1, 0, 1, 4);
  auto* bc = new QHBoxLayout;
  BtAdicionarCondutor = Botao(condutores, "BtAdicionarCondutor", "Adicionar");
  BtExcluirCondutor = Botao(condutores, "BtExcluirCondutor", "Excluir");
  bc->addWidget(BtAdicionarCondutor);
  bc->addWidget(BtExcluirCondutor);
  bc->addStretch(1);
  gc->addLayout(bc, 2, 0, 1, 4);
  gc->addWidget(new QLabel(QString::fromUtf8("Veículo:"), condutores), 3, 0);
  CVeiculos = Criar<QComboBox>(condutores, "CVeiculos");
  gc->addWidget(CVeiculos, 3, 1);
  Paginas->addTab(condutores, QStringLiteral("Condutores / Veículo"));

  auto* percurso = new QWidget;
  auto* gp = new QGridLayout(percurso);
  gp->addWidget(new QLabel(QStringLiteral("UF:"), percurso), 0, 0);
  CUFs = Criar<QComboBox>(percurso, "CUFs");
  CUFs->addItems(SiglasUF());
  CUFs->setCurrentIndex(0);
  gp->addWidget(CUFs, 0, 1);
  LPercurso = Criar<QListWidget>(percurso, "LPercurso");
  gp->addWidget(LPercurso, 1, 0, 1, 2);
  auto* bp = new QHBoxLayout;
  BtAdicionarPer = Botao(percurso, "BtAdicionarPer", "Adicionar");
  BtExcluirPer = Botao(percurso, "BtExcluirPer", "Excluir");
  bp->addWidget(BtAdicionarPer);
  bp->addWidget(BtExcluirPer);
  bp->addStretch(1);
  gp->addLayout(bp, 2, 0, 1, 2);
  auto* regras = new QLabel(QString::fromUtf8(kRegrasPercurso), percurso);
  regras->setObjectName(QStringLiteral("LRegrasPercurso"));
  regras->setStyleSheet(QStringLiteral("color: red;"));
  regras->setWordWrap(true);
  gp->addWidget(regras, 0, 2, 3, 1);
  Paginas->addTab(percurso, QStringLiteral("Percurso"));

  auto* notas = new QWidget;
  auto* ln = new QVBoxLayout(notas);
  LNFe = Criar<QTreeWidget>(notas, "LNFe");
  LNFe->setHeaderHidden(true);
  // The node texts are data: PreencherMDFe cuts codes, names and amounts out of them at fixed
  // positions, so an edit in place could shift what it reads.
  LNFe->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ln->addWidget(LNFe, 1);
  auto* destino = new QGroupBox(QStringLiteral("UF do descarregamento"), notas);
  auto* ld = new QHBoxLayout(destino);
  ld->addWidget(new QLabel(QStringLiteral("Especifique a UF do descarregamento final"), destino));
  // Gets no entries here, so its current index is -1, the value that BtEnviarClick refuses. It has
  // to be filled before the dialog can send.
  CUFDest = Criar<QComboBox>(destino, "CUFDest");
  ld->addWidget(CUFDest);
  ld->addStretch(1);
  ln->addWidget(destino);
  Paginas->addTab(notas, QStringLiteral("NF-e e Descarregamento"));

  auto* botoes = new QHBoxLayout;
  BtStatus = Botao(this, "BtStatus", "Status");
  BtEnviar = Botao(this, "BtEnviar", "Enviar");
  BtFechar = Botao(this, "BtFechar", "Fechar");
  botoes->addWidget(BtStatus);
  botoes->addStretch(1);
  botoes->addWidget(BtEnviar);
  botoes->addWidget(BtFechar);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Paginas, 1);
  lay->addLayout(botoes);
  resize(760, 480);

  // The filter sees the keys of these two fields before the fields do, which is how eventFilter
  // can swallow a character.
  ENumero->installEventFilter(this);
  ECPF->installEventFilter(this);
  // The handlers are connected last, once the widgets they use exist. CMotoristasChange, for
  // example, writes to ECPF, which is created after CMotoristas.
  connect(CMotoristas, &QComboBox::currentTextChanged, this, Protegido([this] { CMotoristasChange(); }));
  connect(CVeiculos, &QComboBox::currentTextChanged, this, Protegido([this] { CVeiculosChange(); }));
  connect(BtAdicionarCondutor, &QPushButton::clicked, this, Protegido([this] { BtAdicionarCondutorClick(); }));
  connect(BtExcluirCondutor, &QPushButton::clicked, this, Protegido([this] { BtExcluirCondutorClick(); }));
  connect(BtAdicionarPer, &QPushButton::clicked, this, Protegido([this] { BtAdicionarPerClick(); }));
  connect(BtExcluirPer, &QPushButton::clicked, this, Protegido([this] { BtExcluirPerClick(); }));
  connect(BtFechar, &QPushButton::clicked, this, Protegido([this] { BtFecharClick(); }));
  connect(BtStatus, &QPushButton::clicked, this, Protegido([this] { BtStatusClick(); }));
  connect(BtEnviar, &QPushButton::clicked, this, Protegido([this] { BtEnviarClick(); }));
}

// Defaulted here and not in the header because the unique_ptr members point to types that the
// header only declares; deleting them needs the complete types included above.
TFormMDFe::~TFormMDFe() = default;

// Returning true swallows the key and returning false lets the field handle it. Events other than
// key presses, and those of other objects, go to QDialog.
bool TFormMDFe::eventFilter(QObject* o, QEvent* e) {
  if ((o != ENumero && o != ECPF) || e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  auto* k = static_cast<QKeyEvent*>(e);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  // Enter in the number field moves to the next widget and stops there. Passed on, it would reach
  // the dialog, where Qt may press the default button.
  if (enter && o == ENumero) {
    focusNextChild();
    return true;
  }
  const QString t = k->text();
  // The comparison with '0' to '9' leaves out the digits of other scripts, which QChar::isDigit
  // would accept.
  const bool digito = t.size() == 1 && t[0] >= '0' && t[0] <= '9';
  // Keys that produce no text, such as the arrows, pass here so that the cursor can still be
  // moved.
  if (enter || digito || k->key() == Qt::Key_Backspace || t.isEmpty()) return false;
  QApplication::beep();
  return true;
}

// Runs at each change of the text, so also while a name is being typed. A name that Locate does
// not find leaves ECPF as it is; an empty name or a closed data set ends the lookup at once.
void TFormMDFe::CMotoristasChange() {
  const std::string nome = S(CMotoristas->currentText());
  if (nome.empty() || !Motoristas->Active()) return;
  if (Motoristas->Locate("NOME", rtl::Variant(nome)))
    ECPF->setText(Q(Motoristas->FieldByName("CPF_CNPJ").AsString()));
}

// The name is trimmed first and then needs at least 5 characters, counted as UTF-8 characters and
// not bytes, so an accented letter counts as one.
void TFormMDFe::BtAdicionarCondutorClick() {
  const std::string motorista = rtl::Trim(S(CMotoristas->currentText()));
  if (!hostdb::utils::ConferirDigitosCPF(S(ECPF->text())) || rtl::Utf8Length(motorista) < 5) {
    MostrarAviso("CPF/Motorista inválido");
    return;
  }
  // PreencherMDFe splits this line by position: 11 digits of CPF, 3 characters of separator, the
  // name from position 15. A change to the separator has to be made there too.
  const QString linha = ECPF->text() + QStringLiteral(" | ") + Q(motorista);
  // The exact match is on the whole line, CPF and name together.
  if (!LCondutores->findItems(linha, Qt::MatchExactly).isEmpty()) {
    MostrarAviso("CPF/Motorista já inserido");
    return;
  }
  LCondutores->addItem(linha);
}

void TFormMDFe::BtExcluirCondutorClick() {
  QListWidgetItem* item = LCondutores->currentItem();
  if (!item) {
    MostrarAviso("Selecione um condutor?");
    return;
  }
  // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
  // The same holds in BtExcluirPerClick.
  if (Confirmar("Deseja realmente excluir esse condutor?")) delete item;
}

void TFormMDFe::BtAdicionarPerClick() {
  const QString uf = CUFs->currentText();
  if (uf.isEmpty()) return;
  if (!LPercurso->findItems(uf, Qt::MatchExactly).isEmpty()) {
    MostrarAviso("UF já inserida");
    return;
  }
  // Appended at the end: the order in which the states are added becomes the order of the route in
  // the manifest.
  LPercurso->addItem(uf);
}

void TFormMDFe::BtExcluirPerClick() {
  QListWidgetItem* item = LPercurso->currentItem();
  if (!item) {
    MostrarAviso("Selecione uma UF?");
    return;
  }
  if (Confirmar("Deseja realmente excluir essa UF?")) delete item;
}

// Copies the row of the chosen plate into Veiculo, which is what BtEnviarClick sends; the data set
// is not read again. When there is no choice, no open data set or no matching row, Veiculo keeps
// its previous values.
void TFormMDFe::CVeiculosChange() {
  const std::string placa = S(CVeiculos->currentText());
  if (CVeiculos->currentIndex() < 0 || placa.empty() || !Veiculos->Active()) return;
  if (!Veiculos->Locate("PLACA", rtl::Variant(placa))) return;
  auto texto = [&](const char* c) { return Veiculos->FieldByName(c).AsString(); };
  auto inteiro = [&](const char* c) {
    // Capacities are rounded to whole numbers with ties going to the even one: 12.5 gives 12 and
    // 13.5 gives 14.
    return static_cast<int>(rtl::RoundDecimal(Veiculos->FieldByName(c).AsFloat(), 0, rtl::RoundMode::HalfEven));
  };
  TVeiculoMDFe& v = Veiculo;
  v.codigo = texto("CODIGO");
  v.placa = placa;
  v.ufPlaca = texto("UF_PLACA");
  v.tara = Veiculos->FieldByName("TARA").AsInteger();
  v.renavam = texto("RENAVAM");
  v.capacidadeKg = inteiro("CAPACIDADE_KG");
  v.capacidadeM3 = inteiro("CAPACIDADE_M3");
  v.tipoRodado = texto("TIPO_RODADO");
  v.tipoCarroceria = texto("TIPO_CARROCERIA");
  v.rntrc = texto("RNTRC");
  v.tipoProprietario = texto("TIPO_PROPRIETARIO");
  v.proprietario = texto("PROPRIETARIO");
  v.ufProprietario = texto("UF_PROPRIETARIO");
  v.cpfCnpjProprietario = texto("CPF_CNPJ_PROPRIETARIO");
  v.ieProprietario = texto("IE_PROPRIETARIO");
}

void TFormMDFe::BtFecharClick() { reject(); }

void TFormMDFe::BtStatusClick() {
  auto& s = MDFeEmissao->WebServices().StatusServico;
  {
    // The inner block ends the retention before the message is shown, and also when Executar
    // throws.
    TRetencaoEntrada retencao(this);
    s.Executar();
  }
  // A time the answer does not carry is shown as nothing, not as the zero date.
  auto data = [](rtl::TDateTime d) { return d == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d); };
  MostrarAviso("Status Serviço\ntpAmb: " + foundation::TipoAmbienteToStr(s.tpAmb) + "\nverAplic: " + s.verAplic +
               "\ncStat: " + rtl::IntToStr(s.cStat) + "\nxMotivo: " + s.xMotivo + "\ncUF: " + rtl::IntToStr(s.cUF) +
               "\ndhRecbto: " + data(s.dhRecbto) + "\ndhRetorno: " + data(s.dhRetorno) +
               "\ntMed: " + rtl::IntToStr(s.tMed) + "\nxObs: " + s.xObs);
}

std::vector<TNoMDFe> TFormMDFe::ArvoreNotas() const {
  std::vector<TNoMDFe> r;
  for (int i = 0; i < LNFe->topLevelItemCount(); ++i) r.push_back(No(LNFe->topLevelItem(i)));
  return r;
}

// Returns 0 when the issuer has no row, so the first manifest proposed is number 1.
int TFormMDFe::UltimoNumero() {
  // A transaction left open by an earlier call is committed first, so that the number is read in a
  // new transaction and not in an old one that may not see later changes.
  if (Tr_Geral2->InTransaction()) Tr_Geral2->Commit();
  Qry_Geral2->Close();
  Qry_Geral2->Database = Banco;
  Tr_Geral2->SetDefaultDatabase(Banco);
  Tr_Geral2->StartTransaction();
  Qry_Geral2->SetSQL({"select numero_mdfe as numero from emitente_nfe where razao = :xRAZAO"});
  Qry_Geral2->ParamByName("xRAZAO").SetAsString(Razao);
  Qry_Geral2->Open();
  const int numero = Qry_Geral2->IsEmpty() ? 0 : Qry_Geral2->Fields(0).AsInteger();
  Qry_Geral2->Close();
  // Closed at once: no transaction stays open on the issuer's row while the user answers the
  // prompts that follow.
  if (Tr_Geral2->InTransaction()) Tr_Geral2->Commit();
  return numero;
}

// The order of the steps matters: finish a write left pending, settle earlier sends, choose the
// number, check the input, then send. Returning without accept() leaves the dialog open with its
// fields intact for another press.
void TFormMDFe::BtEnviarClick() {
  TRetencaoEntrada retencao(this);
  // The manifest is authorised and still loaded: only its rows are missing.
  if (gravacaoPendente_) {
    if (GravarAutorizado()) accept();
    return;
  }
  // Held in a member and not in a local because GravarAutorizado removes the record, possibly on a
  // later press than the one that sent the manifest.
  pendentes_ = std::make_unique<dfe::TEnviosPendentes>(
      PastaPendentes(MDFeEmissao->Configuracoes().Arquivos().PathSalvar(), kPendenteMDFe));
  // A manifest found authorised is the one this dialog was issuing.
  bool adotado = false;
  // A false result ends the press before a new number is even read, so nothing is sent while an
  // earlier send remains unsettled.
  if (!ResolverPendentes(*pendentes_, Razao, "", Operacoes(), kPendenteMDFe, adotado)) return;
  if (adotado) {
    accept();
    return;
  }
  const int proximo = UltimoNumero() + 1;
  int numero = rtl::StrToInt(S(ENumero->text()));
  // With 41 stored, proximo is 42. Typing 50 asks for confirmation: yes keeps 50, no puts 42 in
  // the field and the send continues with it.
  if (numero != proximo &&
      !Confirmar("Foi digitado um número diferente para o MDF-e. Deseja continuar com esse núemro?")) {
    numero = proximo;
    ENumero->setText(QString::number(numero));
  }
  if (CUFDest->currentIndex() < 0) {
    MostrarErro("Selecione a UF/Cidade do descarregamento");
    return;
  }
  if (LCondutores->count() == 0) {
    MostrarErro("Informe o(s) condutor(es)");
    return;
  }
  TDadosMDFe d;
  d.numero = numero;
  d.veiculo = Veiculo;
  d.ufDescarregamento = S(CUFDest->currentText());
  d.condutores = Linhas(LCondutores);
  d.percurso = Linhas(LPercurso);
  d.emitente = Emitente;
  d.notas = ArvoreNotas();
  // The memo's lines: blank ones kept, none after a final line break.
  QStringList observacoes = MInfo->toPlainText().split('\n');
  // Splitting an empty text still gives one empty element, so last() is valid here and an empty
  // memo ends up with no lines.
  if (observacoes.last().isEmpty()) observacoes.removeLast();
  for (const QString& l : observacoes) d.observacoes.push_back(S(l));

  dfe::TEnviosPendentes& pendentes = *pendentes_;
  // Records the signed text with its key and number when the component is about to send the lot.
  // If the answer is then lost, this text is what Adotar later joins to the protocol.
  MDFeEmissao->OnAntesDeEnviarLote = [&](dfe::TVstDFe*) {
    mdfe::TManifestos& m = MDFeEmissao->Manifestos();
    for (int i = 0; i < m.Count(); ++i)
      pendentes.Registrar(m[i].NumID(), m[i].MDFe().Ide.nMDF, Razao, "", m[i].XMLAssinado());
  };
  bool enviado = false;
  std::string chave;
  try {
    enviado = GerarMDFe(*MDFeEmissao, d);
  } catch (const std::exception& e) {
    // The callback captures locals of this handler by reference, so it is cleared here and after a
    // normal return, before those locals go out of scope.
    MDFeEmissao->OnAntesDeEnviarLote = nullptr;
    mdfe::TWebServices& ws = MDFeEmissao->WebServices();
    mdfe::TManifestos& m = MDFeEmissao->Manifestos();
    // The key stays empty when the failure came before a manifest was in the list.
    if (m.Count() > 0) chave = m[0].NumID();
    // The receipt is stored before the outcome is judged, so a record that survives this failure
    // carries it for a query by receipt.
    pendentes.GuardarRecibo(chave, rtl::Trim(ws.Recepcao.Recibo));
    const int cStat = ws.RetRecepcao.cStat;
    // The number is already taken at the authority. The key of the document that holds it is
    // looked for in the manifest's message, the service's reason and the exception text.
    if (Duplicidade(cStat)) {
      const std::string duplicada =
          ChaveDuplicada(cStat, chave, {m.Count() > 0 ? m[0].Msg() : std::string(), ws.RetRecepcao.xMotivo, e.what()});
      // The authority holds a different document under this number, so the text signed just now is
      // not the one in force and its record goes.
      if (duplicada != chave) pendentes.Remover(chave);
      // Emptied before reconciling because the queries and Adotar work on this same list. The key
      // has already been copied out.
      m.Clear();
      switch (ReconciliarDuplicidade(pendentes, duplicada, "", Operacoes(), kPendenteMDFe)) {
        case TDesfechoDuplicidade::Adotado:
          accept();
          return;
        case TDesfechoDuplicidade::Parado:
          return;
        // Nothing could be adopted for the number, so control leaves the switch and the original
        // error is raised again below.
        case TDesfechoDuplicidade::NumeroUsado:
          break;
      }
    } else if (m.Count() > 0 && RecusaDefinitiva(m[0].cStat(), m[0].Confirmado(), ws.Recepcao.cStat)) {
      // A record is dropped only on a final refusal. After a timeout or another unclear failure it
      // stays, and the next press asks the authority about it.
      pendentes.Remover(chave);
    }
    throw;
  }
  MDFeEmissao->OnAntesDeEnviarLote = nullptr;
  // A false result without an exception removes no record, so ResolverPendentes looks at it on the
  // next press.
  if (!enviado) {
    MostrarErro("Erro no envio da MDF-e");
    return;
  }
  if (GravarAutorizado()) accept();
}

// Shared by the press that sent the manifest and the press that retries the write. True means that
// the dialog may close.
bool TFormMDFe::GravarAutorizado() {
  try {
    GravarMDFeAutorizado(*Banco, *MDFeEmissao, Razao);
  } catch (const EGravacaoIncompleta& e) {
    gravacaoPendente_ = true;
    MostrarErro(e.Message());
    return false;
  }
  gravacaoPendente_ = false;
  // Removed after the write has succeeded: an interruption between the two steps leaves a record
  // to settle, not an authorised manifest with no trace of it.
  if (pendentes_ && MDFeEmissao->Manifestos().Count() > 0) pendentes_->Remover(MDFeEmissao->Manifestos()[0].NumID());
  return true;
}

// Supplies the calls that the reconciliation makes on this dialog's component. The lambdas capture
// this, so the returned object must not outlive the dialog.
dfe::TOperacoesReconciliacao TFormMDFe::Operacoes() {
  dfe::TOperacoesReconciliacao op;
  op.Processado = [](int cStat) { return mdfe::TVstMDFe::StatusProcessado(cStat); };
  op.ConsultarChave = [this](const std::string& chave) {
    MDFeEmissao->Manifestos().Clear();
    mdfe::TMDFeConsulta& c = MDFeEmissao->WebServices().Consulta;
    c.SetChaveConsulta(chave);
    c.Executar();
    const mdfe::TProcMDFe& p = c.protMDFe();
    // A protocol counts only if its digits equal the key asked for. Otherwise protocolo_ is left
    // alone and Situacao receives a null protocol.
    const bool daChave = rtl::KeepDigits(p.chMDFe) == chave;
    if (daChave) {
      mdfe::CopiarProtocoloMDFe(*protocolo_, p);
      // The XML text of the element is taken from the raw answer and kept beside the parsed fields
      // for the merge in Adotar.
      protocolo_->XMLprotMDFe = dfe::ElementoBruto(c.RetornoServico, "protMDFe");
    }
    return Situacao(c, daChave ? &p : nullptr);
  };
  op.ConsultarRecibo = [this](const std::string& recibo, const std::string& chave) {
    MDFeEmissao->Manifestos().Clear();
    mdfe::TMDFeRecibo& r = MDFeEmissao->WebServices().Recibo;
    r.Recibo = recibo;
    r.Executar();
    const mdfe::TProtMDFeCollectionItem* achado = nullptr;
    // One receipt can answer for several manifests, so the one with this key is picked out. The
    // pointer refers to the service's own answer, hence the copy into protocolo_ below.
    for (const mdfe::TProtMDFeCollectionItem& p : r.MDFeRetorno().ProtMDFe)
      if (rtl::KeepDigits(p.chMDFe) == chave) achado = &p;
    if (achado) *protocolo_ = *achado;
    return Situacao(r, achado);
  };
  op.Adotar = [this](const dfe::TEnvioPendente& envio, const std::string& assinado, const dfe::TSituacaoAutoridade&) {
    Adotar(envio, assinado);
  };
  return op;
}

// The signed text that the authority's protocol confirms becomes the
// processed file, the row and the number, as after a send that was answered.
void TFormMDFe::Adotar(const dfe::TEnvioPendente&, const std::string& assinado) {
  mdfe::TManifestos& m = MDFeEmissao->Manifestos();
  m.Clear();
  m.LoadFromString(assinado);
  // Relies on protocolo_, so one of the two queries must have found this key just before. The
  // merge comes before the write, which takes the manifest from the component.
  mdfe::MesclarProtocoloMDFe(*MDFeEmissao, m, *protocolo_, MDFeEmissao->WebServices().Consulta.VersaoDados);
  // A failure keeps the pending record: the next press adopts it again.
  GravarMDFeAutorizado(*Banco, *MDFeEmissao, Razao, true);
  if (MDFeEmissao->DAMDFE() && m[0].Confirmado()) {
    // The row is already written at this point, so a printing failure becomes a warning; left to
    // propagate, it would make the adoption look failed.
    try {
      m[0].Imprimir();
    } catch (const std::exception& e) {
      MostrarAviso("O MDF-e foi autorizado, mas o DAMDFE não foi impresso: " + std::string(e.what()));
    }
  }
  m.Clear();
}

}  // namespace plugin
