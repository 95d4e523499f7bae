/*
 * Gives the application cached rows, settings, single query values and a list of marked rows, plus
 * text, grid and dialog helpers. Cache refreshes and look-ups share one path: a private connection
 * runs the statement and hands the open query to a callback before closing. Marked rows live in
 * one process-wide list of fixed-width keys, built from a row's fields, toggled, saved to a file
 * per kind and cut apart by position to form SQL conditions. The list does not record its kind, so
 * IniciarSelecao has to load the right one before the other selection calls use it.
 */
#include "hostdb/utils.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTreeWidget>
#include <QGuiApplication>

#include <cmath>

#include "hostdb/prompter.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/zendro_consts.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/text.h"

namespace hostdb::utils {

// ========================================================================= caches

std::string PastaTempData() { return rtl::HostFolder() + "TempData/"; }

std::unique_ptr<rtl::TClientDataSet> AbrirTempData(const std::string& arquivo) {
  auto dados = std::make_unique<rtl::TClientDataSet>(arquivo);
  std::string caminho = PastaTempData() + arquivo;
  if (rtl::FileExists(caminho)) dados->LoadFromFile(caminho);
  return dados;
}

void LerCampoTempData(const std::string& arquivo, const std::string& campo, const std::string& filtro,
                      rtl::Variant& valor) {
  std::string caminho = PastaTempData() + arquivo;
  if (!rtl::FileExists(caminho)) return;
  rtl::TClientDataSet dados(arquivo);
  dados.LoadFromFile(caminho);
  if (!rtl::Trim(filtro).empty()) {
    dados.SetFilter(filtro);
    dados.SetFiltered(true);
  }
  // The field is looked up once and read after First(), so it gives the value of the first row
  // left by the filter.
  rtl::TField& field = dados.FieldByName(campo);
  dados.First();
  valor = dados.IsEmpty() ? rtl::Variant() : field.Value();
}

// Gives 0 as well when the file is there but has no row or a Null date, so a caller has to treat 0
// as "date unknown".
rtl::TDateTime LerDataServidor() {
  rtl::Variant valor;
  if (!rtl::FileExists(PastaTempData() + "seg00.data")) return 0;
  LerCampoTempData("seg00.data", "CURRENT_DATE", "", valor);
  return valor.IsNull() ? 0 : valor.AsDateTime();
}

namespace {

// One statement on a connection of its own, in the mode the settings file gives.
template <class Use>
void ComConexaoPropria(const TIBDatabase& banco, const std::vector<std::string>& sql, Use&& use) {
  // Database, transaction and query are declared in this order because destruction runs backwards:
  // the query goes first and the connection it depends on goes last.
  TQuorIBDatabase db;
  db.LoginPrompt = false;
  db.DatabaseName = banco.DatabaseName;
  // The caller's connection parameters are taken over as text, since LoginPrompt is off and nobody
  // will be asked for them.
  db.Params.SetText(banco.Params.Text());
  db.SetConnected(true);
  TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&db);
  TQuorIBQuery q;
  q.Database = &db;
  q.Transaction = &tr;
  tr.SetActive(false);
  tr.SetActive(true);
  q.Close();
  q.ClearSQL();
  q.SetSQL(sql);
  q.Open();
  // The query is open only during this call. The callback has to copy out what it needs and must
  // not keep a reference to q.
  use(q);
}

// The statement runs before the folder is checked. If the folder cannot be created, nothing is
// written and an earlier cache file stays as it was.
void AtualizarCache(const TIBDatabase& banco, const std::vector<std::string>& sql, const std::string& arquivo) {
  ComConexaoPropria(banco, sql, [&](TQuorIBQuery& q) {
    q.First();
    if (rtl::ForceDirectories(PastaTempData())) q.SaveToFile(PastaTempData() + arquivo);
  });
}

}  // namespace

void AtualizarCacheVeiculos(const TIBDatabase& banco) {
  AtualizarCache(banco, {"select * from veiculos"}, "seg10.data");
}

