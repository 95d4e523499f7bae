/*
 * Edits one issuer's row of settings in a tabbed dialog and writes it back with a single UPDATE.
 * BtNotaClick drives it: the row is read once, Carregar copies it into the controls, the modal
 * loop runs, and Gravar is called only when the dialog was accepted. The same row goes to both
 * methods, because an empty password field means "unchanged" and Gravar then needs the value read
 * at opening. Some lists are stored by their text and others by position, so the entries made in
 * the constructor are part of the data format.
 */
#include "plugin/configuration/form_config_nfe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/configuration/emitente.h"
#include "plugin/configuration/protecao_senhas.h"
#include "plugin/services/conexao_propria.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/servicos_janela.h"
#include "plugin/shell/controles.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/prompter.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace plugin {

namespace {

// The position in this list is never stored: Carregar finds the entry by its exact text and Gravar
// writes the text shown. Entries may be reordered, but a changed spelling would no longer match
// rows already saved.
const char* const kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                            "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

QToolButton* BotaoArquivo(QWidget* pai, const char* nome) {
  auto* b = Controle<QToolButton>(pai, nome);
  b->setText(QStringLiteral("..."));
  return b;
}

// The stretch of 1 gives the spare width to the field and leaves the button at its natural size.
// The layout is made without a parent; the form row it is added to takes ownership.
QHBoxLayout* ComBotao(QLineEdit* e, QToolButton* b) {
  auto* l = new QHBoxLayout;
  l->addWidget(e, 1);
  l->addWidget(b);
  return l;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The item equal to the text, or none.
void Escolher(QComboBox* c, const std::string& texto) { c->setCurrentIndex(c->findText(Q(texto), Qt::MatchExactly)); }

// Carregar compares with exactly "SIM", so the affirmative spelling must not change; whatever else
// is stored reads as unchecked.
const char* SimNao(bool v) { return v ? "SIM" : "NÃO"; }

// The stored form of a password: a typed one protected; an empty field keeps
// the value read at opening, protected when it was still plain.
std::string SenhaGravada(const QLineEdit* campo, const TLinhaEmitente& linha, const char* coluna) {
  const std::string digitada = S(campo->text());
  if (!digitada.empty()) return ProtegerSenha(digitada, coluna);
  const std::string lida = Coluna(linha, coluna);
  // A value already protected goes back as it was read, without being opened. A password this
  // station cannot read therefore survives a save of the other settings.
  return SenhaEmClaro(lida) ? ProtegerSenha(lida, coluna) : lida;
}

}  // namespace

// The constructor only builds and wires the controls; they show the issuer's data after Carregar.
// Qt's parent-child tree owns the widgets, so the raw pointers stay valid as long as the dialog
// and need no delete.
TFormConfigNFe::TFormConfigNFe(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("FormConfigNFe"));
  setWindowTitle(QStringLiteral("Configurar NFe"));
  setModal(true);
  Paginas = Controle<QTabWidget>(this, "PageControl1");

  // Each page is created without a parent, and addTab hands it to the tab widget, which then
  // destroys it.
  auto* certificado = new QWidget;
  auto* lc = new QFormLayout(certificado);
  edtCaminho = Controle<QLineEdit>(certificado, "edtCaminho");
  sbtnCaminhoCert = BotaoArquivo(certificado, "sbtnCaminhoCert");
  edtSenha = Controle<QLineEdit>(certificado, "edtSenha");
  edtSenha->setEchoMode(QLineEdit::Password);
  lc->addRow(QStringLiteral("Caminho"), ComBotao(edtCaminho, sbtnCaminhoCert));
  lc->addRow(QStringLiteral("Senha"), edtSenha);
  Paginas->addTab(certificado, QStringLiteral("Certificado"));

