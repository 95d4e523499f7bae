/*
 * Checks the helper functions of hostdb/utils.h in three settings: pure text functions need
 * nothing, selection and cache functions work in a temporary host folder, and the refresh and
 * filter functions run against a Firebird database. The selection list and the host folder are
 * shared by the whole process, so the fixture points the folder at a fresh directory and empties
 * the list before each test, then undoes both. The database fixture builds on it and adds three
 * invoices, which the filter test reads directly and through the web server double. The window
 * tests drive a modal dialog from a queued timer.
 */
#include <QTimer>
#include <QTreeWidget>
#include <QComboBox>
#include <QPushButton>
#include <QApplication>
#include <gtest/gtest.h>

#include "db_test_util.h"
#include "hostdb/utils.h"
#include "hostdb/zendro_consts.h"
#include "rtl/files.h"
#include "rtl/text.h"
#include "web_server_double.h"

namespace hostdb {
namespace {

using namespace utils;

TEST(UtilsTexts, PaddingCuttingAndSplitting) {
  struct Case {
    char fill, side;
    std::string text;
    int width;
    std::string expected;
  };
  // Side 'A' fills on the left and 'D' on the right, and a text longer than the width is cut to
  // its first characters. Width counts characters, not bytes: "AÇÃO" takes six bytes in UTF-8 but
  // is four characters, so width 6 still adds two blanks.
  for (const Case& c : std::vector<Case>{{'0', 'A', "1234", 10, "0000001234"},
                                         {' ', 'D', "12345", 4, "1234"},
                                         {' ', 'D', "ab", 4, "ab  "},
                                         {'0', 'A', "12345", 5, "12345"},
                                         {'*', 'X', "abcdef", 3, "abc"},
                                         {' ', 'D', "AÇÃO", 6, "AÇÃO  "}})
    EXPECT_EQ(Completar(c.fill, c.side, c.text, c.width), c.expected) << c.text;
  EXPECT_EQ(SomenteNumeros("11.222.333/0001-81"), "11222333000181");
  EXPECT_EQ(RemoverCaractere("a-b-c", '-'), "abc");
  EXPECT_EQ(CopiarEsquerda("0001 - ANA", 4), "0001");
  // Only the first bar splits the text, so a later bar stays in the result. Blanks at both ends
  // go, and a text without a bar comes back whole but trimmed.
  EXPECT_EQ(TextoAposBarra("CORVAN               | DEMO LTDA | X "), "DEMO LTDA | X");
  EXPECT_EQ(TextoAposBarra("  SEM BARRA "), "SEM BARRA");
  rtl::TStringList parts;
  // The pieces are appended to the list, which is not cleared: the second call adds "c" behind the
  // first call's three. The separator at the end of "a;b;" yields an empty third piece.
  SepararTexto("a;b;", ';', parts);
  SepararTexto("c", ';', parts);
  EXPECT_EQ(parts.Items(), (std::vector<std::string>{"a", "b", "", "c"}));
}

// For 529982247 the weighted sum with 10 down to 2 is 295, remainder 9 by 11, so the first check
// digit is 11 - 9 = 2. With that digit added and weights 11 down to 2 the sum is 347, remainder 6,
// giving 5. Hence ...25 passes and ...24 fails. Text after the eleven digits is ignored. The
// letter in a check digit's place gives false, while the dot among the first nine raises a
// conversion error.
TEST(UtilsTexts, CpfCheckDigits) {
  EXPECT_TRUE(ConferirDigitosCPF("52998224725"));
  EXPECT_TRUE(ConferirDigitosCPF("11144477735 | JOSE"));
  EXPECT_FALSE(ConferirDigitosCPF("52998224724"));
  EXPECT_FALSE(ConferirDigitosCPF("5299822472"));
  EXPECT_FALSE(ConferirDigitosCPF("529982247X5"));
  EXPECT_THROW(ConferirDigitosCPF("529.982.247-25"), rtl::EConvertError);
}

class UtilsTest : public ::testing::Test {
protected:
  // The selection functions take no list argument, so marks left by an earlier test would show up
  // here unless they are cleared.
  void SetUp() override {
    rtl::SetHostFolder(folder_.Path());
    LimparSelecao();
  }
  // The host folder is reset while folder_ still exists, because the members are destroyed only
  // after TearDown. Later tests therefore never see a path to a deleted directory.
  void TearDown() override {
    LimparSelecao();
    rtl::SetHostFolder("");
  }
  // The key of invoice 57 is 60 characters long: the number, zero-filled to ten digits, starts at
  // offset 21, and the date as ddmmyyyy with the closing "]" takes the last nine.
  std::string Key57() {
    return ChaveSelecao("11222333000181550010", "57", rtl::EncodeDate(2024, 3, 7), "45678901000175");
  }
  test::TempFolder folder_;
};

TEST_F(UtilsTest, SelectionKeysToggleAndBuildTheFilter) {
  std::string key = Key57();
  EXPECT_EQ(key.size(), 60u);
  EXPECT_EQ(key.substr(21, 10), "0000000057");
  EXPECT_TRUE(rtl::EndsStr("07032024]", key));
  EXPECT_EQ(MontarFiltroSelecao("NFE"), "");

  // The same call marks an entry or removes its mark: -1 reports that it is now marked, 0 that it
  // no longer is. The fourth argument decides whether the list is also written to disk.
  EXPECT_EQ(AlternarSelecao("NFE", "11222333000181550010", "57", false, rtl::EncodeDate(2024, 3, 7), "45678901000175"), -1);
  EXPECT_TRUE(EstaSelecionado("11222333000181550010", "57", "45678901000175", rtl::EncodeDate(2024, 3, 7)));
  QColor cor = Qt::black, fonte = Qt::black;
  // Both colours are passed by reference and start black, so the checks prove that the call
  // changed them for a marked row.
  PintarSelecionado("11222333000181550010", "57", "45678901000175", cor, fonte, rtl::EncodeDate(2024, 3, 7));
  EXPECT_EQ(cor, QColor(255, 0, 0));
  EXPECT_EQ(fonte, QColor(Qt::white));
  // The filter begins with "and" so that it can follow an existing condition. The key part is
  // matched with a leading "%" because it is only the tail of the invoice's access key, and the
  // date is turned from the key's day-first order into the month-first form used in the SQL.
  EXPECT_EQ(MontarFiltroSelecao("NFE"),
            " and ( ((nfe.numero = 0000000057) and (nfe.cnpj     = '45678901000175') and "
            "(nfe.chave like '%11222333000181550010') and (nfe.data_emissao = '03/07/2024')))");
  EXPECT_FALSE(rtl::FileExists(folder_.Path() + "NFE.selist")) << "toggling without save writes nothing";
  // Removing the last mark with saving on still writes the file, although the list is then empty.
  EXPECT_EQ(AlternarSelecao("NFE", "11222333000181550010", "57", true, rtl::EncodeDate(2024, 3, 7), "45678901000175"), 0);
  EXPECT_EQ(QuantidadeSelecionados(), 0);
  EXPECT_TRUE(rtl::FileExists(folder_.Path() + "NFE.selist"));

  // An order filter has another shape: no leading "and", the order number unpadded, and the date
  // left out. The empty first argument is accepted for it.
  AlternarSelecao("ABERTURA", "", "12", false, rtl::EncodeDate(2024, 1, 2), "345");
  EXPECT_EQ(MontarFiltroSelecao("ABERTURA"),
            " ((lotes_pedidos.num_lote = 0000000012) and (lotes_pedidos.pedido     = 345))");
  // One mark is still set at this point, so the empty result comes from the unknown list name and
  // not from an empty selection.
  EXPECT_EQ(MontarFiltroSelecao("OUTRO"), "");
}

TEST_F(UtilsTest, SelectionFileIsCheckedWhenLoaded) {
  test::ScopedPrompter prompter;
  // With no list on disk there is nothing to ask about, so the file is created without a question.
  IniciarSelecao("NFE");
  EXPECT_TRUE(rtl::FileExists(folder_.Path() + "NFE.selist"));
  EXPECT_TRUE(prompter->questions.empty());

  std::string bad = Key57();
  // Five characters replace five, so the key keeps its 60 characters and a check of the length
  // alone would let it pass. The same holds for the two letters put into the number below.
  bad.replace(33, 5, "'); d");  // a quote spliced into field 3
  std::string letters = Key57();
  letters.replace(21, 2, "AB");
  rtl::WriteFileBytes(folder_.Path() + "NFE.selist", Key57() + "\r\n" + bad + "\r\n" + letters + "\r\nshort\r\n");
  // Answering no keeps the list. Of the four lines only the first is well formed, so three are
  // dropped, the message carries that count and one entry is left.
  prompter->answers = {false};
  IniciarSelecao("NFE");
  EXPECT_EQ(prompter->questions, (std::vector<std::string>{"Há uma lista selecionada. Deseja limpar?"}));
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_NE(prompter->messages[0].second.find("3"), std::string::npos);
  EXPECT_EQ(QuantidadeSelecionados(), 1);
  EXPECT_EQ(ListaSelecao()[0], Key57());
  // The file itself is rewritten without the refused lines, so the next load does not meet them
  // again.
  EXPECT_EQ(rtl::ReadFileBytes(folder_.Path() + "NFE.selist"), Key57() + "\r\n");

  prompter->answers = {true};
  prompter->messages.clear();
  IniciarSelecao("NFE");
  EXPECT_EQ(QuantidadeSelecionados(), 0);
  EXPECT_EQ(rtl::ReadFileBytes(folder_.Path() + "NFE.selist"), "");
}

TEST_F(UtilsTest, CacheFilesAndSettings) {
  EXPECT_EQ(LerDataServidor(), 0);
  rtl::Variant value("kept");
  // With no cache file the variable keeps the value it had. The caller's initial value thus serves
  // as the default.
  LerCampoTempData("seg06.data", "e_mail_nfe", "", value);
  EXPECT_EQ(value.AsString(), "kept");
  EXPECT_EQ(LerLojaPadrao(), "CORVAN");
  EXPECT_EQ(LerBancoSuporte(), kBancoSuportePadrao);

  ASSERT_TRUE(rtl::ForceDirectories(PastaTempData()));
  rtl::TClientDataSet seg00;
  seg00.FieldDefs().Add("CURRENT_DATE", rtl::ftDate);
  seg00.CreateDataSet();
  seg00.AppendRecord({rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 3, 7))});
  seg00.SaveToFile(PastaTempData() + "seg00.data");
  EXPECT_EQ(LerDataServidor(), rtl::EncodeDate(2024, 3, 7));

