/*
 * Classifies a customer as wholesaler, retailer or other from two activity texts and stores the
 * result in the customer's row. The dialog is opened either for the customer of the current order
 * or once for each matching invoice of a list, and receives the CPF or CNPJ that later selects the
 * row to update. Saving runs in the dialog's own transaction and closes it only after the update
 * has gone through.
 */
#include "plugin/customers/form_consulta_cnpj.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "plugin/services/conexao_propria.h"
#include "plugin/services/consulta_propria.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/prompter.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// Searches for word fragments, so "atacado" and "atacadista" both count. The second test runs
// after the first and overwrites it: "comércio atacadista e varejista" gives "VAREJISTA".
std::string Classe(std::string_view cnae) {
  const std::string t = rtl::AnsiLowerCase(cnae);
  std::string classe = "OUTRO";
  if (t.find("atacad") != std::string::npos) classe = "ATACADISTA";
  if (t.find("varej") != std::string::npos) classe = "VAREJISTA";
  return classe;
}

QLineEdit* Campo(QWidget* pai, const char* nome, bool somenteLeitura = true) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  e->setReadOnly(somenteLeitura);
  return e;
}

void MostrarConsultaCNPJ(hostdb::TIBDatabase& banco, const std::string& cnpj, QWidget* pai) {
  TFormConsultaCNPJ f(banco, cnpj, pai);
  f.exec();
}

}  // namespace

// The second activity is consulted only when the first gives "OUTRO": "transporte" followed by
// "comércio atacadista" yields "ATACADISTA".
std::string ClassificarEstabelecimento(std::string_view cnae1, std::string_view cnae2) {
  std::string classe = Classe(cnae1);
  if (classe == "OUTRO") classe = Classe(cnae2);
  return classe;
}