  auto* geral = new QWidget;
  auto* lg = new QFormLayout(geral);
  // These texts are stored as they stand and found again by exact match. "Retrato" also has to
  // keep the letters "retrato", which is what PaginaRetrato looks for.
  cbDanfe = CriarLista(geral, "cbDanfe", {"Retrato", "Paisagem"});
  // Here the position is what gets stored: choosing teSCAN writes "2", and "2" selects teSCAN
  // again. Inserting or moving an entry would change the meaning of the saved rows.
  cbFormaEmissao = CriarLista(geral, "cbFormaEmissao", {"teNormal", "teContingencia", "teSCAN", "teDPEC", "teFSDA",
                                                   "teSVCAN", "teSVCRS", "teSVCSP", "teOffLine"});
  edtLogoMarca = Controle<QLineEdit>(geral, "edtLogoMarca");
  sbtnLogoMarca = BotaoArquivo(geral, "sbtnLogoMarca");
  ckSalvar = Controle<QCheckBox>(geral, "ckSalvar");
  ckSalvar->setText(QStringLiteral("Salvar Arquivos de Envio e Resposta"));
  edtPathLogs = Controle<QLineEdit>(geral, "edtPathLogs");
  sbtnPathSalvar = BotaoArquivo(geral, "sbtnPathSalvar");
  lg->addRow(QStringLiteral("DANFE"), cbDanfe);
  lg->addRow(QString::fromUtf8("Forma Emissão"), cbFormaEmissao);
  lg->addRow(QStringLiteral("Logo Marca"), ComBotao(edtLogoMarca, sbtnLogoMarca));
  lg->addRow(ckSalvar);
  lg->addRow(ComBotao(edtPathLogs, sbtnPathSalvar));
  Paginas->addTab(geral, QStringLiteral("Geral"));

  auto* webservice = new QWidget;
  auto* lw = new QVBoxLayout(webservice);
  auto* destino = new QFormLayout;
  cbUF = Controle<QComboBox>(webservice, "cbUF");
  for (const char* uf : kUFs) cbUF->addItem(QString::fromLatin1(uf));
  // "Producao" is written without accents because AmbienteDoEmitente searches the lower-cased text
  // for "producao"; an accented spelling would not be taken as production.
  cbAmbiente = CriarLista(webservice, "cbAmbiente", {"Teste", "Producao"});
  ckVisualizar = Controle<QCheckBox>(webservice, "ckVisualizar");
  ckVisualizar->setText(QStringLiteral("Visualizar Mensagem"));
  destino->addRow(QStringLiteral("Selecione UF de Destino:"), cbUF);
  destino->addRow(QStringLiteral("Selecione o Ambiente de Destino:"), cbAmbiente);
  destino->addRow(ckVisualizar);
  lw->addLayout(destino);
  auto* proxy = new QGroupBox(QStringLiteral("Proxy"), webservice);
  auto* lp = new QFormLayout(proxy);
  edtProxyHost = Controle<QLineEdit>(proxy, "edtProxyHost");
  edtProxyPorta = Controle<QLineEdit>(proxy, "edtProxyPorta");
  edtProxyUser = Controle<QLineEdit>(proxy, "edtProxyUser");
  edtProxySenha = Controle<QLineEdit>(proxy, "edtProxySenha");
  edtProxySenha->setEchoMode(QLineEdit::Password);
  lp->addRow(QStringLiteral("Host"), edtProxyHost);
  lp->addRow(QStringLiteral("Porta"), edtProxyPorta);
  lp->addRow(QString::fromUtf8("Usuário"), edtProxyUser);
  lp->addRow(QStringLiteral("Senha"), edtProxySenha);
  lw->addWidget(proxy);
  lw->addStretch(1);
  Paginas->addTab(webservice, QStringLiteral("WebService"));

  auto* outros = new QWidget;
  auto* lo = new QFormLayout(outros);
  // Both Carregar and Gravar rely on the positions: 0 is "SIM" and 1 is "NÃO".
  CCat = CriarLista(outros, "CCat", {"SIM", "NÃO"});
  lo->addRow(QStringLiteral("Usar CAT:"), CCat);
  Paginas->addTab(outros, QStringLiteral("Outros"));

  BtSalvar = Controle<QPushButton>(this, "BtSalvar");
  BtSalvar->setText(QStringLiteral("Salvar"));
  BtFechar = Controle<QPushButton>(this, "BtFechar");
  BtFechar->setText(QStringLiteral("Fechar"));
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  botoes->addWidget(BtSalvar);
  botoes->addWidget(BtFechar);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Paginas, 1);
  lay->addLayout(botoes);
  resize(520, 360);

  // Accepting only closes the dialog with a result code. The database is written afterwards by
  // BtNotaClick, once exec has returned.
  connect(BtSalvar, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtFechar, &QPushButton::clicked, this, &QDialog::reject);
  connect(sbtnCaminhoCert, &QToolButton::clicked, this, Protegido([this] { sbtnCaminhoCertClick(); }));
  connect(sbtnLogoMarca, &QToolButton::clicked, this, Protegido([this] { sbtnLogoMarcaClick(); }));
  connect(sbtnPathSalvar, &QToolButton::clicked, this, Protegido([this] { sbtnPathSalvarClick(); }));
}

