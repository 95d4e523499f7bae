/*
 * Builds the correction-letter dialog in code: the fixed usage conditions, an integer field for
 * the occurrence number, an upper-case memo and a running count of the characters left. Each
 * change of the memo runs MCorrecaoChange, which measures the text that Correcao returns, so the
 * count and the letter's text agree on line breaks. The two buttons only end the dialog as
 * accepted or rejected; the number and the text stay readable through the public members.
 */
#include "plugin/issued_invoices/events/form_carta_correcao.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "hostdb/controles_xp.h"
#include "rtl/text.h"

namespace plugin {

namespace {

const char* const kCondicoes =
    "Condições de uso da Carta de Correção:\n\n"
    "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de 1970, e "
    "pode ser utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro "
    "não esteja relacionado com:\n"
    "I - as variáveis que determinam o valor do imposto tais como: base de cálculo, alíquota, diferença de "
    "preço, quantidade, valor da operação ou da prestação;\n"
    "II - a correção de dados cadastrais que implique mudança do remetente ou do destinatário;\n"
    "III - a data de emissão ou de saída.";

}  // namespace

TFormCartaCorrecao::TFormCartaCorrecao(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("FormCartaCorrecao"));
  setWindowTitle(QString::fromUtf8("Carta de Correção"));
  auto* v = new QVBoxLayout(this);
  LCondicoes = new QLabel(QString::fromUtf8(kCondicoes), this);
  LCondicoes->setObjectName(QStringLiteral("LCondicoes"));
  LCondicoes->setWordWrap(true);
  LCondicoes->setFrameShape(QFrame::StyledPanel);
  LCondicoes->setMargin(6);
  v->addWidget(LCondicoes);

  auto* numero = new QHBoxLayout;
  numero->addWidget(new QLabel(QString::fromUtf8("Número da Ocorrência:"), this));
  ENumeroOcorrencia = new hostdb::TEditXP(this);
  ENumeroOcorrencia->setObjectName(QStringLiteral("ENumeroOcorrencia"));
  ENumeroOcorrencia->EditType = hostdb::etInteger;
  ENumeroOcorrencia->setMaximumWidth(80);
  numero->addWidget(ENumeroOcorrencia);
  numero->addStretch(1);
  v->addLayout(numero);

  v->addWidget(new QLabel(QString::fromUtf8("Correção:"), this));
  MCorrecao = new hostdb::TMemoXP(this);
  MCorrecao->setObjectName(QStringLiteral("MCorrecao"));
  MCorrecao->CharCase = hostdb::ecUpperCase;
  v->addWidget(MCorrecao, 1);
  // The starting text is what MCorrecaoChange gives for an empty memo, 1000 - 0, as no change has
  // yet run it.
  LCaracteres = new QLabel(QString::fromUtf8("Mínimo 15 - Restam: 1000"), this);
  LCaracteres->setObjectName(QStringLiteral("LCaracteres"));
  v->addWidget(LCaracteres);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  BtEnviar = new QPushButton(QStringLiteral("Enviar"), this);
  BtEnviar->setObjectName(QStringLiteral("BtEnviar"));
  BtFechar = new QPushButton(QStringLiteral("Fechar"), this);
  BtFechar->setObjectName(QStringLiteral("BtFechar"));
  botoes->addWidget(BtEnviar);
  botoes->addWidget(BtFechar);
  v->addLayout(botoes);
  // Esc rejects, as every dialog does.
  connect(BtEnviar, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtFechar, &QPushButton::clicked, this, &QDialog::reject);
  // Connected after LCaracteres was created, because the handler writes to that label.
  connect(MCorrecao, &QPlainTextEdit::textChanged, this, [this] { MCorrecaoChange(); });
  resize(560, 460);
}

std::string TFormCartaCorrecao::Correcao() const {
  std::string texto = MCorrecao->toPlainText().toStdString();
  // toPlainText separates lines with a lone LF, so the replacement cannot double a CR.
  return rtl::StringReplace(texto, "\n", "\r\n");
}

void TFormCartaCorrecao::MCorrecaoChange() {
  // Measures the CR LF form, so a line break costs two characters: "AB", a break and "CD" make 6
  // and leave 994.
  const int restam = kMaximo - static_cast<int>(rtl::Utf8Length(Correcao()));
  LCaracteres->setText(QString::fromUtf8("Mínimo 15 - Restam: ") + QString::number(restam));
}

}  // namespace plugin
