/*
 * Runs the issued-manifest page: it lists an issuer's open manifests and imports, refreshes,
 * prints, cancels and closes them. The commands share the window's MDF-e component, whose manifest
 * list is cleared and reloaded from a file before use. The list row supplies the key by which the
 * stored file is found, while the XML variants start from a file the user picks. Cancelling and
 * closing both build one event and pass it to EnviarEMostrar, which sends it and, once it is
 * registered, saves the manifest again and refreshes the grid.
 */
#include "plugin/issued_manifests/pagina_mdfe.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/codes/event_codes.h"
#include "foundation/codigos_ibge.h"
#include "hostdb/data_set_model.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "mdfe/damdfe/damdfe_fr.h"
#include "mdfe/env_evento_mdfe.h"
#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe/web_services_mdfe.h"
#include "plugin/services/arquivo_escolhido.h"
#include "plugin/services/consulta_propria.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/services/lote_evento.h"
#include "plugin/services/salvar_mdfe.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/prompter.h"
#include "plugin/shell/retencao_entrada.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// `campo` must be a column of the table MDFE, since ConsultarMDFe looks it up by name; `mascara`
// becomes the field's display format and is empty where none applies.
struct TColunaMDFe {
  const char* campo;
  const char* titulo;
  const char* mascara;
};

// The grid's columns in their order.
const TColunaMDFe kColunas[] = {
    {"NUMERO", "Número", "###.###.###"},      {"DATA_EMISSAO", "Data Emissão", ""},
    {"CHAVE", "Chave", ""},                   {"PROTOCOLO", "Protocolo", ""},
    {"CPF_MOTORISTA", "CPF", ""},             {"MOTORISTA", "Motorista", ""},
    {"UF_DESCARREGAMENTO", "UF Desc", ""},    {"TOTAL", "Total", "#,###,###,##0.00"},
    {"PESO", "Peso", "#,###,###,##0.00"},     {"STATUS", "Status", ""}};

// A file of the output folder, named by the row's key.
void Carregar(mdfe::TVstMDFe& c, const std::string& arquivo) {
  // Cleared first so that index 0, which the commands read, is the manifest of this file.
  c.Manifestos().Clear();
  if (!c.Manifestos().LoadFromFile(arquivo)) throw rtl::Exception("O arquivo não contém um MDF-e");
}

// A file the user chose, parsed safely before the manifest reader sees it.
void CarregarEscolhido(mdfe::TVstMDFe& c, const std::string& arquivo) {
  // Read before the list is cleared, so a file refused here leaves the loaded manifests as they
  // were.
  const std::string texto = LerXMLEscolhido(arquivo);
  c.Manifestos().Clear();
  if (!c.Manifestos().LoadFromString(texto)) throw rtl::Exception("O arquivo não contém um MDF-e");
  // A manifest loaded from text carries no path, so the chosen file's name is put on each one
  // afterwards.
  for (int i = 0; i < c.Manifestos().Count(); ++i) c.Manifestos()[i].NomeArquivo = arquivo;
}

}  // namespace

// Lists the unloading municipalities that lie in the manifest's final state, as "code | name". The
// division keeps the first two of the code's seven digits: 2408102 / 100000 = 24, compared with
// the state's code. Encerrar later cuts the codes back out by position, so the code has to stay
// first.
std::vector<std::string> MunicipiosEncerramento(const mdfe::TMDFe& m) {
  const int uf = foundation::UFParaCodigoUF(m.Ide.UFFim);
  std::vector<std::string> municipios;
  const auto& descargas = m.infDoc.infMunDescarga;
  for (int i = 0; i < descargas.Count(); ++i)
    if (descargas[i].cMunDescarga / 100000 == uf)
      municipios.push_back(rtl::IntToStr(descargas[i].cMunDescarga) + " | " + descargas[i].xMunDescarga);
  return municipios;
}