TFormConsultaCNPJ::TFormConsultaCNPJ(hostdb::TIBDatabase& banco, const std::string& cnpj, QWidget* pai)
    : QDialog(pai, Qt::Tool), banco_(banco) {
  setObjectName(QStringLiteral("FormConsultaCNPJ"));
  setWindowTitle(QStringLiteral("Consulta de CPF ou CNPJ"));
  setModal(true);

  auto* entrada = new QGroupBox(this);
  auto* le = new QGridLayout(entrada);
  ECNPJ = Campo(entrada, "ECNPJ", false);
  // A punctuated CNPJ such as 00.000.000/0000-00 takes exactly 18 characters.
  ECNPJ->setMaxLength(18);
  ECNPJ->setText(QString::fromStdString(cnpj));
  ECaptcha = Campo(entrada, "ECaptcha", false);
  // textEdited fires for the user's typing but not for setText, so the handler does not call
  // itself. setText moves the cursor to the end, hence the saved position, without which typing in
  // the middle would jump.
  connect(ECaptcha, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int pos = ECaptcha->cursorPosition();
    ECaptcha->setText(t.toUpper());
    ECaptcha->setCursorPosition(pos);
  });
  auto* painel = new QWidget(entrada);
  painel->setAutoFillBackground(true);
  QPalette branco = painel->palette();
  branco.setColor(QPalette::Window, Qt::white);
  painel->setPalette(branco);
  painel->setMinimumSize(180, 50);
  Image1 = new QLabel(painel);
  Image1->setObjectName(QStringLiteral("Image1"));
  (new QHBoxLayout(painel))->addWidget(Image1);
  LAtualizarCaptcha = new QLabel(QStringLiteral("Atualizar Captcha"), entrada);
  LAtualizarCaptcha->setObjectName(QStringLiteral("LAtualizarCaptcha"));
  CRemoverEspacos = new QCheckBox(QString::fromUtf8("Remover espaços duplos dos dados retornados"), entrada);
  CRemoverEspacos->setObjectName(QStringLiteral("CRemoverEspacos"));
  BtBuscar = new QPushButton(QStringLiteral("Consultar"), entrada);
  BtBuscar->setObjectName(QStringLiteral("BtBuscar"));
  BtGravar = new QPushButton(QStringLiteral("Gravar"), entrada);
  BtGravar->setObjectName(QStringLiteral("BtGravar"));
  // Inside a dialog, push buttons are auto-default and Enter could press one of them; that is
  // switched off so that Enter in a field does not save by accident.
  for (QPushButton* b : {BtBuscar, BtGravar}) b->setAutoDefault(false);
  le->addWidget(new QLabel(QStringLiteral("Digite o CPF ou CNPJ:"), entrada), 0, 0);
  le->addWidget(ECNPJ, 0, 1);
  le->addWidget(new QLabel(QStringLiteral("Digite o Captcha:"), entrada), 1, 0);
  le->addWidget(ECaptcha, 1, 1);
  le->addWidget(painel, 0, 2, 2, 1);
  le->addWidget(LAtualizarCaptcha, 2, 2);
  le->addWidget(CRemoverEspacos, 2, 0, 1, 2);
  le->addWidget(BtBuscar, 0, 3);
  le->addWidget(BtGravar, 1, 3);

  auto* resultado = new QWidget(this);
  auto* lr = new QFormLayout(resultado);
  // The table holds the addresses of the member pointers, and the loop below fills them in. The
  // names array runs parallel to it: index 8 pairs "UF:" with "EUF", so a row added to one must be
  // added at the same place in the other.
  const std::pair<const char*, QLineEdit**> campos[] = {
      {"Tipo de Empresa:", &ETipoEmpresa}, {"Nome/Razão Social:", &ENome}, {"Abertura:", &EAbertura},
      {"Endereço:", &EEndereco},           {"Número:", &ENumero},           {"Complemento:", &EComplemento},
      {"Bairro:", &EBairro},               {"Cidade:", &ECidade},           {"UF:", &EUF},
      {"CEP:", &ECEP},                     {"Situação:", &ESituacao},       {"Fantasia:", &EFantasia},
      {"CNAE1:", &ECNAE1},                 {"CNAE2:", &ECNAE2}};
  const char* const nomes[] = {"ETipoEmpresa", "ENome",  "EAbertura", "EEndereco", "ENumero",
                               "EComplemento", "EBairro", "ECidade",  "EUF",       "ECEP",
                               "ESituacao",    "EFantasia", "ECNAE1", "ECNAE2"};
  for (size_t i = 0; i < std::size(campos); ++i) {
    *campos[i].second = Campo(resultado, nomes[i]);
    lr->addRow(QString::fromUtf8(campos[i].first), *campos[i].second);
  }
  auto* cpf = new QGroupBox(QStringLiteral("Exclusivo para CPF"), this);
  auto* lc = new QFormLayout(cpf);
  EDigitoVerificador = Campo(cpf, "EDigitoVerificador");
  EHoraComprovante = Campo(cpf, "EHoraComprovante");
  ECodigoComprovante = Campo(cpf, "ECodigoComprovante");
  EDataNascimento = Campo(cpf, "EDataNascimento");
  lc->addRow(QStringLiteral("Digito Verificador:"), EDigitoVerificador);
  lc->addRow(QString::fromUtf8("Comprovante emitido às::"), EHoraComprovante);
  lc->addRow(QString::fromUtf8("Código de controle do comprovante::"), ECodigoComprovante);
  lc->addRow(QStringLiteral("Data de Nasc::"), EDataNascimento);

  BtFechar = new QPushButton(QStringLiteral("Fechar"), this);
  BtFechar->setObjectName(QStringLiteral("BtFechar"));
  BtFechar->setAutoDefault(false);
  auto* rodape = new QHBoxLayout;
  rodape->addStretch(1);
  rodape->addWidget(BtFechar);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(entrada);
  lay->addWidget(resultado);
  lay->addWidget(cpf);
  lay->addLayout(rodape);

  // A single shot of 100 ms lets the window appear before the first captcha step runs.
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, Protegido([this] { Timer1Timer(); }));
  connect(BtGravar, &QPushButton::clicked, this, Protegido([this] { BtGravarClick(); }));
  connect(BtFechar, &QPushButton::clicked, this, &QDialog::reject);
  // The filters let Enter in the captcha field act as a button press and make the label clickable,
  // as a QLabel has no clicked signal.
  ECaptcha->installEventFilter(this);
  LAtualizarCaptcha->installEventFilter(this);

  tr_ = std::make_unique<hostdb::TQuorIBTransaction>();
  q_ = std::make_unique<hostdb::TQuorIBQuery>();
}