  rtl::TClientDataSet seg04;
  seg04.FieldDefs().Add("CODIGO", rtl::ftInteger);
  seg04.FieldDefs().Add("NOME", rtl::ftString, 40);
  seg04.CreateDataSet();
  seg04.AppendRecord({1, "ANA"});
  seg04.AppendRecord({2, "JOÃO"});
  seg04.SaveToFile(PastaTempData() + "seg04.data");
  LerCampoTempData("seg04.data", "NOME", "CODIGO = 2", value);
  EXPECT_EQ(value.AsString(), "JOÃO");
  // A file that exists but has no matching row sets the value to null, unlike the absent file
  // above, which leaves it alone. An unknown field name raises an exception.
  LerCampoTempData("seg04.data", "NOME", "CODIGO = 3", value);
  EXPECT_TRUE(value.IsNull());
  EXPECT_THROW(LerCampoTempData("seg04.data", "EMAIL", "", value), rtl::Exception);
  std::unique_ptr<rtl::TClientDataSet> vendedores = AbrirTempData("seg04.data");
  EXPECT_EQ(vendedores->RecordCount(), 2);
  // For an absent file the caller still gets a dataset object, only not an active one, so Active()
  // has to be tested before rows are read.
  EXPECT_FALSE(AbrirTempData("seg99.data")->Active());