// Sets up the transaction and the query first, because the grid's model is built on the query,
// then the buttons, menu and grid. No data is read here; the list stays closed until ConsultarMDFe
// runs.
TPaginaMDFeEmitidos::TPaginaMDFeEmitidos(const TServicosJanela& janela, QWidget* pagina) : janela_(janela) {
  IBTransMDFe = std::make_unique<hostdb::TQuorIBTransaction>();
  IBTransMDFe->SetDefaultDatabase(janela_.AIBZendro);
  Qry_MDFe = std::make_unique<hostdb::TQuorIBQuery>();
  Qry_MDFe->Database = janela_.AIBZendro;
  Qry_MDFe->Transaction = IBTransMDFe.get();

  auto* botoes = new QHBoxLayout;
  BtConsultarMDFe = new QPushButton(QStringLiteral("Consultar"), pagina);
  BtConsultarMDFe->setObjectName(QStringLiteral("BtConsultarMDFe"));
  BtMDFe = new QPushButton(QStringLiteral("MDF-e"), pagina);
  BtMDFe->setObjectName(QStringLiteral("BtMDFe"));
  MenuMDFe = new QMenu(BtMDFe);
  MenuMDFe->setObjectName(QStringLiteral("MenuMDFe"));
  // Makes a menu entry and ties it to a member function. `pagina` is the connection's context, so
  // Qt drops the connection when the page goes; the handler captures `this`, which must be alive
  // while the entry can be triggered.
  auto entrada = [&](const char* nome, const char* texto, void (TPaginaMDFeEmitidos::*f)()) {
    QAction* a = MenuMDFe->addAction(QString::fromUtf8(texto));
    a->setObjectName(QString::fromLatin1(nome));
    QObject::connect(a, &QAction::triggered, pagina, Protegido([this, f] { (this->*f)(); }));
    return a;
  };
  Atualizar1 = entrada("Atualizar1", "Atualizar", &TPaginaMDFeEmitidos::Atualizar1Click);
  Importar2 = entrada("Importar2", "Importar", &TPaginaMDFeEmitidos::Importar2Click);
  MenuItem6 = entrada("MenuItem6", "Imprimir", &TPaginaMDFeEmitidos::MenuItem6Click);
  ImprimirXML1 = entrada("ImprimirXML1", "Imprimir (XML)", &TPaginaMDFeEmitidos::ImprimirXML1Click);
  MenuItem7 = entrada("MenuItem7", "Cancelar", &TPaginaMDFeEmitidos::MenuItem7Click);
  Encerrar1 = entrada("Encerrar1", "Encerrar", &TPaginaMDFeEmitidos::Encerrar1Click);
  EncerrarXML1 = entrada("EncerrarXML1", "Encerrar (XML)", &TPaginaMDFeEmitidos::EncerrarXML1Click);
  BtMDFe->setMenu(MenuMDFe);
  botoes->addWidget(BtConsultarMDFe);
  botoes->addWidget(BtMDFe);
  botoes->addStretch(1);

  Grade3 = new QTableView(pagina);
  Grade3->setObjectName(QStringLiteral("Grade3"));
  Grade3->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grade3->setSelectionMode(QAbstractItemView::SingleSelection);
  Grade3->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grade3->verticalHeader()->setDefaultSectionSize(20);
  // Odd records on the window colour, even ones on the light 3-D colour; the
  // selected cell blue with a white font.
  QPalette cores = Grade3->palette();
  cores.setColor(QPalette::Base, cores.color(QPalette::Window));
  cores.setColor(QPalette::AlternateBase, cores.color(QPalette::Midlight));
  cores.setColor(QPalette::Highlight, Qt::blue);
  cores.setColor(QPalette::HighlightedText, Qt::white);
  Grade3->setPalette(cores);
  Grade3->setAlternatingRowColors(true);
  // Parented to the page yet deleted by the destructor; a QObject deleted early leaves its
  // parent's child list, so the page does not delete it again.
  DS_MDFe = new hostdb::TDataSetModel(Qry_MDFe.get(), pagina);
  Grade3->setModel(DS_MDFe);
  hostdb::utils::FormatarTitulosGrade(Grade3);

  QObject::connect(BtConsultarMDFe, &QPushButton::clicked, pagina, Protegido([this] { BtConsultarMDFeClick(); }));
  // A click on a column title sorts the list by that column's field; a column without a field is
  // ignored.
  QObject::connect(Grade3->horizontalHeader(), &QHeaderView::sectionClicked, pagina, [this](int coluna) {
    Proteger([&] {
      if (rtl::TField* f = DS_MDFe->FieldOfColumn(coluna))
        hostdb::utils::OrdenarPorColuna(*Qry_MDFe, f->FieldName());
    });
  });
  // Keeps the query on the row selected in the grid, since the commands read their key from the
  // query's current record. Must come after setModel, which creates the selection model.
  QObject::connect(Grade3->selectionModel(), &QItemSelectionModel::currentRowChanged, pagina,
                   [this](const QModelIndex& atual, const QModelIndex&) {
                     Proteger([&] {
                       // Grid rows count from 0 and records from 1, so row 0 is record 1. The
                       // comparison skips the move when the query is already on that record.
                       if (atual.isValid() && Qry_MDFe->Active() && Qry_MDFe->RecNo() != atual.row() + 1)
                         Qry_MDFe->SetRecNo(atual.row() + 1);
                     });
                   });

  auto* lay = new QVBoxLayout(pagina);
  lay->addLayout(botoes);
  lay->addWidget(Grade3, 1);

  // The main window's file dialog as the page gives it (the invoice commands set their own).
  TOpenDialog& dialogo = *janela_.OpenDialog1;
  dialogo.Title = "Selecione a NFe/MDFe";
  dialogo.Filter = "Arquivos NFE (*-nfe.XML)|*-nfe.XML|Arquivos MDFE (*-mdfe.XML)|*-mdfe.XML|"
                   "Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*";
}

