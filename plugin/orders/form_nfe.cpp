/*
 * Runs the dialog that turns one order into an authorised invoice. A press of BtCriar first
 * settles earlier sends whose answer was lost, then Enviar gathers the fields, generates and
 * sends, and GravarAutorizada writes the rows; a duplicate number loops back with the next one.
 * The signed XML enters pendentes_ before it goes out and leaves once the outcome is final, so
 * that Operacoes and Adotar can finish an interrupted send on a later press. The databases, the
 * issuer and the order's data sets must be set before the buttons are used. PrepararDados and
 * AplicarDados serve a second dialog, whose choices change only the loaded items.
 */
#include "plugin/orders/form_nfe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

#include "hostdb/ib_database.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/zendro_consts.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/nfe_consulta.h"
#include "nfe/services/nfe_recibo.h"
#include "nfe/services/nfe_web_service.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/web_services.h"
#include "plugin/invoice/gerar_nfe.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/orders/form_dados.h"
#include "plugin/services/envios_pendentes.h"
#include "plugin/services/gravacao_incompleta.h"
#include "plugin/services/salvar_nfe.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/prompter.h"
#include "plugin/shell/retencao_entrada.h"
#include "rtl/ini.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// Q and S convert as UTF-8 in both directions, so accented text survives the trip between the
// widgets and the std::string side.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

const char* const kUFs[27] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                              "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// The parent given here owns the widget and deletes it, so the form's raw pointers are never
// deleted by hand.
template <class W>
W* Criar(QWidget* pai, const char* nome) {
  W* w = new W(pai);
  w->setObjectName(QString::fromLatin1(nome));
  return w;
}

// Reads an amount typed the Brazilian way: dots are thousands marks and are dropped, the comma is
// the decimal mark. "1.234,50" becomes "1234,50" and parses as 1234.50. An empty or blank field
// gives a default Currency without reaching Parse.
rtl::Currency Valor(const QLineEdit* e) {
  rtl::Currency v;
  std::string t = rtl::StringReplace(rtl::Trim(S(e->text())), ".", "");
  if (t.empty()) return v;
  return rtl::Currency::Parse(t, ',');
}

}  // namespace