  // The defaults were read earlier in this same test, so these checks also show that the settings
  // are read again on each call.
  test::WriteSettings({{"StoreDefault", "LOJA 2"}, {"DBSuporte", "srv:/dados/SUPORTE.FDB"}});
  EXPECT_EQ(LerLojaPadrao(), "LOJA 2");
  EXPECT_EQ(LerBancoSuporte(), "srv:/dados/SUPORTE.FDB");
}

// Caches, look-ups and the invoice filter against a real database, on both roads.
class UtilsDbTest : public UtilsTest {
protected:
  void SetUp() override {
    UtilsTest::SetUp();
    test::CreateDatabases(HostDb());
    test::Connection c(HostDb());
    c.tr.SetActive(true);
    c.q.SetSQL({"insert into nfe (numero, serie, data_emissao, chave, cnpj, emitente, status, total_nfe)",
                "values (:xNUMERO, '1', :xDATA, :xCHAVE, :xCNPJ, 'DEMO', 'AUTORIZADA', 100)"});
    // Three invoices of 100 each, alike except for the number and the access key. The key has 44
    // characters: 33 fixed ones, the two digits of n, eight more fixed ones and the last digit of
    // n.
    for (int n = 56; n <= 58; ++n) {
      c.q.ParamByName("xNUMERO").SetAsInteger(n);
      c.q.ParamByName("xDATA").SetAsDate(rtl::EncodeDate(2024, 3, 7));
      c.q.ParamByName("xCHAVE").SetAsString("242403112223330001815500100000005" + std::to_string(n) + "10000000" +
                                            std::to_string(n % 10));
      c.q.ParamByName("xCNPJ").SetAsString("45678901000175");
      c.q.ExecSQL();
    }
    // Without the commit the connections opened later by the tests would not see these rows.
    c.tr.Commit();
  }
  std::string HostDb() const { return folder_.Path() + "host.fdb"; }
};