// The grid's model listens to the list, which goes before the page's widgets.
TPaginaMDFeEmitidos::~TPaginaMDFeEmitidos() { delete DS_MDFe; }

// Opens the list for one issuer, then sets up the fields and the order of the grid's columns. The
// status filter takes AUTORIZADO and OUTRO alone, so a manifest saved as cancelled or closed is
// gone after the next query.
void TPaginaMDFeEmitidos::ConsultarMDFe(const std::string& razao) {
  Reiniciar(*IBTransMDFe);
  Qry_MDFe->Close();
  Qry_MDFe->SetSQL({std::string("SELECT * FROM MDFE WHERE ((STATUS = ") + "'AUTORIZADO'" + ") OR (STATUS = " +
                    "'OUTRO'" + ")) AND " + "      (EMITENTE =:xEMITENTE) " + "ORDER BY NUMERO, DATA_EMISSAO"});
  Qry_MDFe->ParamByName("xEMITENTE").SetAsString(razao);
  Qry_MDFe->Open();
  // SELECT * brings in more fields than the grid shows. They are hidden, not removed: the event
  // commands still read CPF_CNPJ_EMITENTE from the row.
  for (int i = 0; i < Qry_MDFe->FieldCount(); ++i) Qry_MDFe->Fields(i).Visible = false;
  for (const TColunaMDFe& c : kColunas) {
    rtl::TField& f = Qry_MDFe->FieldByName(c.campo);
    f.Visible = true;
    f.DisplayLabel = c.titulo;
    f.DisplayFormat = c.mascara;
  }
  DS_MDFe->SetDataSet(Qry_MDFe.get());
  QHeaderView* titulos = Grade3->horizontalHeader();
  // Moves each listed field to its place, working from the left. Columns already placed sit left
  // of `visual` and the one being moved comes from `visual` or further right, so earlier
  // placements are not disturbed.
  for (int visual = 0; visual < static_cast<int>(std::size(kColunas)); ++visual)
    for (int logica = 0; logica < DS_MDFe->columnCount(); ++logica)
      if (DS_MDFe->FieldOfColumn(logica)->FieldName() == kColunas[visual].campo)
        titulos->moveSection(titulos->visualIndex(logica), visual);
  Grade3->resizeColumnsToContents();
  Qry_MDFe->Last();
  Qry_MDFe->First();
}