TFormNFe::TFormNFe()
    : NfeEmissao(std::make_unique<nfe::TVstNFe>()),
      Veiculos(std::make_unique<rtl::TClientDataSet>()),
      Motoristas(std::make_unique<rtl::TClientDataSet>()),
      transacao_(std::make_unique<hostdb::TQuorIBTransaction>()),
      consulta_(std::make_unique<hostdb::TQuorIBQuery>()),
      protocolo_(std::make_unique<nfe::TProtocoloRecebido>()) {
  setObjectName("FormNFe");
  setWindowTitle(QStringLiteral("Emitir NF-e"));
  auto* g = new QGridLayout(this);
  int linha = 0;
  // linha is captured by reference, so each ++linha below moves the labels and fields that follow
  // to the next grid row. The label takes the given column and the widget the one to its right.
  auto rotulo = [&](const char* texto, QWidget* w, int coluna = 0) {
    g->addWidget(new QLabel(QString::fromUtf8(texto), this), linha, coluna);
    g->addWidget(w, linha, coluna + 1);
  };
  ENumero = Criar<QLineEdit>(this, "ENumero");
  rotulo("Número:", ENumero);
  COperacao = Criar<QComboBox>(this, "COperacao");
  rotulo("Natureza da Operação:", COperacao, 2);
  ++linha;
  CEntSaida = Criar<QComboBox>(this, "CEntSaida");
  CEntSaida->addItems({"SAIDA", "ENTRADA"});
  rotulo("Operação:", CEntSaida);
  CFinalidade = Criar<QComboBox>(this, "CFinalidade");
  CFinalidade->addItems({"NORMAL", "COMPLEMENTAR", "AJUSTE", "DEVOLUCAO"});
  rotulo("Finalidade:", CFinalidade, 2);
  ++linha;
  CTipoTransp = Criar<QComboBox>(this, "CTipoTransp");
  // Filling an empty combo box moves its index from -1 to 0 and emits currentIndexChanged. Nothing
  // is connected yet, which matters: CTipoTranspChange would use CTransportador and
  // ECPFTransportador, still null at this point.
  CTipoTransp->addItems({"EMITENTE", QString::fromUtf8("DESTINATÁRIO")});
  rotulo("Tipo Transp:", CTipoTransp);
  ++linha;
  CTransportador = Criar<QComboBox>(this, "CTransportador");
  CTransportador->setEditable(true);
  rotulo("Transportador:", CTransportador);
  CRepetirTransportador = Criar<QCheckBox>(this, "CRepetirTransportador");
  CRepetirTransportador->setText("Repetir");
  g->addWidget(CRepetirTransportador, linha, 2);
  ++linha;
  ECPFTransportador = Criar<QLineEdit>(this, "ECPFTransportador");
  rotulo("CPF / Transportador:", ECPFTransportador);
  ++linha;
  CVeiculo = Criar<QComboBox>(this, "CVeiculo");
  CVeiculo->setEditable(true);
  rotulo("Veículo:", CVeiculo);
  CUFPlaca = Criar<QComboBox>(this, "CUFPlaca");
  for (const char* uf : kUFs) CUFPlaca->addItem(uf);
  CUFPlaca->setCurrentText("RN");
  g->addWidget(CUFPlaca, linha, 2);
  CRepetirVeiculo = Criar<QCheckBox>(this, "CRepetirVeiculo");
  CRepetirVeiculo->setText("Repetir");
  g->addWidget(CRepetirVeiculo, linha, 3);
  ++linha;
  EQuantidade = Criar<QLineEdit>(this, "EQuantidade");
  rotulo("Quantidade:", EQuantidade);
  EEspecie = Criar<QLineEdit>(this, "EEspecie");
  EEspecie->setText("VOLUMES");
  rotulo("Espécie:", EEspecie, 2);
  ++linha;
  EMarca = Criar<QLineEdit>(this, "EMarca");
  rotulo("Marca:", EMarca);
  ENumeracao = Criar<QLineEdit>(this, "ENumeracao");
  rotulo("Numeração:", ENumeracao, 2);
  ++linha;
  EPesoBruto = Criar<QLineEdit>(this, "EPesoBruto");
  EPesoBruto->setText("0,0000");
  rotulo("Peso Bruto:", EPesoBruto);
  EPesoLiquido = Criar<QLineEdit>(this, "EPesoLiquido");
  EPesoLiquido->setText("0,0000");
  rotulo("Peso Líquido:", EPesoLiquido, 2);
  ++linha;
  EDesconto = Criar<QLineEdit>(this, "EDesconto");
  EDesconto->setText("0,00");
  rotulo("Desconto (%):", EDesconto);
  ++linha;
  CFilial = Criar<QCheckBox>(this, "CFilial");
  CFilial->setText("Nota para Filial");
  g->addWidget(CFilial, linha, 0, 1, 2);
  CDanfe = Criar<QCheckBox>(this, "CDanfe");
  CDanfe->setText("Imprimir DANFE diretamente");
  g->addWidget(CDanfe, linha, 2, 1, 2);
  ++linha;
  MInfo = Criar<QPlainTextEdit>(this, "MInfo");
  g->addWidget(new QLabel(QString::fromUtf8("Informações Adicionais:"), this), linha++, 0, 1, 4);
  g->addWidget(MInfo, linha++, 0, 1, 4);
  BtCriar = Criar<QPushButton>(this, "BtCriar");
  BtCriar->setText("Enviar");
  BtAlterar = Criar<QPushButton>(this, "BtAlterar");
  BtAlterar->setText("Alterar Dados");
  BtPeso = Criar<QPushButton>(this, "BtPeso");
  BtPeso->setText("Calcular Peso");
  BtFechar = Criar<QPushButton>(this, "BtFechar");
  BtFechar->setText("Fechar");
  g->addWidget(BtCriar, linha, 0);
  g->addWidget(BtAlterar, linha, 1);
  g->addWidget(BtPeso, linha, 2);
  g->addWidget(BtFechar, linha, 3);

  // Widgets listed here go through eventFilter, which moves on at Enter and limits what can be
  // typed. MInfo is left out on purpose of its line breaks: there Enter must start a new line, and
  // Enviar splits the text at them.
  for (QWidget* w : std::initializer_list<QWidget*>{ENumero, COperacao, CTipoTransp, CEntSaida, CFinalidade,
                                                    CUFPlaca, ECPFTransportador, EQuantidade, EEspecie, EMarca,
                                                    ENumeracao, EPesoBruto, EPesoLiquido, EDesconto})
    w->installEventFilter(this);
  CTransportador->installEventFilter(this);
  CVeiculo->installEventFilter(this);

  connect(CTransportador, &QComboBox::currentTextChanged, this, Protegido([this] { CTransportadorChange(); }));
  connect(CVeiculo, &QComboBox::currentTextChanged, this, Protegido([this] { CVeiculoChange(); }));
  connect(CTipoTransp, &QComboBox::currentIndexChanged, this, Protegido([this] { CTipoTranspChange(); }));
  connect(CFinalidade, &QComboBox::activated, this, Protegido([this] { CFinalidadeClick(); }));
  connect(BtCriar, &QPushButton::clicked, this, Protegido([this] { BtCriarClick(); }));
  connect(BtAlterar, &QPushButton::clicked, this, Protegido([this] { BtAlterarClick(); }));
  connect(BtPeso, &QPushButton::clicked, this, Protegido([this] { BtPesoClick(); }));
  connect(BtFechar, &QPushButton::clicked, this, &QDialog::close);
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
TFormNFe::~TFormNFe() = default;

// Drops the return references of an earlier showing, then looks up the carrier already in the
// field so that its CPF is filled in. With a default driver and a default vehicle both known,
// typing starts at the quantity; otherwise at the carrier.
void TFormNFe::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Proteger([this] {
    ChaveDevolucao.clear();
    NumeroDevolucao.clear();
    CTransportadorChange();
    const TEstadoPlugin& est = Estado();
    if (!est.motoristaPadrao.empty() && !est.veiculoPadrao.empty())
      EQuantidade->setFocus();
    else
      CTransportador->setFocus();
  });
}

