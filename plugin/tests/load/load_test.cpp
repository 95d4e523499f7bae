/*
 * Checks the built plug-in library from outside: it is loaded with dlopen and its functions are
 * reached by exported name. This executable plays the host, exporting two callbacks that record
 * each call in a shared list, so the tests can compare the order of registration and release. The
 * tests find the window through Qt's object names and types rather than the plug-in's classes. A
 * timer closes any message box, as there is no user to do it.
 */
#include <cctype>
// libvestrel.so loaded the way the host loads it: dlopen, the entry points
// looked up by name, this executable playing the host with its own
// SetLibOpen/ResetLibOpen exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTabWidget>
#include <QTableView>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plugin/vestrel.h"
#include "plugin_test_util.h"
#include "rtl/data_set.h"
#include "rtl/files.h"

namespace {
// Filled by the two callbacks below while the library runs. The tests share it, so each test that
// compares it clears it first.
std::vector<std::string> chamadasHost;
}

// Default visibility lets the symbol be exported even if the build hides symbols, so that the
// library can find it by name in the executable.
extern "C" __attribute__((visibility("default"))) void SetLibOpen(int32_t numero) {
  chamadasHost.push_back("SetLibOpen " + std::to_string(numero));
}
extern "C" __attribute__((visibility("default"))) void ResetLibOpen(int32_t numero) {
  chamadasHost.push_back("ResetLibOpen " + std::to_string(numero));
}

namespace {

void* Biblioteca() {
  // A static local, so the library is loaded on the first call and the same handle serves all
  // tests. RTLD_NOW makes an unresolved function fail here instead of at its first use, and
  // RTLD_LOCAL keeps the library's symbols out of the global scope.
  static void* h = ::dlopen(VST_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return h;
}

// The caller supplies the function type, which dlsym cannot check, so it must match the export. A
// name that is not found gives a null pointer.
template <class F>
F Funcao(const char* nome) {
  return reinterpret_cast<F>(::dlsym(Biblioteca(), nome));
}

// Returns what the command writes to standard output. Its exit status is not reported; a command
// that cannot be started gives an empty text, which the comparison of names then shows as a
// failure.
std::string Executar(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(Biblioteca, ExportsExactlyTheSixEntryPoints) {
  const std::string saida =
      Executar(std::string("nm -D --defined-only '") + VST_PLUGIN_LIBRARY + "'");
  std::set<std::string> nomes;
  size_t inicio = 0;
  while (inicio < saida.size()) {
    size_t fim = saida.find('\n', inicio);
    // The last line may lack its line break; it then ends with the text.
    if (fim == std::string::npos) fim = saida.size();
    const std::string linha = saida.substr(inicio, fim - inicio);
    // A lower-case type is a local symbol: the linker keeps some in the dynamic table
    // (type data that a linked Qt library also names), but nothing can bind to them.
    const size_t p = linha.rfind(' ');
    // The name follows the last space and the type letter stands just before it. In "00012a40 T
    // CallProc" the space is at position 10 and the letter 'T' at 9, so CallProc is taken.
    if (p != std::string::npos && p >= 2 && std::isupper(static_cast<unsigned char>(linha[p - 1])))
      nomes.insert(linha.substr(p + 1));
    inicio = fim + 1;
  }
  EXPECT_EQ((std::set<std::string>{"CallProc", "Category", "CategoryIcon", "Description",
                                   "NewPosition", "SelectIcon"}),
            nomes)
      << saida;
}

TEST(Biblioteca, FixedAnswersThroughTheLoadedLibrary) {
  ASSERT_NE(nullptr, Biblioteca()) << ::dlerror();
  EXPECT_EQ(52, Funcao<VstIconFn>(VST_EXPORT_SELECTICON)());
  EXPECT_EQ(38, Funcao<VstIconFn>(VST_EXPORT_CATEGORYICON)());
  const char16_t* texto = nullptr;
  Funcao<VstWideTextFn>(VST_EXPORT_DESCRIPTION)(&texto);
  EXPECT_EQ(std::u16string(u"Emissão NF-e"), texto);
  Funcao<VstWideTextFn>(VST_EXPORT_CATEGORY)(&texto);
  EXPECT_EQ(std::u16string(u"Contabilidade Digital"), texto);
  // No window has been opened through the library yet, and the call must still return normally.
  EXPECT_EQ(0, Funcao<VstNewPositionFn>(VST_EXPORT_NEWPOSITION)());
}

// Any message box the plug-in shows is closed and named: none is expected.
class ObservadorCaixas {
public:
  // A modal box blocks the call that opened it, but its own event loop keeps timers running, so
  // the check every 50 ms can record the text and close it. The handler holds this object's
  // address, so the object must stay where it was created; the connection ends with the timer.
  ObservadorCaixas() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        textos.push_back(caixa->text().toStdString());
        caixa->done(QMessageBox::Ok);
      }
    });
    timer_.start(50);
  }
  std::vector<std::string> textos;

private:
  QTimer timer_;
};

std::vector<std::string> Itens(const QComboBox* c) {
  std::vector<std::string> r;
  // A missing combo gives an empty list, so the comparison fails with a message instead of
  // crashing.
  for (int i = 0; c && i < c->count(); ++i) r.push_back(c->itemText(i).toStdString());
  return r;
}