void TPaginaMDFeEmitidos::BtConsultarMDFeClick() { ConsultarMDFe(janela_.ChaveEmitente()); }

// An empty result stands for a closed or empty list as well as for a file that was not found, and
// the callers handle these cases alike.
std::string TPaginaMDFeEmitidos::ArquivoDaLinha() {
  if (!Qry_MDFe->Active() || Qry_MDFe->IsEmpty()) return "";
  return LocalizarArquivoMDFe(*janela_.MDFeConsulta, Qry_MDFe->FieldByName("CHAVE").AsString());
}

// An error while reading or saving is shown with the file's name and goes no further, so the list
// is queried again in either case.
void TPaginaMDFeEmitidos::ImportarXMLMDFe(const std::string& arquivo) {
  try {
    CarregarEscolhido(*janela_.MDFeConsulta, arquivo);
    SalvarMDFe(*janela_.AIBZendro, *janela_.MDFeConsulta, true, true);
  } catch (const std::exception& e) {
    MostrarErro(std::string("Erro:") + e.what() + "\n" + arquivo);
  }
  ConsultarMDFe(janela_.ChaveEmitente());
}

void TPaginaMDFeEmitidos::Importar2Click() {
  LigarDAMDFE(*janela_.MDFeConsulta);
  if (!janela_.OpenDialog1->Execute()) return;
  ImportarXMLMDFe(janela_.OpenDialog1->FileName);
}

namespace {

// A cancelled or closed manifest is reprinted with its mark: the row of the
// page says so (`status`), or the processed event saved in the output folder
// (saved only once registered). The printer serves the whole process, so the
// marks end with the reprint.
struct TMarcasDaReimpressao {
  mdfe::TVstMDFeDAMDFEFR& damdfe = ImpressoraDAMDFE();
  TMarcasDaReimpressao(mdfe::TVstMDFe& c, const std::string& status) {
    // With no manifest loaded there is no key to look up, and the marks stay as they are.
    if (c.Manifestos().Empty()) return;
    // The Id is a prefix followed by the key; keeping the digits leaves the key alone, as the
    // event files are looked up by it.
    const std::string chave = rtl::KeepDigits(c.Manifestos()[0].MDFe().infMDFe.Id);
    // Sequence 1 matches the nSeqEvento that the cancel and close commands give their events.
    auto salvo = [&](foundation::TfisTpEvento tipo) { return !LocalizarArquivoEventoMDFe(c, tipo, chave, 1).empty(); };
    damdfe.MDFeCancelada = status == "CANCELADO" || salvo(foundation::teCancelamento);
    // Cancellation wins, so the two marks are never set together.
    damdfe.MDFeEncerrado = !damdfe.MDFeCancelada && (status == "ENCERRADO" || salvo(foundation::teEncerramento));
  }
  ~TMarcasDaReimpressao() {
    damdfe.MDFeCancelada = false;
    damdfe.MDFeEncerrado = false;
  }
};

}  // namespace

// Prints the current row's stored file with the marks its status calls for. The list is cleared at
// the end, so the next command does not find this manifest still loaded.
void TPaginaMDFeEmitidos::MenuItem6Click() {
  mdfe::TVstMDFe& c = *janela_.MDFeConsulta;
  LigarDAMDFE(c);
  const std::string arquivo = ArquivoDaLinha();
  if (arquivo.empty()) {
    MostrarAviso("Arquivo não encontrado ou é de outro emitente");
    return;
  }
  Carregar(c, arquivo);
  {
    // The inner block ends the marks right after printing, and the destructor resets them even
    // when printing throws.
    TMarcasDaReimpressao marcas(c, rtl::Trim(Qry_MDFe->FieldByName("STATUS").AsString()));
    c.Manifestos().Imprimir();
  }
  c.Manifestos().Clear();
}