namespace {

// A stored password this installation's key does not open is typed again here.
void Aviso(QLineEdit* campo, const TLinhaEmitente& linha, const char* coluna) {
  // The hint goes in as placeholder text, which text() does not return. The field still counts as
  // empty in SenhaGravada, so a notice can never be saved as a password.
  campo->clear();
  campo->setPlaceholderText(SenhaIlegivel(linha, coluna)
                                ? QString::fromUtf8("senha gravada ilegível nesta estação: digite-a novamente")
                                : QStringLiteral("em branco: mantém a senha gravada"));
}

}  // namespace

void TFormConfigNFe::Carregar(const TLinhaEmitente& linha) {
  auto col = [&](const char* nome) { return Coluna(linha, nome); };
  edtCaminho->setText(Q(col("CERTIFICADO_CAMINHO")));
  Aviso(edtSenha, linha, kColunaSenhaCertificado);
  // A stored text that is not in the list gives index -1, so the combo shows no selection instead
  // of a wrong one.
  Escolher(cbDanfe, col("DANFE_PAGINA"));
  // A text that is no number, or a number outside the list, falls back to 0 (teNormal). With nine
  // entries "8" selects teOffLine, while "9" and "-1" both become 0.
  int forma = 0;
  if (!rtl::TryStrToInt(col("FORMA_EMISSAO"), forma) || forma < 0 || forma >= cbFormaEmissao->count()) forma = 0;
  cbFormaEmissao->setCurrentIndex(forma);
  edtLogoMarca->setText(Q(col("LOGOMARCA")));
  ckSalvar->setChecked(col("SALVAR_RESPOSTA") == "SIM");
  edtPathLogs->setText(Q(col("CAMINHO_RESPOSTA")));
  Escolher(cbUF, col("WEBSERVICE_UF"));
  Escolher(cbAmbiente, col("WEBSERVICE_AMBIENTE"));
  ckVisualizar->setChecked(col("VISUALIZAR_MSG") == "SIM");
  edtProxyHost->setText(Q(col("PROXY_HOST")));
  edtProxyPorta->setText(Q(col("PROXY_PORTA")));
  edtProxyUser->setText(Q(col("PROXY_USUARIO")));
  Aviso(edtProxySenha, linha, kColunaSenhaProxy);
  // Everything except an exact "SIM", an empty column included, is shown as "NÃO".
  CCat->setCurrentIndex(col("CAT") == "SIM" ? 0 : 1);
}