// Returning true swallows the key and false lets the widget have it. The order of the tests
// counts: Enter is handled first for every filtered widget, then the free-text fields are let
// through, and what remains accepts digits, Backspace and keys that carry no text, such as the
// arrows.
bool TFormNFe::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  auto* k = static_cast<QKeyEvent*>(e);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  if (enter) {
    focusNextChild();
    return true;
  }
  // The carrier, the vehicle and the volume's kind and brand are texts (the schema takes letters).
  if (o == CTransportador || o == CVeiculo || o == EEspecie || o == EMarca) return false;
  const QString t = k->text();
  const bool digito = t.size() == 1 && t[0] >= '0' && t[0] <= '9';
  if (digito || k->key() == Qt::Key_Backspace || t.isEmpty()) return false;
  // Weights and the discount are amounts ("0,0000"): one decimal comma.
  if (t == "," && (o == EPesoBruto || o == EPesoLiquido || o == EDesconto)) {
    // Selected text is about to be replaced, so a comma inside it does not count. With all of
    // "0,0000" selected nothing remains and the comma is accepted; with only the last zero
    // selected "0,000" remains and a second comma is refused.
    const auto* e = static_cast<QLineEdit*>(o);
    QString resto = e->text();
    if (e->hasSelectedText()) resto.remove(e->selectionStart(), e->selectedText().size());
    if (!resto.contains(',')) return false;
  }
  QApplication::beep();
  return true;
}

// Runs on each change of the text, also while the user is still typing. If "JOSE" is a driver, his
// CPF is filled in and remembered; going on to "JOSE S" finds nobody and clears it. A CPF typed by
// hand differs from the remembered one and is kept.
void TFormNFe::CTransportadorChange() {
  if (Motoristas->Active() && Motoristas->Locate("NOME", rtl::Variant(S(CTransportador->currentText())))) {
    cpfDoMotorista_ = Motoristas->FieldByName("CPF_CNPJ").AsString();
    ECPFTransportador->setText(Q(cpfDoMotorista_));
  } else if (!cpfDoMotorista_.empty() && S(ECPFTransportador->text()) == cpfDoMotorista_) {
    // Another carrier than the driver whose CPF was filled in: that CPF is not its own.
    ECPFTransportador->clear();
    cpfDoMotorista_.clear();
  }
}

// A state that is not in the list makes findText return -1, which leaves CUFPlaca without a
// selection; Enviar then stops and asks for the state. A plate that is not registered leaves the
// chosen state as it is.
void TFormNFe::CVeiculoChange() {
  if (Veiculos->Active() && Veiculos->Locate("PLACA", rtl::Variant(S(CVeiculo->currentText()))))
    CUFPlaca->setCurrentIndex(CUFPlaca->findText(Q(Veiculos->FieldByName("UF_PLACA").AsString())));
}

// The name is emptied first, which already runs CTransportadorChange, and then the CPF is cleared
// outright, so one typed by hand goes too. Disabling the fields has a second effect: Enviar tests
// it and then neither demands a CPF nor stores the carrier or vehicle as default.
void TFormNFe::CTipoTranspChange() {
  CTransportador->setCurrentText("");
  ECPFTransportador->clear();
  if (CTipoTransp->currentIndex() == 1) CTransportador->setCurrentText("O PROPRIO");
  const bool emitente = CTipoTransp->currentIndex() == 0;
  for (QWidget* w : std::initializer_list<QWidget*>{CTransportador, ECPFTransportador, CRepetirTransportador,
                                                    CRepetirVeiculo})
    w->setEnabled(emitente);
}