TEST_F(UtilsDbTest, CachesAreRewrittenFromTheDatabase) {
  TQuorIBDatabase db;
  db.DatabaseName = HostDb();
  db.Params.Add("user_name=SYSDBA");
  // The database object is handed over without being opened here, so the refresh functions have to
  // see to the connection themselves.
  AtualizarCacheVeiculos(db);
  AtualizarCacheMotoristas(db);
  AtualizarCacheNaturezas(db);
  EXPECT_EQ(AbrirTempData("seg10.data")->RecordCount(), 2);
  auto motoristas = AbrirTempData("seg11.data");
  ASSERT_EQ(motoristas->RecordCount(), 2);
  EXPECT_EQ(motoristas->FieldByName("NOME").AsString(), "ANTÔNIO FRETEIRO");
  auto naturezas = AbrirTempData("seg12.data");
  ASSERT_EQ(naturezas->RecordCount(), 4);
  EXPECT_EQ(naturezas->FieldByName("DESCRICAO").AsString(), "DEVOLUÇÃO DE COMPRA");
  rtl::Variant placa;
  LerCampoTempData("seg10.data", "UF_PLACA", "PLACA = 'QGH4C56'", placa);
  EXPECT_EQ(placa.AsString(), "PB");
}

TEST_F(UtilsDbTest, TheInvoiceFilterReturnsTheMarkedRowsOnBothRoads) {
  test::WebServerDouble server;
  std::vector<std::string> keys;
  {
    test::Connection c(HostDb());
    c.q.SetSQL({"select * from nfe order by numero"});
    c.q.Open();
    for (c.q.First(); !c.q.Eof(); c.q.Next()) {
      // Invoice 57 stays unmarked so that a filter letting too much through would show in the
      // results.
      if (c.q.FieldByName("NUMERO").AsInteger() == 57) continue;
      // Characters 25 to 44, counted from 1, are the last 20 of the access key, which is the part
      // the filter compares with "like".
      AlternarSelecao("NFE", rtl::Utf8Copy(c.q.FieldByName("CHAVE").AsString(), 25, 20),
                      c.q.FieldByName("NUMERO").AsString(), false, c.q.FieldByName("DATA_EMISSAO").AsDateTime(),
                      c.q.FieldByName("CNPJ").AsString());
    }
  }
  ASSERT_EQ(QuantidadeSelecionados(), 2);
  std::string filtro = MontarFiltroSelecao("NFE");
  // Runs one and the same statement on whichever connection it is given. The filter goes after the
  // bracketed condition because its text starts with "and".
  auto numbers = [&](test::Connection& c) {
    c.q.Close();
    c.q.SetSQL({"SELECT NFE.* FROM NFE WHERE (NFE.EMITENTE =:xEMITENTE)", filtro, "ORDER BY NFE.NUMERO"});
    c.q.ParamByName("xEMITENTE").SetAsString("DEMO");
    c.q.Open();
    std::vector<int> out;
    for (c.q.First(); !c.q.Eof(); c.q.Next()) out.push_back(c.q.FieldByName("NUMERO").AsInteger());
    return out;
  };
  test::Connection direct(HostDb());
  // This connection ignores the settings, so it stays on the direct road even after the web server
  // is switched on below.
  direct.db.UseRegProps = false;
  EXPECT_EQ(numbers(direct), (std::vector<int>{56, 58}));
  test::WriteSettings({{"WebServerActive", "1"}, {"URLBase", server.BaseUrl()}});
  test::Connection web(HostDb());
  EXPECT_EQ(numbers(web), (std::vector<int>{56, 58}));

  // The sum covers the unmarked invoice too: 3 x 100 = 300.
  EXPECT_DOUBLE_EQ(ConsultarValor(web.db, "select sum(total_nfe) from nfe"), 300);
  EXPECT_EQ(ConsultarInteiro(web.db, "select count(*) from nfe where numero > 56"), 2);
  EXPECT_EQ(ConsultarTexto(direct.db, "select razao from emitente_nfe where uf = 'PB'"),
            "DEMO PARAÍBA DISTRIBUIDORA LTDA");
}