// Runs in two stages: first the values that can fail, then the parameters and the update. The "0"
// put before the port makes an empty field 0 and leaves a number as it is ("08080" is 8080), while
// letters in it raise an error.
void TFormConfigNFe::Gravar(hostdb::TIBDatabase& banco, const std::string& razao, const TLinhaEmitente& linha) {
  // Every value is made before the transaction: a bad port writes nothing.
  const int porta = rtl::StrToInt("0" + S(edtProxyPorta->text()));
  // The column name is the context the password is bound to, so it must be the same one used later
  // to open the value. Swapping the two constants would store passwords that no longer open.
  const std::string senhaCertificado = SenhaGravada(edtSenha, linha, kColunaSenhaCertificado);
  const std::string senhaProxy = SenhaGravada(edtProxySenha, linha, kColunaSenhaProxy);

  // The transaction is declared before the query that points to it. Locals are destroyed in
  // reverse order, so the query goes first and never holds a dangling pointer.
  hostdb::TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&banco);
  hostdb::TQuorIBQuery q;
  q.Database = &banco;
  q.Transaction = &tr;
  // NUMERO_NFE is left alone: an invoice sent while the dialog was open keeps its number.
  q.SetSQL({"UPDATE EMITENTE_NFE SET", "CERTIFICADO_CAMINHO=:xCERTIFICADO_CAMINHO,",
            "CERTIFICADO_SENHA=:xCERTIFICADO_SENHA,", "DANFE_PAGINA=:xDANFE_PAGINA,", "FORMA_EMISSAO=:xFORMA_EMISSAO,",
            "LOGOMARCA=:xLOGOMARCA,", "SALVAR_RESPOSTA=:xSALVAR_RESPOSTA,", "CAMINHO_RESPOSTA=:xCAMINHO_RESPOSTA,",
            "WEBSERVICE_UF=:xWEBSERVICE_UF,", "WEBSERVICE_AMBIENTE=:xWEBSERVICE_AMBIENTE,",
            "VISUALIZAR_MSG=:xVISUALIZAR_MSG,", "PROXY_HOST=:xPROXY_HOST,", "PROXY_PORTA=:xPROXY_PORTA,",
            "PROXY_USUARIO=:xPROXY_USUARIO,", "PROXY_SENHA=:xPROXY_SENHA,", "CAT=:xCAT", "WHERE RAZAO =:xRAZAO"});
  q.ParamByName("xCERTIFICADO_CAMINHO").SetAsString(S(edtCaminho->text()));
  q.ParamByName("xCERTIFICADO_SENHA").SetAsString(senhaCertificado);
  q.ParamByName("xDANFE_PAGINA").SetAsString(S(cbDanfe->currentText()));
  // A combo without a selection reports -1; the max turns that into 0, the first form.
  q.ParamByName("xFORMA_EMISSAO").SetAsString(rtl::IntToStr(std::max(0, cbFormaEmissao->currentIndex())));
  q.ParamByName("xLOGOMARCA").SetAsString(S(edtLogoMarca->text()));
  q.ParamByName("xSALVAR_RESPOSTA").SetAsString(SimNao(ckSalvar->isChecked()));
  q.ParamByName("xCAMINHO_RESPOSTA").SetAsString(S(edtPathLogs->text()));
  q.ParamByName("xWEBSERVICE_UF").SetAsString(S(cbUF->currentText()));
  q.ParamByName("xWEBSERVICE_AMBIENTE").SetAsString(S(cbAmbiente->currentText()));
  q.ParamByName("xVISUALIZAR_MSG").SetAsString(SimNao(ckVisualizar->isChecked()));
  q.ParamByName("xPROXY_HOST").SetAsString(S(edtProxyHost->text()));
  q.ParamByName("xPROXY_PORTA").SetAsInteger(porta);
  q.ParamByName("xPROXY_USUARIO").SetAsString(S(edtProxyUser->text()));
  q.ParamByName("xPROXY_SENHA").SetAsString(senhaProxy);
  q.ParamByName("xCAT").SetAsString(CCat->currentIndex() == 1 ? "NÃO" : "SIM");
  // RAZAO alone selects the row, and it comes from the caller instead of a control, so nothing
  // typed in the dialog can redirect the update.
  q.ParamByName("xRAZAO").SetAsString(razao);
  // The parameters are already filled here, which leaves the UPDATE as the only work done inside
  // the transaction.
  EmTransacao(tr, [&] {
    q.ExecSQL();
  });
}

// A cancelled prompt or an empty answer leaves the current path in place; the two other pickers
// follow the same rule.
void TFormConfigNFe::sbtnCaminhoCertClick() {
  TPrompt p{TTipoPrompt::AbrirArquivo, "Selecione o Certificado", "", rtl::HostFolder(),
            "Arquivos PFX (*.pfx);;Todos os Arquivos (*.*)"};
  const TResposta r = Prompter().Perguntar(p);
  if (r.aceito && !r.valor.empty()) edtCaminho->setText(Q(r.valor));
}

void TFormConfigNFe::sbtnLogoMarcaClick() {
  TPrompt p{TTipoPrompt::AbrirArquivo, "Selecione o Logo", "", rtl::HostFolder(),
            "Arquivos JPG (*.jpg);;Todos os Arquivos (*.*)"};
  const TResposta r = Prompter().Perguntar(p);
  if (r.aceito && !r.valor.empty()) edtLogoMarca->setText(Q(r.valor));
}

void TFormConfigNFe::sbtnPathSalvarClick() {
  // The picker opens at the folder already chosen, or at the host's folder when the field is
  // empty.
  const std::string inicio = edtPathLogs->text().isEmpty() ? rtl::HostFolder() : S(edtPathLogs->text());
  TPrompt p{TTipoPrompt::EscolherPasta, "Selecione a Pasta", "", inicio, ""};
  const TResposta r = Prompter().Perguntar(p);
  if (r.aceito && !r.valor.empty()) edtPathLogs->setText(Q(r.valor));
}

// The row read here is a snapshot used for both filling and saving. The issuer's key is asked for
// only after the dialog closes, so the selection must still be the issuer whose row was read;
// otherwise the kept passwords would go to another row.
void BtNotaClick(const TServicosJanela& w) {
  LigarImpressora(*w.NfeConsulta);
  const TLinhaEmitente linha = w.LerEmitente();
  TFormConfigNFe f(w.Janela);
  f.Carregar(linha);
  if (f.exec() != QDialog::Accepted) return;
  f.Gravar(*w.AIBZendro, w.ChaveEmitente(), linha);
}

}  // namespace plugin