// Connected to activated, which fires when the user picks an entry, even the current one, so
// picking DEVOLUCAO again allows the answers to be corrected. Cancelling a question empties its
// value instead of keeping the previous one.
void TFormNFe::CFinalidadeClick() {
  if (CFinalidade->currentText() != "DEVOLUCAO") return;
  std::string chave, numero;
  ChaveDevolucao = InputQuery("Devolução", "Chave da NF-e Referenciada", chave) ? chave : "";
  NumeroDevolucao = InputQuery("Devolução", "Número da NF-e Referenciada", numero) ? numero : "";
}

void TFormNFe::BtCriarClick() {
  TRetencaoEntrada retencao(this);
  // The invoice is authorised and still loaded: only its rows are missing.
  if (gravacaoPendente_) {
    if (GravarAutorizada()) accept();
    return;
  }
  if (!ResolverPendentes()) return;
  // Only Duplicado leads to another round. Starting at 100, the rounds send 100 to 104; on the
  // fifth, numero is 104 and the message's lower bound is 104 - 5 + 1 = 100. The field then stays
  // at 104, as the increment comes after the limit test.
  for (int tentativa = 1;; ++tentativa) {
    if (Enviar() != TResultadoEnvio::Duplicado) return;
    const int numero = rtl::StrToInt(S(ENumero->text()));
    if (tentativa == kMaximoTentativasNumero) {
      MostrarErro("Erro no envio da NF-e: os números " + rtl::IntToStr(numero - kMaximoTentativasNumero + 1) +
                  " a " + rtl::IntToStr(numero) + " já foram usados. Confira o último número do emitente.");
      return;
    }
    ENumero->setText(Q(rtl::IntToStr(numero + 1)));
    // The loop does not return to the event loop between sends, so the new number is painted at
    // once.
    ENumero->repaint();
  }
}