// Defined here because the header only forward-declares the query and transaction types, and
// unique_ptr needs them complete to delete them.
TFormConsultaCNPJ::~TFormConsultaCNPJ() = default;

void TFormConsultaCNPJ::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Timer1->start();
}

void TFormConsultaCNPJ::Timer1Timer() {
  Timer1->stop();
  LAtualizarCaptchaClick();
  ECNPJ->setFocus();
}

// The registry behind the captcha and "Consultar" is not reachable from here.
void TFormConsultaCNPJ::LAtualizarCaptchaClick() {}

// Enter is consumed by returning true, so the dialog does not handle it a second time. The label's
// mouse release is acted upon and still passed on to the base class.
bool TFormConsultaCNPJ::eventFilter(QObject* o, QEvent* e) {
  if (o == ECaptcha && e->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(e)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      BtBuscar->click();
      return true;
    }
  }
  if (o == LAtualizarCaptcha && e->type() == QEvent::MouseButtonRelease) Proteger([this] { LAtualizarCaptchaClick(); });
  return QDialog::eventFilter(o, e);
}

void TFormConsultaCNPJ::BtGravarClick() {
  // With no activity read there is nothing to classify: "OUTRO" would be a guess.
  if (rtl::Trim(ECNAE1->text().toStdString()).empty() && rtl::Trim(ECNAE2->text().toStdString()).empty()) {
    MostrarInformacao("Consulte o CPF ou CNPJ antes de gravar: nenhuma atividade econômica foi informada.");
    return;
  }
  // The activity fields are read at the moment of saving, and a text naming neither trade is
  // stored as "OUTRO".
  const std::string classe =
      ClassificarEstabelecimento(ECNAE1->text().toStdString(), ECNAE2->text().toStdString());
  q_->Database = &banco_;
  q_->Transaction = tr_.get();
  tr_->SetDefaultDatabase(&banco_);
  // The customer is selected by what the field holds now, not by the value the dialog was opened
  // with. The text is compared as typed, so its punctuation must match the stored cpf_cnpj.
  EmTransacao(*tr_, [&] {
    q_->SetSQL({"update clientes set tipo_estabelecimento =:xtipo_estabelecimento where (cpf_cnpj =:xcpf_cnpj)"});
    q_->ParamByName("xtipo_estabelecimento").SetAsString(classe);
    q_->ParamByName("xcpf_cnpj").SetAsString(ECNPJ->text().toStdString());
    q_->ExecSQL();
  });
  // Comes last so that an exception from the update skips it and the dialog stays open.
  accept();
}

void BtCadastroClick(hostdb::TQuorIBDatabase& banco, const hostdb::TQuorIBQuery& pedidos, QWidget* pai) {
  if (!pedidos.Active() || pedidos.IsEmpty()) return;
  std::string cnpj;
  {
    // The inner block ends the lookup's own query before the modal dialog opens, so it is not held
    // while the user works.
    TConsultaPropria c(banco);
    c.Q.SetSQL({"select cpf_cnpj from clientes where codigo = :xCODIGO"});
    c.Q.ParamByName("xCODIGO").SetAsInteger(pedidos.FieldByName("COD_CLIENTE").AsInteger());
    c.Q.Open();
    // A customer that is not found leaves the text empty, and the dialog opens with a blank field
    // to fill in.
    if (!c.Q.IsEmpty()) cnpj = c.Q.Fields(0).AsString();
  }
  MostrarConsultaCNPJ(banco, cnpj, pai);
}

void AtualizarCadastros1Click(hostdb::TQuorIBDatabase& banco, hostdb::TQuorIBQuery& lista, QWidget* pai) {
  if (!lista.Active()) return;
  // Walks the caller's own dataset, so its cursor moves and ends past the last row. Each dialog is
  // modal: the next one opens when the current one closes, whether it was saved or not.
  for (lista.First(); !lista.Eof(); lista.Next()) {
    const std::string cnpj = lista.FieldByName("CNPJ").AsString();
    // In bare digits a CNPJ has 14 characters and passes, while a CPF has 11 and is skipped.
    // Customers that already have a type are left alone.
    if (cnpj.size() > 13 && lista.FieldByName("TIPO_ESTABELECIMENTO").AsString().empty())
      MostrarConsultaCNPJ(banco, cnpj, pai);
  }
}

}  // namespace plugin