void TPaginaMDFeEmitidos::ImprimirXML1Click() {
  mdfe::TVstMDFe& c = *janela_.MDFeConsulta;
  LigarDAMDFE(c);
  if (!janela_.OpenDialog1->Execute()) return;
  CarregarEscolhido(c, janela_.OpenDialog1->FileName);
  {
    // A chosen file has no row and so no status; the marks then depend on the saved events alone.
    TMarcasDaReimpressao marcas(c, "");
    c.Manifestos().Imprimir();
  }
  c.Manifestos().Clear();
}

// Common start of the commands on the current row: connects the printer, configures the component
// and finds the row's file. The user has already been told when the result is empty, so callers
// just return.
std::string TPaginaMDFeEmitidos::PrepararComando() {
  LigarDAMDFE(*janela_.MDFeConsulta);
  janela_.ConfigurarMDFe(*janela_.MDFeConsulta);
  const std::string arquivo = ArquivoDaLinha();
  if (arquivo.empty()) MostrarAviso("Arquivo não encontrado");
  return arquivo;
}

// Reads the manifest again from its file, saves it to the database and queries the list afresh. It
// replaces the component's manifest list and clears it at the end, so references into that list do
// not survive the call.
void TPaginaMDFeEmitidos::AtualizarArquivo(const std::string& arquivo) {
  mdfe::TVstMDFe& c = *janela_.MDFeConsulta;
  Carregar(c, arquivo);
  {
    // Scoped to the save, so the hold is over before the list is queried again.
    TRetencaoEntrada retencao(janela_.Janela);
    SalvarMDFe(*janela_.AIBZendro, c, true, true);
  }
  BtConsultarMDFeClick();
  c.Manifestos().Clear();
}

void TPaginaMDFeEmitidos::Atualizar1Click() {
  const std::string arquivo = PrepararComando();
  if (!arquivo.empty()) AtualizarArquivo(arquivo);
}

// Sends the prepared event, refreshes the list when it was registered, and shows the reply in
// either case. A refused event changes neither the database nor the list.
void TPaginaMDFeEmitidos::EnviarEMostrar(int64_t lote, const std::string& arquivo) {
  mdfe::TVstMDFe& c = *janela_.MDFeConsulta;
  {
    TRetencaoEntrada retencao(janela_.Janela);
    c.EnviarEvento(lote);
  }
  auto& retorno = c.WebServices().EnvEvento.RetornoEvento().retEvento;
  mdfe::TRetInfEvento vazio;
  // A reply without any event result falls back to an empty record, which keeps the index valid
  // and still gives the user a notice.
  const mdfe::TRetInfEvento& r = retorno.Count() > 0 ? retorno[0].RetInfEvento : vazio;
  // Built as text before AtualizarArquivo reuses the component, so the notice does not depend on
  // what the reload leaves there.
  const std::string resposta = "Motivo: " + r.xMotivo + "\nChave: " + r.chMDFe + "\nTipo de Evento: " +
                               foundation::TpEventoToStr(r.tpEvento) + "\nData/Hora do Registro de Evento: " +
                               rtl::DateTimeToStr(r.dhRegEvento) + "\nProtocolo: " + r.nProt;
  // The registered event's manifest, from the file it was loaded from, leaves the open list.
  if (r.cStat == 135 || r.cStat == 155) AtualizarArquivo(arquivo);
  MostrarAviso(resposta);
}