// Rows whose ativo is not 'SIM' never reach seg11.data, so a reader of the cache cannot tell an
// inactive row from a missing one.
void AtualizarCacheMotoristas(const TIBDatabase& banco) {
  AtualizarCache(banco, {"select * from motorista where ativo = 'SIM'", "order by nome"}, "seg11.data");
}

void AtualizarCacheNaturezas(const TIBDatabase& banco) {
  AtualizarCache(banco, {"SELECT * FROM NATUREZA_OPERACAO ORDER BY DESCRICAO"}, "seg12.data");
}

// ========================================================================= settings

std::string LerLojaPadrao() {
  // The settings object is built again on each call and nothing is kept between calls; the
  // constant is the answer when the key is absent.
  rtl::TMemIniFile ini(ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  return ini.ReadString(kSecaoGeral, kChaveStoreDefault, kLojaPadrao);
}

std::string LerBancoSuporte() {
  rtl::TMemIniFile ini(ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  return ini.ReadString(kSecaoGeral, kChaveDBSuporte, kBancoSuportePadrao);
}

// ========================================================================= look-ups

double ConsultarValor(const TIBDatabase& banco, const std::string& sql) {
  // The result is captured by reference because the query is gone once ComConexaoPropria returns.
  // Each call opens a connection of its own, which makes this costly inside a loop.
  double valor = 0;
  ComConexaoPropria(banco, {sql}, [&](TQuorIBQuery& q) { valor = q.Fields(0).AsFloat(); });
  return valor;
}

int ConsultarInteiro(const TIBDatabase& banco, const std::string& sql) {
  int valor = 0;
  ComConexaoPropria(banco, {sql}, [&](TQuorIBQuery& q) { valor = q.Fields(0).AsInteger(); });
  return valor;
}

std::string ConsultarTexto(const TIBDatabase& banco, const std::string& sql) {
  std::string valor;
  ComConexaoPropria(banco, {sql}, [&](TQuorIBQuery& q) { valor = q.Fields(0).AsString(); });
  return valor;
}

// ========================================================================= selection

namespace {

// The single list behind all the selection routines. It is null until ListaAtual or IniciarSelecao
// creates it, so the other routines go through ListaAtual.
std::unique_ptr<rtl::TStringList>& Selecao() {
  static std::unique_ptr<rtl::TStringList> lista;
  return lista;
}

rtl::TStringList& ListaAtual() {
  if (!Selecao()) Selecao() = std::make_unique<rtl::TStringList>();
  return *Selecao();
}

std::string ArquivoSelecao(const std::string& tipo) { return rtl::HostFolder() + tipo + ".selist"; }

// Rewrites the whole file in Windows-1252. IniciarSelecao decodes with the same code page, so the
// two must change together.
void SalvarSelecao(const std::string& tipo) {
  rtl::WriteFileBytes(ArquivoSelecao(tipo), rtl::Utf8ToWin1252(ListaAtual().Text()));
}

bool Digitos(std::string_view s) { return rtl::IsAllDigits(rtl::Trim(s)); }

}  // namespace

// The fixed widths are the contract with ChaveSelecaoValida and MontarFiltroSelecao, which cut the
// key by position. Counting from 1, field 1 is at 2 to 21, field 2 at 22 to 31, field 3 at 32 to
// 51 and the date at 52 to 59: 1 + 20 + 10 + 20 + 8 + 1 = 60. Changing a width means changing all
// three and dropping the saved files.
std::string ChaveSelecao(const std::string& campo1, const std::string& campo2, rtl::TDateTime data,
                         const std::string& campo3) {
  return "[" + Completar(' ', 'D', campo1, 20) + Completar('0', 'A', campo2, 10) + Completar(' ', 'D', campo3, 20) +
         rtl::FormatDateTime("ddmmyyyy", data) + "]";
}

bool ChaveSelecaoValida(std::string_view tipo, std::string_view chave) {
  // The length is counted in characters, not bytes, so accented letters do not upset it. It is
  // tested first because front() and back() need a key that is not empty.
  if (rtl::Utf8Length(chave) != 60 || chave.front() != '[' || chave.back() != ']') return false;
  // The cast matters: bytes of accented UTF-8 letters are 128 or more and would be negative, hence
  // below 32, where char is signed.
  for (char c : chave)
    if (static_cast<unsigned char>(c) < 32 || c == '\'' || c == '"') return false;
  std::string f1 = rtl::Utf8Copy(chave, 2, 20), f2 = rtl::Utf8Copy(chave, 22, 10), f3 = rtl::Utf8Copy(chave, 32, 20);
  // The date is tested without trimming, so a blank in any of its eight places rejects the key.
  if (!rtl::IsAllDigits(rtl::Utf8Copy(chave, 52, 8))) return false;
  // Field 2 is written into the SQL without quotes for every kind, and so is field 3 for ABERTURA.
  // For NFE, field 1 ends up in a LIKE pattern, where digits alone keep wildcards out.
  if (!Digitos(f2)) return false;
  if (tipo == "ABERTURA" && !Digitos(f3)) return false;
  if (tipo == "NFE" && (!Digitos(f1) || !Digitos(f3))) return false;
  return true;
}

// Starts the selection for one kind from its file, asking whether to clear what was found. The
// list object is replaced, so a reference obtained earlier from ListaSelecao no longer points to a
// live list.
void IniciarSelecao(const std::string& tipo) {
  Selecao() = std::make_unique<rtl::TStringList>();
  rtl::TStringList& lista = *Selecao();
  std::string arquivo = ArquivoSelecao(tipo);
  if (rtl::FileExists(arquivo)) {
    rtl::TStringList lidas;
    lidas.SetText(rtl::Win1252ToUtf8(rtl::ReadFileBytes(arquivo)));
    int descartadas = 0;
    for (const std::string& chave : lidas) {
      if (chave.empty()) continue;
      if (ChaveSelecaoValida(tipo, chave)) lista.Add(chave);
      else ++descartadas;
    }
    if (descartadas > 0)
      GetPrompter().Mensagem(TipoMensagem::Aviso, "Chaves inválidas descartadas da lista selecionada (" + tipo +
                                                      "): " + rtl::IntToStr(descartadas));
    if (lista.Count() > 0 && GetPrompter().Confirmar("Há uma lista selecionada. Deseja limpar?")) lista.Clear();
  }
  // Saved in every case, so that dropped keys and a cleared list do not come back from the file
  // next time.
  SalvarSelecao(tipo);
}

// Adds the key if it is absent, otherwise removes it. The result is the position before the
// change: negative means the row has just been marked, 0 or more that it has just been unmarked.
// With salvar false the file keeps its former content until a later save. Here the date comes
// before campo3, while EstaSelecionado takes it last.
int AlternarSelecao(const std::string& tipo, const std::string& campo1, const std::string& campo2, bool salvar,
                    rtl::TDateTime data, const std::string& campo3) {
  rtl::TStringList& lista = ListaAtual();
  std::string chave = ChaveSelecao(campo1, campo2, data, campo3);
  int indice = lista.IndexOf(chave);
  if (indice < 0) lista.Add(chave);
  else lista.Delete(indice);
  if (salvar) SalvarSelecao(tipo);
  return indice;
}

bool EstaSelecionado(const std::string& campo1, const std::string& campo2, const std::string& campo3,
                     rtl::TDateTime data) {
  return ListaAtual().IndexOf(ChaveSelecao(campo1, campo2, data, campo3)) >= 0;
}

void PintarSelecionado(const std::string& campo1, const std::string& campo2, const std::string& campo3,
                       QColor& cor, QColor& corFonte, rtl::TDateTime data) {
  // For an unmarked row both colours stay as the caller passed them, so they must already hold the
  // normal colours.
  if (!EstaSelecionado(campo1, campo2, campo3, data)) return;
  corFonte = Qt::white;
  cor = QColor(255, 0, 0);
}

int QuantidadeSelecionados() { return ListaAtual().Count(); }

// Empties the list in memory only; the file keeps its keys until the next save.
void LimparSelecao() { ListaAtual().Clear(); }

const rtl::TStringList& ListaSelecao() { return ListaAtual(); }

// Turns the marked keys into conditions joined by "or". For ABERTURA the result is the bare
// conditions; for the other kinds it is wrapped as " and (...)" to be appended to an existing
// where clause. An empty list or an unknown kind gives an empty text, not an empty pair of
// brackets.
std::string MontarFiltroSelecao(const std::string& tipo) {
  const bool abertura = tipo == "ABERTURA";
  std::string filtro = abertura ? "" : " and (";
  size_t vazio = filtro.size();
  int descartadas = 0;
  for (const std::string& chave : ListaAtual()) {
    // Checked again here because AlternarSelecao adds keys without validating them, and the pieces
    // below go straight into SQL text.
    if (!ChaveSelecaoValida(tipo, chave)) {
      ++descartadas;
      continue;
    }
    // Trimming removes the blank padding, but the zeros in front of field 2 stay: 42 is written as
    // 0000000042, which SQL still reads as the number 42.
    std::string f1 = rtl::Trim(rtl::Utf8Copy(chave, 2, 20));
    std::string f2 = rtl::Trim(rtl::Utf8Copy(chave, 22, 10));
    std::string f3 = rtl::Trim(rtl::Utf8Copy(chave, 32, 20));
    std::string data = rtl::Utf8Copy(chave, 52, 8);
    // Reorders ddmmyyyy into month/day/year: "25122024" becomes "12/25/2024".
    std::string d = data.substr(2, 2) + "/" + data.substr(0, 2) + "/" + data.substr(4, 4);
    auto q = [](const std::string& s) { return rtl::QuotedStr(s, '\''); };
    if (tipo == "RECEBER")
      filtro += " ((contas_receber.codigo_cliente = " + f2 + ") and (contas_receber.documento      = " + q(f3) +
                ") and (contas_receber.coddh          = " + q(f1) + ") and (contas_receber.vencimento     = " + q(d) +
                ")) or ";
    else if (tipo == "PAGAR")
      filtro += " ((contas_pagar.codigo_fornecedor = " + f2 + ") and (contas_pagar.documento           = " + q(f3) +
                ") and (contas_pagar.coddh               = " + q(f1) + ") and (contas_pagar.vencimento          = " +
                q(d) + ")) or ";
    else if (tipo == "MOVIMENTO")
      filtro += " ((caixaempresarial.cod_fornecedor = " + f2 + ") and (caixaempresarial.documento        = " + q(f3) +
                ") and (caixaempresarial.coddh            = " + q(f1) + ") and (caixaempresarial.data             = " +
                q(d) + ")) or ";
    else if (abertura)
      filtro += " ((lotes_pedidos.num_lote = " + f2 + ") and (lotes_pedidos.pedido     = " + f3 + ")) or ";
    else if (tipo == "CAIXAENTRADA")
      filtro += " ((pedidos_palm.codigo_cliente = " + f2 + ") and (pedidos_palm.pedido           = " + q(f3) +
                ") and (pedidos_palm.coddh            = " + q(f1) + ") and (pedidos_palm.data             = " + q(d) +
                ")) or ";
    else if (tipo == "NFE")
      filtro += " ((nfe.numero = " + f2 + ") and (nfe.cnpj     = " + q(f3) + ") and (nfe.chave like " + q("%" + f1) +
                ") and (nfe.data_emissao = " + q(d) + ")) or ";
  }
  if (descartadas > 0)
    GetPrompter().Mensagem(TipoMensagem::Aviso, "Chaves inválidas ignoradas na lista selecionada (" + tipo +
                                                    "): " + rtl::IntToStr(descartadas));
  // vazio is the length before any condition was added, so an equal size means that no key
  // produced one.
  if (filtro.size() == vazio || rtl::Utf8Length(filtro) < 50) return {};
  // Drops the trailing " or " of the last condition, which is four characters. Every branch above
  // has to end with exactly that text.
  filtro.resize(filtro.size() - 4);
  if (!abertura) filtro += ")";
  return filtro;
}

// ========================================================================= texts

std::string Completar(char preenchimento, char lado, std::string_view texto, int largura) {
  // 'A' fills on the left and 'D' on the right: '0', 'A', "42" and 10 give "0000000042". Any other
  // side adds no filling and just cuts the text to the width.
  if (lado == 'A') return rtl::FillLeftToWidth(texto, largura, preenchimento);
  if (lado == 'D') return rtl::FillRightToWidth(texto, largura, preenchimento);
  return rtl::Utf8Copy(texto, 1, largura);
}

std::string SomenteNumeros(std::string_view texto) { return rtl::KeepDigits(texto); }

// Compares byte by byte, so it suits ASCII characters; a letter that takes several bytes in UTF-8
// cannot be given as one char.
std::string RemoverCaractere(std::string_view texto, char caractere) {
  std::string out;
  for (char c : texto)
    if (c != caractere) out += c;
  return out;
}

std::string CopiarEsquerda(std::string_view texto, int n) { return rtl::Utf8Copy(texto, 1, n); }

// Only the first bar counts: "7|a|b" gives "a|b". Without a bar the whole text is returned,
// trimmed.
std::string TextoAposBarra(std::string_view texto) {
  size_t barra = texto.find('|');
  return rtl::Trim(barra == std::string_view::npos ? texto : texto.substr(barra + 1));
}

// Appends to the list without clearing it, so parts from an earlier call remain.
void SepararTexto(std::string_view texto, char separador, rtl::TStringList& lista) {
  for (std::string& parte : rtl::Split(texto, separador)) lista.Add(std::move(parte));
}

// Computes both check digits from the first nine and compares them with characters 10 and 11;
// later characters are ignored. Texts under 11 bytes give false, but a non-digit among the first
// nine throws, so punctuation has to be removed beforehand. For 123456789 the first sum is 210,
// remainder 1, and 11 - 1 = 10 becomes 0; the second sum is 255 + 2 * 0, remainder 2, giving 9, so
// the text must continue with "09".
bool ConferirDigitosCPF(std::string_view texto) {
  if (texto.size() <= 10) return false;
  int d[9];
  for (int i = 0; i < 9; ++i) {
    if (texto[static_cast<size_t>(i)] < '0' || texto[static_cast<size_t>(i)] > '9')
      throw rtl::EConvertError("'" + std::string(1, texto[static_cast<size_t>(i)]) + "' não é um número inteiro válido");
    d[i] = texto[static_cast<size_t>(i)] - '0';
  }
  auto digito = [](int soma) {
    int r = 11 - soma % 11;
    return r >= 10 ? 0 : r;
  };
  int soma = 0;
  for (int i = 0; i < 9; ++i) soma += (10 - i) * d[i];
  int primeiro = digito(soma);
  soma = 0;
  for (int i = 0; i < 9; ++i) soma += (11 - i) * d[i];
  soma += 2 * primeiro;
  int segundo = digito(soma);
  return texto.substr(9, 2) == std::string{static_cast<char>('0' + primeiro), static_cast<char>('0' + segundo)};
}

// ========================================================================= windows

QTreeWidgetItem* LocalizarNo(QTreeWidget* arvore, const QString& texto) {
  if (!arvore) return nullptr;
  for (QTreeWidgetItemIterator it(arvore); *it; ++it)
    if ((*it)->text(0).compare(texto, Qt::CaseInsensitive) == 0) return *it;
  return nullptr;
}

void FormatarTitulosGrade(QTableView* grade) {
  if (!grade) return;
  grade->horizontalHeader()->setStyleSheet(
      "QHeaderView::section { background-color: rgb(86, 125, 176); color: white; font-weight: bold; }");
  // Bold titles are wider than the default column: the columns fit their titles
  // and data now and each time the grid is filled again.
  grade->horizontalHeader()->ensurePolished();
  grade->resizeColumnsToContents();
  // The connection belongs to the model set at this moment, so call this after setModel. Using the
  // grid as context ends the connection when the grid is destroyed.
  if (QAbstractItemModel* m = grade->model())
    QObject::connect(m, &QAbstractItemModel::modelReset, grade, [grade] { grade->resizeColumnsToContents(); });
}

void OrdenarPorColuna(rtl::TClientDataSet& dados, const std::string& colunas, unsigned opcoes) {
  try {
    // The active order is released before the definitions are cleared, so that no index in use is
    // being removed.
    dados.SetIndexName("");
    dados.SetIndexFieldNames("");
    dados.IndexDefs().Clear();
    if (colunas.find(';') == std::string::npos) {
      // The prefix takes 4 characters and the column name at most 26, which keeps the index name
      // within 30.
      std::string nome = "IDX_" + rtl::Utf8Copy(colunas, 1, 26);
      if (dados.IndexDefs().IndexOf(nome) < 0) dados.IndexDefs().Add(nome, colunas, opcoes);
      dados.SetIndexName(nome);
    } else {
      rtl::TStringList partes;
      SepararTexto(colunas, ';', partes);
      std::vector<std::string> nomes;
      for (const std::string& parte : partes) {
        std::string nome = rtl::Utf8Copy(parte, 1, 30);
        // The definitions were cleared above, so this test matters when a column is repeated in
        // the list.
        if (dados.IndexDefs().IndexOf(nome) < 0) dados.IndexDefs().Add(nome, parte, opcoes);
        nomes.push_back(nome);
      }
      dados.SetIndexFieldNames(rtl::Join(nomes, ";"));
    }
    dados.First();
  } catch (const std::exception& e) {
    GetPrompter().Mensagem(TipoMensagem::Aviso, std::string("Não é possível ordenar por essa coluna: ") + e.what());
  }
}

QSize LarguraMediaCaractere(const QFont& fonte) {
  QFontMetrics metricas(fonte);
  QString letras = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // There are 52 letters in the sample, and the integer division rounds the average width down.
  return QSize(metricas.horizontalAdvance(letras) / 52, metricas.height());
}

bool InputCombo(const QString& titulo, const QString& prompt, const QStringList& itens, QString& escolha) {
  QDialog dialogo;
  dialogo.setObjectName("InputCombo");
  dialogo.setWindowTitle(titulo);
  dialogo.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  QSize media = LarguraMediaCaractere(dialogo.font());
  // Sizes are given in dialog units, a quarter of the average character width and an eighth of its
  // height, so the layout follows the font. Multiplying first limits the rounding loss: with a
  // width of 7, 50 units give 350 / 4 = 87.
  auto x = [&](int unidades) { return unidades * media.width() / 4; };
  auto y = [&](int unidades) { return unidades * media.height() / 8; };

  auto* rotulo = new QLabel(prompt, &dialogo);
  rotulo->setWordWrap(true);
  rotulo->setMaximumWidth(x(164));
  rotulo->move(x(8), y(8));
  // The label must have its final, wrapped height here, because the drop-down and the buttons are
  // placed below it in turn.
  rotulo->adjustSize();

  auto* lista = new QComboBox(&dialogo);
  lista->setObjectName("Combo");
  lista->setEditable(false);
  lista->addItems(itens);
  // Nothing is preselected, so that OK without a choice can be told apart from a real one.
  lista->setCurrentIndex(-1);
  lista->setGeometry(x(8), rotulo->geometry().bottom() + 5, x(164), lista->sizeHint().height());

  int topo = lista->geometry().bottom() + 15;
  auto* ok = new QPushButton("OK", &dialogo);
  ok->setObjectName("OK");
  ok->setDefault(true);
  ok->setGeometry(x(38), topo, x(50), y(14));
  auto* cancelar = new QPushButton("Cancel", &dialogo);
  cancelar->setObjectName("Cancel");
  cancelar->setGeometry(x(92), topo, x(50), y(14));
  QObject::connect(ok, &QPushButton::clicked, &dialogo, &QDialog::accept);
  QObject::connect(cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
  dialogo.setFixedSize(x(180), ok->geometry().bottom() + 13);
  if (QScreen* tela = QGuiApplication::primaryScreen())
    dialogo.move(tela->geometry().center() - dialogo.rect().center());

  if (dialogo.exec() != QDialog::Accepted) return false;
  // OK with no item chosen counts as a cancel: there is nothing to return.
  if (lista->currentIndex() < 0) return false;
  // escolha is written on this path alone; after a cancel it keeps the caller's value.
  escolha = lista->currentText();
  return true;
}

}  // namespace hostdb::utils