TEST_F(UtilsTest, SortByColumn) {
  test::ScopedPrompter prompter;
  rtl::TClientDataSet ds;
  ds.FieldDefs().Add("NUMERO", rtl::ftInteger);
  ds.FieldDefs().Add("NOME", rtl::ftString, 20);
  ds.CreateDataSet();
  ds.AppendRecord({3, "C"});
  ds.AppendRecord({1, "A"});
  ds.AppendRecord({2, "B"});
  // Moving to the last row first makes the next check meaningful: reading "A" afterwards shows
  // that sorting also returned the cursor to the first row.
  ds.Last();
  OrdenarPorColuna(ds, "NUMERO");
  EXPECT_EQ(ds.FieldByName("NOME").AsString(), "A");
  EXPECT_EQ(ds.IndexName(), "IDX_NUMERO");
  ds.Last();
  // A single column is sorted through a named index, IDX_ plus the column, whereas a list with ";"
  // is set as the index field names.
  OrdenarPorColuna(ds, "NOME;NUMERO");
  EXPECT_EQ(ds.IndexFieldNames(), "NOME;NUMERO");
  EXPECT_EQ(ds.FieldByName("NOME").AsString(), "A");
  EXPECT_TRUE(prompter->messages.empty());
  // An unknown column is reported to the user as a message and raises no exception.
  OrdenarPorColuna(ds, "INEXISTENTE");
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_TRUE(rtl::StartsStr("Não é possível ordenar por essa coluna: ", prompter->messages[0].second));
}

TEST(UtilsWindows, TreeLookupAndDropDownPrompt) {
  test::EnsureApplication();
  QTreeWidget tree;
  // The tree owns the root item and the root owns the child, so neither is deleted by hand.
  auto* root = new QTreeWidgetItem(&tree, QStringList{"2408102 | Natal"});
  auto* child = new QTreeWidgetItem(root, QStringList{"24240311222333000181550010000000571000000011"});
  // The search ignores case and also reaches nested items. No match, or a null tree, gives a null
  // pointer.
  EXPECT_EQ(LocalizarNo(&tree, "2408102 | NATAL"), root);
  EXPECT_EQ(LocalizarNo(&tree, "24240311222333000181550010000000571000000011"), child);
  EXPECT_EQ(LocalizarNo(&tree, "nada"), nullptr);
  EXPECT_EQ(LocalizarNo(nullptr, "nada"), nullptr);

  // InputCombo blocks in its own event loop, so the click must be queued before the call. The zero
  // timer fires once that loop runs, when the dialog is the active modal widget, and finds the
  // controls by object name.
  auto answer = [](bool ok, int index) {
    QTimer::singleShot(0, [ok, index] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      auto* combo = dialog->findChild<QComboBox*>("Combo");
      combo->setCurrentIndex(index);
      dialog->findChild<QPushButton*>(ok ? "OK" : "Cancel")->click();
    });
  };
  QString choice = "antes";
  const QStringList items{"2408102 | Natal", "2408003 | Mossoró"};
  answer(true, 1);
  EXPECT_TRUE(InputCombo("Encerramento", "Informe o município de encerramento:", items, choice));
  EXPECT_EQ(choice, "2408003 | Mossoró");
  answer(false, 0);
  EXPECT_FALSE(InputCombo("Encerramento", "Informe o município de encerramento:", items, choice));
  EXPECT_EQ(choice, "2408003 | Mossoró");
  // Index -1 leaves the combo with nothing chosen, so even OK counts as no answer.
  answer(true, -1);
  EXPECT_FALSE(InputCombo("Encerramento", "Informe o município de encerramento:", items, choice));
  EXPECT_GT(LarguraMediaCaractere(QApplication::font()).width(), 0);
}

}  // namespace
}  // namespace hostdb
