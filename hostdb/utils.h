#pragma once
// The shared routines of the application: the host's cache files, two keys
// of its settings file, single-value look-ups, the selection list of marked
// rows with its file and its SQL filter, and small text, grid and dialog
// helpers.
#include <QColor>
#include <QSize>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostdb/quor_ib_database.h"
#include "rtl/data_set.h"
#include "rtl/strings.h"

class QFont;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace hostdb::utils {

// ---- cache files (TempData in the host folder) ----
std::string PastaTempData();  // ends with '/'
// A new data set loaded from TempData/<arquivo> when it exists, else empty and closed.
std::unique_ptr<rtl::TClientDataSet> AbrirTempData(const std::string& arquivo);
// The field of the first row that passes `filtro` (Null when none); `valor`
// is left as it was when the file is missing.
void LerCampoTempData(const std::string& arquivo, const std::string& campo, const std::string& filtro,
                      rtl::Variant& valor);
// CURRENT_DATE of seg00.data; 0 when the file does not exist.
rtl::TDateTime LerDataServidor();
void AtualizarCacheVeiculos(const TIBDatabase& banco);
void AtualizarCacheMotoristas(const TIBDatabase& banco);
void AtualizarCacheNaturezas(const TIBDatabase& banco);

// ---- settings ----
inline constexpr const char* kLojaPadrao = "CORVAN";
inline constexpr const char* kBancoSuportePadrao = "127.0.0.1:D:\\Zendro\\Dados\\ZENDROSUPORTE.FDB";
std::string LerLojaPadrao();
std::string LerBancoSuporte();

// ---- look-ups on a connection of their own: column 0 of the first row ----
double ConsultarValor(const TIBDatabase& banco, const std::string& sql);
int ConsultarInteiro(const TIBDatabase& banco, const std::string& sql);
std::string ConsultarTexto(const TIBDatabase& banco, const std::string& sql);

// ---- the selection list ----
// The 60-character key: "[", field 1 (20, blanks on the right), field 2
// (10, zeros on the left), field 3 (20, blanks on the right), the date
// "ddmmyyyy", "]".
std::string ChaveSelecao(const std::string& campo1, const std::string& campo2, rtl::TDateTime data,
                         const std::string& campo3);
// Whether a key of this kind may enter the list and its filter: its length
// and brackets, digits where the filter writes numbers and in the date, and
// no quote or control character.
bool ChaveSelecaoValida(std::string_view tipo, std::string_view chave);
void IniciarSelecao(const std::string& tipo);
int AlternarSelecao(const std::string& tipo, const std::string& campo1, const std::string& campo2, bool salvar,
                    rtl::TDateTime data, const std::string& campo3);
bool EstaSelecionado(const std::string& campo1, const std::string& campo2, const std::string& campo3,
                     rtl::TDateTime data);
void PintarSelecionado(const std::string& campo1, const std::string& campo2, const std::string& campo3,
                       QColor& cor, QColor& corFonte, rtl::TDateTime data);
int QuantidadeSelecionados();
void LimparSelecao();
std::string MontarFiltroSelecao(const std::string& tipo);
// The list itself (tests and the export).
const rtl::TStringList& ListaSelecao();

// ---- texts ----
std::string Completar(char preenchimento, char lado, std::string_view texto, int largura);
std::string SomenteNumeros(std::string_view texto);
std::string RemoverCaractere(std::string_view texto, char caractere);
std::string CopiarEsquerda(std::string_view texto, int n);
std::string TextoAposBarra(std::string_view texto);
void SepararTexto(std::string_view texto, char separador, rtl::TStringList& lista);
bool ConferirDigitosCPF(std::string_view texto);
// The "FileVersion" of a file's Windows version resource; empty when it has none.
std::string VersaoArquivo(const std::string& arquivo);

// ---- windows ----
QTreeWidgetItem* LocalizarNo(QTreeWidget* arvore, const QString& texto);
void FormatarTitulosGrade(QTableView* grade);
void OrdenarPorColuna(rtl::TClientDataSet& dados, const std::string& colunas, unsigned opcoes = 0);
QSize LarguraMediaCaractere(const QFont& fonte);
// A modal drop-down prompt; true with the chosen item for OK.
bool InputCombo(const QString& titulo, const QString& prompt, const QStringList& itens, QString& escolha);

}  // namespace hostdb::utils