TEST(Biblioteca, CallProcOpensTheWindowAndTellsTheHostThenClosingTellsItAgain) {
  ASSERT_NE(nullptr, Biblioteca()) << ::dlerror();
  vst_test::HostTemporario pasta;
  ::setenv("ZENDRO_HOME", pasta.Path().c_str(), 1);  // the plug-in's own host-folder rule
  vst_test::BancosDemo bancos(pasta);
  const std::string banco = bancos.Host();
  {
    // The host's salesman cache.
    std::filesystem::create_directories(pasta / "TempData");
    rtl::TClientDataSet vendedores;
    vendedores.FieldDefs().Add("CODIGO", rtl::ftInteger);
    vendedores.FieldDefs().Add("NOME", rtl::ftString, 60);
    vendedores.CreateDataSet();
    vendedores.AppendRecord({1, "ANA VENDAS"});
    vendedores.SaveToFile(pasta / "TempData/seg04.data");
  }
  // The library runs on the real clock. The date is taken before the window opens and compared
  // again later, so a run that crosses midnight accepts either day.
  const QDate hoje = QDate::currentDate();
  chamadasHost.clear();
  // Must be running before CallProc, since a box shown during start-up would otherwise block the
  // test for good.
  ObservadorCaixas caixas;
  {
    // The host window lives in its own block, so that boxes raised while it is torn down are
    // counted in the check after it.
    QWidget janelaHost;
    janelaHost.resize(1000, 700);
    janelaHost.show();
    Funcao<VstCallProcFn>(VST_EXPORT_CALLPROC)("Emissão NF-e", &janelaHost, 12, 0, banco.c_str(), "SYSDBA",
                                              "", "");
    QPointer<QWidget> janela =
        janelaHost.findChild<QWidget*>(QStringLiteral("FormPrincipal"), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(janela.isNull());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(QString::fromUtf8("Emissão NF-e"), janela->windowTitle());
    // The host hears of the window once, with the number passed to CallProc.
    EXPECT_EQ(std::vector<std::string>{"SetLibOpen 12"}, chamadasHost);
    EXPECT_EQ((std::vector<std::string>{"FILIAL PB            | DEMO PARAÍBA DISTRIBUIDORA LTDA",
                                        "CORVAN               | DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA"}),
              Itens(janela->findChild<QComboBox*>(QStringLiteral("CRazao"))));
    EXPECT_EQ((std::vector<std::string>{"TODOS", "0001 - ANA VENDAS"}),
              Itens(janela->findChild<QComboBox*>(QStringLiteral("CVendedor"))));
    auto* paginas = janela->findChild<QTabWidget*>(QStringLiteral("PageControl"));
    ASSERT_NE(nullptr, paginas);
    EXPECT_EQ(3, paginas->count());
    EXPECT_EQ(0, paginas->currentIndex());
    for (const char* nome : {"DPedidos1", "DPedidos2", "DConsultaNFe1", "DConsultaNFe2"}) {
      auto* data = janela->findChild<QDateEdit*>(QString::fromLatin1(nome));
      ASSERT_NE(nullptr, data) << nome;
      EXPECT_TRUE(data->date() == hoje || data->date() == QDate::currentDate()) << nome;
    }
    // The period's orders: none of today in the demo data, the list open with its columns.
    auto* grade = janela->findChild<QTableView*>(QStringLiteral("Grade"));
    ASSERT_NE(nullptr, grade);
    EXPECT_EQ(0, grade->model()->rowCount());
    EXPECT_EQ(25, grade->model()->columnCount());
    for (const char* cache : {"seg10.data", "seg11.data", "seg12.data"})
      EXPECT_TRUE(rtl::FileExists(pasta / (std::string("TempData/") + cache))) << cache;

    janela->close();
    // Delivers the deferred deletion; after it the window is gone and the host must have had its
    // matching release call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ((std::vector<std::string>{"SetLibOpen 12", "ResetLibOpen 12"}), chamadasHost);
  }
  // The text after << is evaluated just when the check fails, and then the list has a first
  // element.
  EXPECT_TRUE(caixas.textos.empty()) << caixas.textos.front();
  ::unsetenv("ZENDRO_HOME");
}

TEST(Biblioteca, AFailedStartUpUnregistersItsWindowFromTheHost) {
  ASSERT_NE(nullptr, Biblioteca()) << ::dlerror();
  vst_test::HostTemporario pasta;
  ::setenv("ZENDRO_HOME", pasta.Path().c_str(), 1);
  chamadasHost.clear();
  ObservadorCaixas caixas;
  {
    QWidget janelaHost;
    janelaHost.show();
    Funcao<VstCallProcFn>(VST_EXPORT_CALLPROC)("Emissão NF-e", &janelaHost, 13, 0,
                                              (pasta / "nao-existe.fdb").c_str(), "SYSDBA", "", "");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, janelaHost.findChild<QWidget*>(QStringLiteral("FormPrincipal"), Qt::FindDirectChildrenOnly));
  }
  // Registration comes before the database is opened, so a failed start-up must still send the
  // release, or the host would go on counting window 13 as open.
  EXPECT_EQ((std::vector<std::string>{"SetLibOpen 13", "ResetLibOpen 13"}), chamadasHost);
  // A fatal check, because the next line reads the first element.
  ASSERT_EQ(1u, caixas.textos.size());
  EXPECT_NE(std::string::npos, caixas.textos[0].find("nao-existe.fdb")) << caixas.textos[0];
  EXPECT_TRUE(rtl::FileExists(pasta / "ZendroError.log"));
  ::unsetenv("ZENDRO_HOME");
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, which is when Qt picks its platform; the
  // offscreen one needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