// Cancels the current row's manifest. Leaving the justification prompt stops the command before
// anything is loaded or sent.
void TPaginaMDFeEmitidos::MenuItem7Click() {
  mdfe::TVstMDFe& c = *janela_.MDFeConsulta;
  const int64_t lote = LoteEvento();
  const std::string arquivo = PrepararComando();
  if (arquivo.empty()) return;
  std::string justificativa;
  if (!InputQuery("Cancelamento de MDF-e", "Justificativa", justificativa)) return;
  Carregar(c, arquivo);
  // Refers into the component's list; it is last used before EnviarEMostrar, whose reload would
  // invalidate it.
  const mdfe::TMDFe& m = c.Manifestos()[0].MDFe();
  // Removes events left by an earlier command, so the batch holds this one alone.
  c.EventoMDFe().Evento.Clear();
  mdfe::TInfEvento& e = c.EventoMDFe().Evento.New().InfEvento;
  e.tpAmb = c.Configuracoes().WebServices().Ambiente;
  e.chMDFe = Qry_MDFe->FieldByName("CHAVE").AsString();
  e.CNPJ = Qry_MDFe->FieldByName("CPF_CNPJ_EMITENTE").AsString();
  e.SetcOrgao(m.Ide.cUF);
  e.dhEvento = rtl::Now();
  e.tpEvento = foundation::teCancelamento;
  e.nSeqEvento = 1;
  // The protocol is taken from the loaded file, while the key and the issuer's CNPJ above come
  // from the list row.
  e.detEvento.nProt = m.procMDFe.nProt;
  e.detEvento.xJust = rtl::Trim(justificativa);
  EnviarEMostrar(lote, arquivo);
}

// Closes a manifest from the list's stored file (`daLista`) or from a file the user chose. The
// flag decides how the file is read and whether the key and CNPJ come from the row or from the
// XML.
void TPaginaMDFeEmitidos::Encerrar(const std::string& arquivo, bool daLista) {
  mdfe::TVstMDFe& c = *janela_.MDFeConsulta;
  const int64_t lote = LoteEvento();
  if (daLista)
    Carregar(c, arquivo);
  else
    CarregarEscolhido(c, arquivo);
  c.EventoMDFe().Evento.Clear();
  const mdfe::TMDFe& m = c.Manifestos()[0].MDFe();
  std::string escolhido;
  // Cancelling the choice returns with the old events cleared and no new one added, so nothing is
  // sent.
  if (!InputCombo("Encerramento", "Informe o município de encerramento:", MunicipiosEncerramento(m), escolhido))
    return;

  mdfe::TInfEvento& e = c.EventoMDFe().Evento.New().InfEvento;
  if (daLista) {
    e.chMDFe = Qry_MDFe->FieldByName("CHAVE").AsString();
    e.CNPJ = Qry_MDFe->FieldByName("CPF_CNPJ_EMITENTE").AsString();
  } else {
    // Copy counts from 1: the Id is the four letters "MDFe" and then the 44-digit key, which
    // starts at position 5.
    e.chMDFe = rtl::Copy(m.infMDFe.Id, 5, 44);
    e.CNPJ = m.emit.CNPJCPF;
  }
  e.dhEvento = rtl::Now();
  e.tpEvento = foundation::teEncerramento;
  e.nSeqEvento = 1;
  e.detEvento.nProt = m.procMDFe.nProt;
  e.detEvento.dtEnc = rtl::Date();
  // The choice has the form made by MunicipiosEncerramento. From "2408102 | Natal" the first two
  // characters give the state, 24, and the first seven the municipality, 2408102.
  e.detEvento.cUF = rtl::StrToInt(rtl::Copy(escolhido, 1, 2));
  e.detEvento.cMun = rtl::StrToInt(rtl::Copy(escolhido, 1, 7));
  EnviarEMostrar(lote, arquivo);
}

void TPaginaMDFeEmitidos::Encerrar1Click() {
  const std::string arquivo = PrepararComando();
  if (!arquivo.empty()) Encerrar(arquivo, true);
}

// Does the set-up of PrepararComando by hand, because that method would also look for the current
// row's file, and this command needs no row at all.
void TPaginaMDFeEmitidos::EncerrarXML1Click() {
  mdfe::TVstMDFe& c = *janela_.MDFeConsulta;
  LigarDAMDFE(c);
  janela_.ConfigurarMDFe(c);
  if (!janela_.OpenDialog1->Execute()) return;
  Encerrar(janela_.OpenDialog1->FileName, false);
}

}  // namespace plugin
