/*
 * Exercises the plug-in's start-up by calling its C entry points directly, with a Qt widget as the
 * host's window. The fixture prepares a temporary host folder with demo databases and cache files;
 * CallProc then builds the main window as a child of that widget, and the tests inspect its
 * connections, lists, components and printers. Other cases follow a failed connection, a change of
 * centre and a deadlock. The plug-in keeps state for the whole process, such as its settings and
 * the last window opened, so the tests set or check what an earlier one could have left behind.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <memory>

#include "hostdb/quor_cd_db_combo_box.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/utils.h"
#include "mdfe/damdfe/damdfe_fr.h"
#include "mdfe/vst_mdfe.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/tratar_excecao.h"
#include "plugin/vestrel.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/data_set.h"
#include "rtl/datetime.h"
#include "rtl/ini.h"

// The library's entry points, linked in: this executable exports no
// SetLibOpen/ResetLibOpen, so these tests are the host that lacks them.
extern "C" {
// C linkage leaves the parameter types out of the symbol, so these declarations must agree with
// the library's definitions. The arguments, as the tests pass them, are title, host window,
// plug-in number, a zero, database path, user, password and an empty text.
void CallProc(const char*, void*, int32_t, int32_t, const char*, const char*, const char*, const char*);
void Description(const char16_t**);
void Category(const char16_t**);
int32_t SelectIcon(void);
int32_t CategoryIcon(void);
int32_t NewPosition(void);
}

namespace {

using plugin::TTipoPrompt;

// The company name alone is what ChaveEmitente returns; in the issuer list it follows the centre's
// name.
const std::string kDemoPB = "DEMO PARAÍBA DISTRIBUIDORA LTDA";
const std::string kDemoRN = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";

// Looks among the direct children, by object name, and gives null when start-up left no window.
// The tests rely on that null for the failing case.
plugin::TFormPrincipal* Janela(QWidget& host) {
  return host.findChild<plugin::TFormPrincipal*>(QStringLiteral("FormPrincipal"),
                                                 Qt::FindDirectChildrenOnly);
}

std::vector<std::string> Itens(const QComboBox* c) {
  std::vector<std::string> r;
  for (int i = 0; i < c->count(); ++i) r.push_back(c->itemText(i).toStdString());
  return r;
}

// Asked twice, to show that the answers don't change between calls.
TEST(Exports, FixedAnswers) {
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(52, SelectIcon());
    EXPECT_EQ(38, CategoryIcon());
    const char16_t* d = nullptr;
    const char16_t* c = nullptr;
    Description(&d);
    Category(&c);
    EXPECT_EQ(std::u16string(u"Emissão NF-e"), d);
    EXPECT_EQ(std::u16string(u"Contabilidade Digital"), c);
  }
}

// With the default order of definition this runs ahead of the CallProcTest cases, while no window
// has been kept yet.
TEST(Exports, NewPositionBeforeAnyWindowDoesNothing) { EXPECT_EQ(0, NewPosition()); }

// The constructor writes what the host would have on disk before any call, because start-up reads
// the salesman and centre caches. Abrir is a separate step, so a test can still change files or
// script prompts first.
class CallProcTest : public ::testing::Test {
protected:
  CallProcTest() {
    // The host's salesman cache.
    rtl::ForceDirectories(host / "TempData");
    rtl::TClientDataSet vendedores;
    vendedores.FieldDefs().Add("CODIGO", rtl::ftInteger);
    vendedores.FieldDefs().Add("NOME", rtl::ftString, 60);
    vendedores.CreateDataSet();
    vendedores.AppendRecord({1, "ANA VENDAS"});
    vendedores.AppendRecord({2, "JOÃO BALCÃO"});
    vendedores.SaveToFile(host / "TempData/seg04.data");
    // The host's centre cache: the demo database, and a second centre.
    rtl::TClientDataSet centros;
    centros.FieldDefs().Add("NOME", rtl::ftString, 40);
    centros.FieldDefs().Add("DB", rtl::ftString, 255);
    centros.CreateDataSet();
    // The centre in use is put second on purpose: selecting it by default can't be mistaken for
    // taking the first entry, and index 0 is free for the test that changes centre.
    centros.AppendRecord({"LOJA 2", outroBanco});
    centros.AppendRecord({"CORVAN", bancos.Host()});
    centros.SaveToFile(host / "TempData/seg07.data");
    janelaHost.resize(1024, 700);
    janelaHost.show();
  }

  // Calls the entry point as the host does and looks the window up afterwards, since CallProc
  // returns nothing.
  plugin::TFormPrincipal* Abrir(int32_t numero = 7) {
    CallProc("Emissão NF-e", &janelaHost, numero, 0, bancos.Host().c_str(), "SYSDBA", "masterkey", "");
    return Janela(janelaHost);
  }

  // The order of these members matters: the databases and the second centre's path are built from
  // the host folder, so it must be constructed first, and it is destroyed after them.
  vst_test::HostTemporario host;
  vst_test::BancosDemo bancos{host};
  std::string outroBanco = host / "Dados/LOJA2.FDB";
  // A fixed clock makes today 27 December 2026, which gives the date fields a known value and puts
  // the demo orders of 2024 outside the initial period.
  rtl::ScopedClock relogio{
      std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2026, 12, 27, 10, 0, 0), -180)};
  vst_test::PrompterNoEscopo prompter;
  QWidget janelaHost;
};

TEST_F(CallProcTest, OpensTheWindowWithItsDatabasesListsAndComponentReady) {
  {
    // Written before the window opens, as the settings are read at start-up, and in Windows-1252
    // because the driver's name has an accent.
    rtl::TMemIniFile ini(host / "Zendro.ini", rtl::TextEncoding::Win1252);
    ini.WriteString("General", "DefMotorista", "JOSÉ DA SILVA");
    ini.WriteString("General", "DefDANFE", "1");
    ini.UpdateFile();
  }
  plugin::TFormPrincipal* w = Abrir();
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(janelaHost.rect(), w->geometry());
  EXPECT_EQ("Emissão NF-e", w->windowTitle().toStdString());
  EXPECT_EQ(7, w->NumeroPlugin);
  EXPECT_TRUE(w->AIBZendro->Connected());
  EXPECT_TRUE(w->DBSuporte->Connected());
  // CallProc received just the host database's path; the support database must have been located
  // from it or from the host folder.
  EXPECT_EQ(bancos.Suporte(), w->DBSuporte->DatabaseName);
  EXPECT_EQ("masterkey", w->DBSuporte->ParamValue("password"));
  EXPECT_EQ(0, w->PageControl->currentIndex());
  EXPECT_EQ("Emissão", w->PageControl->tabText(0).toStdString());
  for (QDateEdit* d : {w->PaginaPedidos->DPedidos1, w->PaginaPedidos->DPedidos2, w->PaginaNFe->DConsultaNFe1, w->PaginaNFe->DConsultaNFe2})
    EXPECT_EQ(QDate(2026, 12, 27), d->date()) << d->objectName().toStdString();

  // The centre's name is padded so that the bars line up: 9 characters and 12 blanks, or 6 and 15,
  // make 21 in both cases.
  EXPECT_EQ((std::vector<std::string>{"FILIAL PB            | " + kDemoPB,
                                      "CORVAN               | " + kDemoRN}),
            Itens(w->CRazao));
  EXPECT_EQ(0, w->CRazao->currentIndex());
  EXPECT_EQ(kDemoPB, w->ChaveEmitente());
  // The entry for all salesmen comes first, then each code padded to four digits: 1 becomes 0001.
  EXPECT_EQ((std::vector<std::string>{"TODOS", "0001 - ANA VENDAS", "0002 - JOÃO BALCÃO"}), Itens(w->PaginaPedidos->CVendedor));
  EXPECT_EQ(0, w->PaginaPedidos->CVendedor->currentIndex());
  // The centres of the host's cache, on the settings' default centre; the
  // host database stays on the path the host gave.
  EXPECT_EQ((std::vector<std::string>{"LOJA 2", "CORVAN"}), Itens(w->CCDs));
  EXPECT_EQ("CORVAN", w->CCDs->currentText().toStdString());
  EXPECT_EQ(bancos.Host(), w->AIBZendro->DatabaseName);
  // The caches the plug-in keeps are rewritten, the invoice selection list is open.
  for (const char* cache : {"seg10.data", "seg11.data", "seg12.data"})
    EXPECT_TRUE(rtl::FileExists(host / "TempData/" + cache)) << cache;
  rtl::TClientDataSet motoristas;
  motoristas.LoadFromFile(host / "TempData/seg11.data");
  EXPECT_EQ(2, motoristas.RecordCount()) << "the active drivers";
  EXPECT_TRUE(rtl::FileExists(host / "NFE.selist"));
  // Today's period: the demo orders are of 2024.
  EXPECT_TRUE(w->PaginaPedidos->Qry_Pedidos->Active());
  // Zero rows but an active query: the list did run, and nothing matched the day.
  EXPECT_EQ(0, w->PaginaPedidos->Qry_Pedidos->RecordCount());

  // The main window's component is configured from the first issuer.
  EXPECT_EQ("PB", w->NfeConsulta->Configuracoes().WebServices().UF());
  EXPECT_EQ(foundation::taHomologacao, w->NfeConsulta->Configuracoes().WebServices().Ambiente);
  EXPECT_TRUE(plugin::Estado().fatorPreco) << "CAT 'SIM' of the PB issuer";
  EXPECT_EQ("PB", w->MDFeConsulta->Configuracoes().WebServices().UF());
  // The process's DANFE printer, linked both ways, with the start-up settings
  // and the PB issuer's landscape page.
  auto* danfe = dynamic_cast<nfe::TVstNFeDANFEFR*>(w->NfeConsulta->DANFE());
  // The component hands out its printer through a base type, so the cast also proves which kind of
  // printer was installed.
  ASSERT_NE(nullptr, danfe);
  EXPECT_EQ(w->NfeConsulta.get(), danfe->VstNFe());
  EXPECT_EQ(foundation::tiPaisagem, danfe->TipoDANFE);
  EXPECT_EQ(host / "Report/", danfe->PathPDF());
  EXPECT_EQ(host / "Report/DANFeRetrato.fr3", danfe->FastFile);
  EXPECT_EQ(host / "Report/EVENTOS.fr3", danfe->FastFileEvento);
  EXPECT_TRUE(danfe->ImprimirDescPorc);
  EXPECT_FALSE(danfe->ImprimirTotalLiquido);
  EXPECT_EQ(10, danfe->TamanhoFonte_DemaisCampos);
  EXPECT_EQ(0.51, danfe->MargemDireita);
  EXPECT_EQ("QuorCorvan", danfe->Sistema);
  EXPECT_EQ(mdfe::ve300, w->MDFeConsulta->Configuracoes().Geral().VersaoDF);
  // The process's DAMDFE printer, linked both ways to the manifest component, on the issuer's page.
  auto* damdfe = dynamic_cast<mdfe::TVstMDFeDAMDFEFR*>(w->MDFeConsulta->DAMDFE());
  ASSERT_NE(nullptr, damdfe);
  // Compared by address: the component must use the one printer shared by the process, not a copy.
  EXPECT_EQ(&plugin::ImpressoraDAMDFE(), damdfe);
  EXPECT_EQ(w->MDFeConsulta.get(), damdfe->VstMDFe());
  EXPECT_EQ(foundation::tiPaisagem, damdfe->TipoDAMDFe);
  EXPECT_EQ(host / "Report/", damdfe->PathPDF());
  EXPECT_EQ(host / "Report/DAMDFe_Retrato.fr3", damdfe->FastFile);
  EXPECT_EQ(host / "Report/EVENTOS_MDFE.fr3", damdfe->FastFileEvento);
  EXPECT_TRUE(damdfe->MostrarPreview);
  EXPECT_EQ(1, damdfe->NumCopias);
  EXPECT_EQ("QuorCorvan", damdfe->Sistema);

  EXPECT_EQ("JOSÉ DA SILVA", plugin::Estado().motoristaPadrao);
  // The settings written above have no entry for the vehicle, which must read as an empty text.
  EXPECT_EQ("", plugin::Estado().veiculoPadrao);
  EXPECT_TRUE(plugin::Estado().danfeDireto);

  // NewPosition acts on the window kept at start-up.
  janelaHost.resize(900, 650);
  EXPECT_EQ(0, NewPosition());
  EXPECT_TRUE(w->isVisible());
  // The window takes the host's new size when NewPosition is called, filling it from the corner.
  EXPECT_EQ(QRect(0, 0, 900, 650), w->geometry());

  QPointer<plugin::TFormPrincipal> vivo(w);
  // Held as a plain pointer so it can be asked after close. It stays valid until the deferred
  // deletion is carried out below, so the connection has to be checked before that.
  hostdb::TQuorIBDatabase* banco = w->AIBZendro.get();
  w->close();
  EXPECT_FALSE(banco->Connected()) << "closing disconnects the host database";
  // No event loop runs in the test, so the pending deletion must be delivered by hand before the
  // window can be seen to be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(vivo.isNull()) << "closing frees the window";
  // The printer outlives the window; a link left in it would point to a freed component.
  EXPECT_EQ(nullptr, plugin::ImpressoraDAMDFE().VstMDFe()) << "the freed component lets go of the printer";
}

TEST_F(CallProcTest, SettingsWithoutTheDefaultsGiveEmptyTextsAndNoDirectPrinting) {
  // Set to true beforehand because the state belongs to the process: start-up has to overwrite it,
  // not just leave a false it found.
  plugin::Estado().danfeDireto = true;
  ASSERT_NE(nullptr, Abrir());
  EXPECT_FALSE(plugin::Estado().danfeDireto);
  EXPECT_EQ("", plugin::Estado().motoristaPadrao);
  EXPECT_EQ("", plugin::Estado().veiculoPadrao);
}

TEST_F(CallProcTest, AnEmptySalesmanCacheLeavesOnlyTodos) {
  // With the cache file gone, start-up must go on and still offer the entry for all salesmen.
  rtl::DeleteFile(host / "TempData/seg04.data");
  plugin::TFormPrincipal* w = Abrir();
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(std::vector<std::string>{"TODOS"}, Itens(w->PaginaPedidos->CVendedor));
}

TEST_F(CallProcTest, TwiceGivesTwoWindowsAndNewPositionActsOnTheLast) {
  QWidget outro;
  outro.resize(500, 400);
  outro.show();
  ASSERT_NE(nullptr, Abrir(1));
  CallProc("B", &outro, 2, 0, bancos.Host().c_str(), "SYSDBA", "", "");
  ASSERT_NE(nullptr, Janela(outro));
  // Both are hidden first, so that visibility afterwards tells which window NewPosition acted on.
  Janela(janelaHost)->hide();
  Janela(outro)->hide();
  NewPosition();
  EXPECT_FALSE(Janela(janelaHost)->isVisible());
  EXPECT_TRUE(Janela(outro)->isVisible());
  EXPECT_EQ(2, Janela(outro)->NumeroPlugin);
}

TEST_F(CallProcTest, AnUnreachableDatabaseEndsTheStartUpWithItsMessageAndLeavesNoWindow) {
  prompter->EsperaComeco(TTipoPrompt::Erro, "I/O error during \"open\" operation for file");
  // The folder exists but the database file does not, so the failure comes from opening the
  // connection.
  CallProc("Emissão NF-e", &janelaHost, 3, 0, (host / "nao-existe.fdb").c_str(), "SYSDBA", "", "");
  // The abandoned window is deleted later, not on the spot; without this the lookup below could
  // still find it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(nullptr, Janela(janelaHost));
  const std::string log = vst_test::LerWin1252(host / "ZendroError.log");
  EXPECT_NE(std::string::npos, log.find("Módulo...............: Emissão NF-e\r\n"));
  EXPECT_NE(std::string::npos, log.find("Descrição............: I/O error during"));
}

TEST_F(CallProcTest, AKeptSelectionListIsClearedWhenTheUserSaysSo) {
  // One key and its line end are enough for the list to count as filled and bring up the question;
  // after a yes the file remains but is empty.
  rtl::WriteFileBytes(host / "NFE.selist",
                      hostdb::utils::ChaveSelecao("12345678901234567890", "57", rtl::EncodeDate(2024, 3, 7),
                                                  "12345678000195") +
                          "\r\n");
  prompter->Espera(TTipoPrompt::Confirmacao, "Há uma lista selecionada. Deseja limpar?", {true, {}});
  ASSERT_NE(nullptr, Abrir());
  EXPECT_EQ("", rtl::ReadFileBytes(host / "NFE.selist"));
}

TEST_F(CallProcTest, ChoosingAnotherCentreReconnectsAndRefreshesTheLists) {
  vst_test::BancosDemo loja2(host, "LOJA2");  // a second copy of the demo data
  // The cache entry for LOJA 2 was written with a path composed by the fixture. If the copy lay
  // elsewhere, the change of centre would fail for a reason unrelated to the test.
  ASSERT_EQ(outroBanco, loja2.Host());
  plugin::TFormPrincipal* w = Abrir();
  ASSERT_NE(nullptr, w);
  // Deleted so that its return proves the caches were written again after the change, and not left
  // over from start-up.
  rtl::DeleteFile(host / "TempData/seg10.data");
  w->CCDs->setCurrentIndex(0);
  // Changing the index just sets the selection; Click then runs the combo's handler, as a user's
  // choice would.
  w->CCDs->Click();
  EXPECT_EQ(outroBanco, w->AIBZendro->DatabaseName);
  EXPECT_TRUE(w->AIBZendro->Connected());
  EXPECT_TRUE(rtl::FileExists(host / "TempData/seg10.data"));
  EXPECT_EQ(2, w->CRazao->count());
  EXPECT_EQ(0, w->CRazao->currentIndex());
  EXPECT_TRUE(w->PaginaPedidos->Qry_Pedidos->Active());
  EXPECT_EQ("PB", w->NfeConsulta->Configuracoes().WebServices().UF()) << "the components keep their issuer";
  w->close();
}

TEST_F(CallProcTest, ADeadlockReconnectsTheHostDatabaseAndSaysSo) {
  plugin::TFormPrincipal* w = Abrir();
  ASSERT_NE(nullptr, w);
  {
    vst_test::PrompterNoEscopo p;
    p->EsperaComeco(plugin::TTipoPrompt::Erro, plugin::kAvisoBloqueio);
    // A plain exception carries nothing but its text, so the deadlock has to be recognised from
    // the message. Proteger then reconnects, warns and logs instead of letting it escape.
    plugin::Proteger([] { throw rtl::Exception("lock conflict on no wait transaction\ndeadlock"); });
  }
  EXPECT_TRUE(w->AIBZendro->Connected());
  EXPECT_TRUE(rtl::FileExists(host / "ZendroError.log"));
  w->close();
}

}  // namespace