// Makes one complete attempt. The checks come first, then the defaults are stored, the invoice is
// generated and sent, and a failure is sorted into duplicate, final refusal or lost answer. Parado
// leaves the dialog open with the fields as they are; Concluido means that accept was already
// called.
TFormNFe::TResultadoEnvio TFormNFe::Enviar() {
  if (CUFPlaca->currentIndex() < 0) {
    MostrarInformacao("A UF da placa é obrigatória");
    return TResultadoEnvio::Parado;
  }
  Emitentes->First();
  Emitentes->Locate("RAZAO", rtl::Variant(Emitente));
  const std::string ufEmitente = Emitentes->FieldByName("UF").AsString();
  // isEnabledTo(this) tells whether the widget itself is disabled, whatever the state of the
  // dialog around it. A missing CPF is tolerated when the issuer and the order are in the same
  // state: RN to RN passes, RN to PB stops here.
  if (CTransportador->isEnabledTo(this) && rtl::Trim(S(ECPFTransportador->text())).empty() &&
      ufEmitente != Pedido->FieldByName("UF").AsString()) {
    MostrarInformacao("O CPF do transportador é obrigatório quando o tipo de transporte é pelo Emitente");
    return TResultadoEnvio::Parado;
  }
  // PrepararDados leaves the shared query on the support database; this ends that transaction and
  // brings the query back to the host's.
  ApontarConsulta(BancoHost);

  std::string chaveComplementada;
  if (CFinalidade->currentText() == "COMPLEMENTAR" &&
      !InputQuery("NF-e Complementar", "Especificar a Chave da NF-e anterior", chaveComplementada))
    return TResultadoEnvio::Parado;

  {
    rtl::TIniFile ini(hostdb::ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
    TEstadoPlugin& est = Estado();
    // The defaults are stored before the send, so they hold even if it fails. An unticked box
    // leaves the earlier default in place, whereas the DANFE choice is written each time, ticked
    // or not.
    if (CRepetirTransportador->isEnabledTo(this) && CRepetirTransportador->isChecked()) {
      est.motoristaPadrao = S(CTransportador->currentText());
      ini.WriteString(hostdb::kSecaoGeral, hostdb::kChaveDefMotorista, est.motoristaPadrao);
    }
    if (CRepetirVeiculo->isEnabledTo(this) && CRepetirVeiculo->isChecked()) {
      est.veiculoPadrao = S(CVeiculo->currentText());
      ini.WriteString(hostdb::kSecaoGeral, hostdb::kChaveDefVeiculo, est.veiculoPadrao);
      ini.WriteString(hostdb::kSecaoGeral, hostdb::kChaveDefUFVeiculo, S(CUFPlaca->currentText()));
    }
    est.danfeDireto = CDanfe->isChecked();
    ini.WriteBool(hostdb::kSecaoGeral, hostdb::kChaveDefDANFE, est.danfeDireto);
  }
  if (nfe::TVstNFeDANFEClass* danfe = NfeEmissao->DANFE()) danfe->MostrarPreview = !CDanfe->isChecked();
  // StrToInt below needs a number, so an empty quantity is sent as zero volumes.
  if (EQuantidade->text().isEmpty()) EQuantidade->setText("0");

  bool ok = false;
  std::string erro;
  int numero = 0;
  if (!pendentes_)
    pendentes_ = std::make_unique<dfe::TEnviosPendentes>(
        PastaPendentes(NfeEmissao->Configuracoes().Arquivos().PathSalvar(), kPendenteNFe));
  dfe::TEnviosPendentes& pendentes = *pendentes_;
  const std::string referencia = ReferenciaPedido();
  // Called just before the batch goes out, when the XML is already signed. Recording it here means
  // that a send cut off before its answer can still be matched to the authority's protocol later.
  // The lambda holds references to locals of this method, so every way out must reset the handler
  // first.
  NfeEmissao->OnAntesDeEnviarLote = [&](dfe::TVstDFe*) {
    nfe::TNotasFiscais& notas = NfeEmissao->NotasFiscais();
    for (int i = 0; i < notas.Count(); ++i)
      pendentes.Registrar(notas[i].NumID(), notas[i].NFe().Ide.nNF, Emitente, referencia, notas[i].XMLAssinado());
  };
  std::string chave;
  try {
    TDadosGeracaoNFe d;
    d.notaFilial = CFilial->isChecked();
    d.fatorPreco = Estado().fatorPreco;
    d.emitente = Emitente;
    d.naturezaOperacao = COperacao->currentIndex() >= 0 ? S(COperacao->currentText()) : "";
    d.transportador = S(CTransportador->currentText());
    d.placa = S(CVeiculo->currentText());
    d.ufVeiculo = S(CUFPlaca->currentText());
    d.cpfCnpjTransportador = S(ECPFTransportador->text());
    d.especie = S(EEspecie->text());
    d.marca = S(EMarca->text());
    d.numeracao = S(ENumeracao->text());
    d.chaveComplementada = chaveComplementada;
    numero = rtl::StrToInt(S(ENumero->text()));
    d.numero = numero;
    d.indiceTipo = CEntSaida->currentIndex();
    d.indiceFinalidade = CFinalidade->currentIndex();
    d.indiceTransporte = CTipoTransp->currentIndex();
    d.quantidadeVolumes = rtl::StrToInt(S(EQuantidade->text()));
    d.desconto = Valor(EDesconto);
    d.pesoLiquido = Valor(EPesoLiquido);
    d.pesoBruto = Valor(EPesoBruto);
    for (const QString& l : MInfo->toPlainText().split('\n')) d.informacoesAdicionais.push_back(S(l));
    // Splitting an empty text still yields one empty line; without this the invoice would carry a
    // blank entry.
    if (MInfo->toPlainText().isEmpty()) d.informacoesAdicionais.clear();
    d.chaveDevolvida = ChaveDevolucao;
    d.numeroDevolvida = NumeroDevolucao;
    ok = GerarNFe(*NfeEmissao, *Pedido, *Produtos, *Emitentes, d);
  } catch (const std::exception& e) {
    nfe::TWebServices& ws = NfeEmissao->WebServices();
    nfe::TNotasFiscais& notas = NfeEmissao->NotasFiscais();
    // The key must be copied before the notes are cleared. It stays empty when the failure came
    // before an invoice was loaded. The receipt number is stored with it, so that reconciliation
    // can ask by receipt as well as by key.
    if (notas.Count() > 0) chave = notas[0].NumID();
    pendentes.GuardarRecibo(chave, ws.Recepcao.nRec);
    const int cStat = ws.RetRecepcao.cStat;
    if (Duplicidade(cStat)) {
      const std::string duplicada = ChaveDuplicada(
          cStat, chave, {notas.Count() > 0 ? notas[0].Msg() : std::string(), ws.RetRecepcao.xMotivo, e.what()});
      // 539: this key was refused, another of the same number holds it.
      if (duplicada != chave) pendentes.Remover(chave);
      notas.Clear();
      NfeEmissao->OnAntesDeEnviarLote = nullptr;
      // The reconciliation queries use the same component, so its notes and handler are released
      // first. If the duplicate turns out to be this order's own invoice it is adopted and the
      // dialog closes; if the number belongs to another one, BtCriarClick tries the next.
      switch (plugin::ReconciliarDuplicidade(pendentes, duplicada, referencia, Operacoes(), kPendenteNFe)) {
        case TDesfechoDuplicidade::Adotado:
          accept();
          return TResultadoEnvio::Concluido;
        case TDesfechoDuplicidade::NumeroUsado:
          return TResultadoEnvio::Duplicado;
        case TDesfechoDuplicidade::Parado:
          return TResultadoEnvio::Parado;
      }
    }
    // A refusal is final: only a send without the authority's word stays pending.
    if (notas.Count() > 0 && RecusaDefinitiva(notas[0].cStat(), notas[0].Confirmada(), ws.Recepcao.cStat))
      pendentes.Remover(chave);
    erro = e.what();
  }
  NfeEmissao->OnAntesDeEnviarLote = nullptr;
  // A printing failure does not undo an authorised invoice: the text is kept aside, the rows are
  // written first, and only then is the user warned.
  const std::string erroImpressao = NfeEmissao->ErroImpressao;
  if (!ok) {
    NfeEmissao->NotasFiscais().Clear();
    MostrarErro("Erro no envio da NF-e: " + erro);
    return TResultadoEnvio::Parado;
  }
  if (!GravarAutorizada()) return TResultadoEnvio::Parado;
  if (!erroImpressao.empty()) MostrarAviso("A NF-e foi autorizada, mas o DANFE não foi impresso: " + erroImpressao);
  accept();
  return TResultadoEnvio::Concluido;
}

// On EGravacaoIncompleta the flag makes the next press of BtCriar come straight here, since
// sending again would only meet a duplicate. The pending record also stays until the rows are
// written. Other exceptions pass through to the caller.
bool TFormNFe::GravarAutorizada() {
  try {
    GravarNFeAutorizada(*BancoHost, *NfeEmissao, "Zendro.Net", Emitente, Pedido->FieldByName("PEDIDO").AsInteger());
  } catch (const EGravacaoIncompleta& e) {
    gravacaoPendente_ = true;
    MostrarErro(e.Message());
    return false;
  }
  gravacaoPendente_ = false;
  // The key is read from the loaded note, so the record must be removed before the notes are
  // cleared.
  if (pendentes_) pendentes_->Remover(NfeEmissao->NotasFiscais()[0].NumID());
  NfeEmissao->NotasFiscais().Clear();
  return true;
}

// One query and one transaction serve both databases. An open transaction is committed and the
// query closed before either is moved, since both are tied to the database they were opened on.
void TFormNFe::ApontarConsulta(hostdb::TIBDatabase* banco) {
  if (transacao_->InTransaction()) transacao_->Commit();
  consulta_->Close();
  transacao_->SetDefaultDatabase(banco);
  consulta_->Database = banco;
  consulta_->Transaction = transacao_.get();
}

// Decides between the in-state and out-of-state CFOP range and item columns. It moves the cursor
// of Emitentes, so callers must not count on its position afterwards.
bool TFormNFe::OutraUF() {
  Emitentes->First();
  Emitentes->Locate("RAZAO", rtl::Variant(Emitente));
  return Emitentes->FieldByName("UF").AsString() != Pedido->FieldByName("UF").AsString();
}

// The weight is computed from the database by order number, not from the loaded Produtos. Gross
// and net receive the same value, replacing whatever was typed, and can be edited afterwards.
void TFormNFe::BtPesoClick() {
  const std::string peso =
      FormatarValor("0.0000", rtl::Currency(PesoPedido(*BancoHost, Pedido->FieldByName("PEDIDO").AsInteger())));
  EPesoBruto->setText(Q(peso));
  EPesoLiquido->setText(Q(peso));
}

void TFormNFe::PrepararDados(TFormDados& d) {
  for (QComboBox* c : {d.CCFOP, d.CCSTICMS, d.CCSTIPI, d.CCSTPIS, d.CCSTCOFINS}) c->clear();
  ApontarConsulta(BancoSuporte);
  hostdb::TQuorIBQuery& q = *consulta_;
  // Closes the query after filling the list, so the next SetSQL starts from a closed one.
  auto encher = [&](QComboBox* c) {
    for (q.First(); !q.Eof(); q.Next())
      c->addItem(Q(q.FieldByName("CODIGO").AsString() + " - " + q.FieldByName("DESCRICAO").AsString()));
    q.Close();
  };
  // The first digit of a CFOP tells the direction and reach of the operation. Entries take 0 to
  // 4999; exits take 5000 to 5999 within the state and 6000 to 6999 when OutraUF is true, because
  // ate is always de + 999.
  int de = 0, ate = 4999;
  if (CEntSaida->currentText() == "SAIDA") {
    de = OutraUF() ? 6000 : 5000;
    ate = de + 999;
  }
  q.SetSQL({"select * from cfop where (codigo between :xcod1 and :xcod2) order by codigo"});
  q.ParamByName("xcod1").SetAsInteger(de);
  q.ParamByName("xcod2").SetAsInteger(ate);
  q.Open();
  encher(d.CCFOP);
  q.SetSQL({"select * from cst_icms order by codigo"});
  q.Open();
  encher(d.CCSTICMS);
  q.SetSQL({"select * from cst_ipi order by codigo"});
  q.Open();
  encher(d.CCSTIPI);
  q.SetSQL({"select * from cst_pis_cofins order by codigo"});
  q.Open();
  // PIS and COFINS share one code table, so a single pass fills both lists.
  for (q.First(); !q.Eof(); q.Next()) {
    const QString e = Q(q.FieldByName("CODIGO").AsString() + " - " + q.FieldByName("DESCRICAO").AsString());
    d.CCSTPIS->addItem(e);
    d.CCSTCOFINS->addItem(e);
  }
  q.Close();
  for (QComboBox* c : {d.CCFOP, d.CCSTICMS, d.CCSTIPI, d.CCSTPIS, d.CCSTCOFINS}) {
    c->insertItem(0, QString::fromUtf8(TFormDados::kManter));
    // The first code added became the current entry, and inserting above it shifts it to index 1.
    // Without this reset the dialog would open with that code chosen, and AplicarDados would write
    // it.
    c->setCurrentIndex(0);
  }
}

// Index 0 is the entry that keeps the data, so only lists above it and ticked rates are written;
// everything else in the items stays as it was. The data set is read-only outside this method and
// is opened for the loop alone.
bool TFormNFe::AplicarDados(const TFormDados& d) {
  if (d.NadaEscolhido()) return false;
  if (!Confirmar("Deseja realmente alterar esses índices para todos os produtos do pedido?")) return false;
  const bool outra = OutraUF();
  rtl::TClientDataSet& itens = *Produtos;
  itens.ReadOnly = false;
  // Entries read "code - description", and the code is cut from the front by its width: 4
  // characters turn "5102 - VENDA" into "5102", 2 turn "00 - TRIBUTADA" into "00". An untouched
  // list gives an empty string.
  auto escolhido = [](const QComboBox* c, int n) {
    return c->currentIndex() > 0 ? rtl::Utf8Copy(S(c->currentText()), 1, n) : std::string();
  };
  const std::string cfop = escolhido(d.CCFOP, 4);
  const std::pair<const QComboBox*, const char*> csts[] = {
      {d.CCSTICMS, "CST_ICMS"}, {d.CCSTIPI, "CST_IPI"}, {d.CCSTPIS, "CST_PIS"}, {d.CCSTCOFINS, "CST_COFINS"}};
  for (itens.First(); !itens.Eof(); itens.Next()) {
    itens.Edit();
    if (!cfop.empty()) itens.FieldByName(outra ? "CFOP_FORA_UF" : "CFOP_DENTRO_UF").SetAsInteger(rtl::StrToInt(cfop));
    for (const auto& [lista, campo] : csts)
      if (lista->currentIndex() > 0) itens.FieldByName(campo).SetAsString(escolhido(lista, 2));
    if (d.CICMS->isChecked()) {
      // The rate for a customer with a CNPJ and the one for a CPF are separate columns; both get
      // the typed value, so it applies whoever the customer is. Only the pair for the order's
      // reach, in or out of state, is changed.
      itens.FieldByName(outra ? "ICMS_FUF_CNPJ" : "ICMS_DUF_CNPJ").SetAsCurrency(Valor(d.EICMS));
      itens.FieldByName(outra ? "ICMS_FUF_CPF" : "ICMS_DUF_CPF").SetAsCurrency(Valor(d.EICMS));
    }
    if (d.CIPI->isChecked()) itens.FieldByName("IPI").SetAsCurrency(Valor(d.EIPI));
    if (d.CPIS->isChecked()) itens.FieldByName("PIS").SetAsCurrency(Valor(d.EPIS));
    if (d.CCOFINS->isChecked()) itens.FieldByName("COFINS").SetAsCurrency(Valor(d.ECOFINS));
    itens.Post();
  }
  itens.First();
  itens.ReadOnly = true;
  return true;
}

void TFormNFe::BtAlterarClick() {
  TFormDados d(this);
  // The lists are read anew for each opening, because the CFOP range depends on the current choice
  // in CEntSaida.
  PrepararDados(d);
  if (d.exec() != QDialog::Accepted) return;
  AplicarDados(d);
}

// The order number as text. It is stored with each pending send, and Adotar turns it back into a
// number to write the order's row.
std::string TFormNFe::ReferenciaPedido() const { return Pedido->FieldByName("PEDIDO").AsString(); }

// Supplies the steps that the reconciliation calls. The queries and Adotar communicate through
// protocolo_: a query stores the protocol it found there, and Adotar merges that one, so a query
// for the same key must come before it.
dfe::TOperacoesReconciliacao TFormNFe::Operacoes() {
  dfe::TOperacoesReconciliacao op;
  op.Processado = [](int cStat) { return nfe::TVstNFe::StatusProcessado(cStat); };
  op.ConsultarChave = [this](const std::string& chave) {
    NfeEmissao->NotasFiscais().Clear();
    nfe::TNFeConsulta& c = NfeEmissao->WebServices().Consulta;
    c.DefinirChave(chave);
    c.Executar();
    const nfe::TProcNFe& p = c.protNFe();
    // Only an answer about the requested key counts. Otherwise protocolo_ is left untouched and
    // Situacao receives null in place of a protocol.
    const bool daChave = rtl::KeepDigits(p.chNFe) == chave;
    if (daChave) *protocolo_ = nfe::ProtocoloRecebido(p, dfe::ElementoBruto(c.RetornoServico, "protNFe"));
    return Situacao(c, daChave ? &p : nullptr);
  };
  op.ConsultarRecibo = [this](const std::string& recibo, const std::string& chave) {
    NfeEmissao->NotasFiscais().Clear();
    nfe::TNFeRecibo& r = NfeEmissao->WebServices().Recibo;
    r.nRec = recibo;
    r.Executar();
    const nfe::TProtNFeCollectionItem* achado = nullptr;
    // A receipt's answer can list several invoices, so the one with the requested key is searched
    // for; achado stays null if it is not there.
    for (const nfe::TProtNFeCollectionItem& p : r.RetConsReciNFe().ProtNFe)
      if (rtl::KeepDigits(p.chNFe) == chave) achado = &p;
    if (achado) *protocolo_ = nfe::ProtocoloRecebido(*achado, achado->XMLprotNFe);
    return Situacao(r, achado);
  };
  op.Adotar = [this](const dfe::TEnvioPendente& envio, const std::string& assinado, const dfe::TSituacaoAutoridade&) {
    Adotar(envio, assinado);
  };
  return op;
}

// The signed text that the authority's protocol confirms becomes the
// processed file, the row and the numbers, as after a send that was answered.
void TFormNFe::Adotar(const dfe::TEnvioPendente& envio, const std::string& assinado) {
  nfe::TNotasFiscais& notas = NfeEmissao->NotasFiscais();
  notas.Clear();
  notas.LoadFromString(assinado);
  // The protocol has to be merged before the rows are written, since what is loaded is so far only
  // the signed text, without the authority's confirmation.
  nfe::MesclarProtocolo(*NfeEmissao, notas, *protocolo_, NfeEmissao->WebServices().Consulta.VersaoDados);
  // A failure keeps the pending record: the next press or opening adopts it again.
  GravarNFeAutorizada(*BancoHost, *NfeEmissao, "Zendro.Net", Emitente, rtl::StrToIntDef(envio.referencia, 0));
  // Printing comes last and its errors end in a warning, so the adoption stands even when the
  // printer fails.
  if (NfeEmissao->DANFE() && notas[0].Confirmada()) {
    try {
      notas[0].Imprimir();
    } catch (const std::exception& e) {
      MostrarAviso("A NF-e foi autorizada, mas o DANFE não foi impresso: " + std::string(e.what()));
    }
  }
  notas.Clear();
}

// The pending list is built again on each press, and Enviar goes on using that same object.
bool TFormNFe::ResolverPendentes() {
  pendentes_ = std::make_unique<dfe::TEnviosPendentes>(
      PastaPendentes(NfeEmissao->Configuracoes().Arquivos().PathSalvar(), kPendenteNFe));
  bool doPedido = false;
  const bool livre =
      plugin::ResolverPendentes(*pendentes_, Emitente, ReferenciaPedido(), Operacoes(), kPendenteNFe, doPedido);
  if (doPedido) accept();
  // Finding this order's own invoice also returns false: the dialog has been accepted, and going
  // on would send a second invoice for the same order.
  return livre && !doPedido;
}

}  // namespace plugin
