/*
 * Runs the database, transaction and query components against real Firebird files, and once
 * against a server. Most tests use a fixture that makes a new host folder and database, so rows
 * written by one test are not seen by the next. A test sets up a database component, ties a
 * transaction and a query to it, and checks results from a second transaction, a second connection
 * or the isql program. The settings file in the host folder is part of the input, because Open
 * reads it to choose between a direct attachment and the web server mode.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db_test_util.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/zendro_consts.h"
#include "rtl/files.h"
#include "rtl/ini.h"

namespace hostdb {
namespace {

using test::TempFolder;

// A fresh host database in a temporary host folder.
class HostDbTest : public ::testing::Test {
protected:
  // The host folder is set before anything is opened, because the settings file is looked for
  // there. The fixture object is new for each test, and so are its folder and database.
  void SetUp() override {
    rtl::SetHostFolder(folder_.Path());
    test::CreateDatabases(HostDb());
  }
  // Clears the process-wide host folder before folder_ is destroyed and its directory removed, so
  // that later tests do not inherit a path that is gone.
  void TearDown() override { rtl::SetHostFolder(""); }
  std::string HostDb() const { return folder_.Path() + "host.fdb"; }
  void Configure(TQuorIBDatabase& db) {
    db.DatabaseName = HostDb();
    db.Params.SetText("user_name=SYSDBA\npassword=masterkey");
  }
  TempFolder folder_;
};

TEST_F(HostDbTest, SettingsFileDecidesTheModeAtEveryConnect) {
  TQuorIBDatabase db;
  Configure(db);
  db.Open();
  EXPECT_TRUE(db.Attachment().Attached());
  db.Close();

  // The mode changes just at the next Open, so the component is closed before the file is
  // rewritten. The port "x" is not a number and is expected to read as 0.
  test::WriteSettings({{"WebServerActive", "1"}, {"URLBase", "http://127.0.0.1:9"}, {"ProxyPorta", "x"}});
  db.Open();  // AlwaysConnected is false: no request is sent
  EXPECT_TRUE(db.Connected());
  EXPECT_FALSE(db.Attachment().Attached());
  EXPECT_TRUE(db.QuorMultiTierProps().Active);
  EXPECT_EQ(db.QuorMultiTierProps().URL, "http://127.0.0.1:9");
  EXPECT_EQ(db.QuorMultiTierProps().ProxyPort, 0);

  // In web server mode there is no attachment for a transaction to run on: starting, activating
  // and committing must pass without an error, and Active stays false.
  TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&db);
  tr.StartTransaction();
  tr.SetActive(true);
  EXPECT_FALSE(tr.Active());
  tr.Commit();
  db.Close();
  EXPECT_FALSE(db.Connected());

  test::WriteSettings({{"WebServerActive", "0"}});
  db.Open();
  EXPECT_TRUE(db.Attachment().Attached());

  TQuorIBDatabase fixed;
  Configure(fixed);
  // With UseRegProps off the file is not consulted: it says WebServerActive=0 at this point, yet
  // the Active set in code stays true and no attachment is made.
  fixed.UseRegProps = false;
  fixed.QuorMultiTierProps().Active = true;
  fixed.Open();
  EXPECT_TRUE(fixed.QuorMultiTierProps().Active);
  EXPECT_FALSE(fixed.Attachment().Attached());
}

TEST_F(HostDbTest, SettingActiveConnectsTheDatabaseAndStartsTheTransaction) {
  TQuorIBDatabase db;
  Configure(db);
  TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&db);
  // The database has not been opened here; activating the transaction must do that first.
  tr.SetActive(true);
  EXPECT_TRUE(db.Connected());
  EXPECT_TRUE(tr.Active());
  tr.SetActive(false);
  EXPECT_FALSE(tr.Active());
}

// Two transaction components on one database, read-committed.
TEST_F(HostDbTest, CommitAndRollbackVisibilityBetweenTwoTransactions) {
  TQuorIBDatabase db;
  Configure(db);
  db.Open();
  TQuorIBTransaction writer, reader;
  writer.SetDefaultDatabase(&db);
  reader.SetDefaultDatabase(&db);
  TQuorIBQuery write, read;
  write.Database = read.Database = &db;
  write.Transaction = &writer;
  read.Transaction = &reader;
  read.SetSQL({"select count(*) as N from vendedores"});
  // Reopens the query for each count. As Open ends its transaction by committing, the reader looks
  // through a new transaction each time and is not held to an old view of the table.
  auto count = [&] {
    read.Close();
    read.Open();
    return read.FieldByName("N").AsInteger();
  };
  // The fixtures hold two sellers. The counts then go 2 while the insert is pending, 3 after the
  // commit, 3 after the rollback of code 4, and 4 once code 5 is committed by the Open.
  ASSERT_EQ(count(), 2);

  write.SetSQL({"insert into vendedores (codigo, nome) values (:xCODIGO, :xNOME)"});
  write.ParamByName("xCODIGO").SetAsInteger(3);
  write.ParamByName("xNOME").SetAsString("CARLA");
  writer.StartTransaction();
  write.ExecSQL();
  EXPECT_EQ(count(), 2) << "uncommitted work is not seen by another transaction";
  writer.Commit();
  EXPECT_EQ(count(), 3);

  // xNOME keeps its earlier value; just the key changes, so the insert does not collide with row
  // 3.
  write.ParamByName("xCODIGO").SetAsInteger(4);
  writer.StartTransaction();
  write.ExecSQL();
  writer.Rollback();
  EXPECT_EQ(count(), 3);

  // ExecSQL and then Open on the same transaction: the Open commits the work.
  write.ParamByName("xCODIGO").SetAsInteger(5);
  writer.StartTransaction();
  write.ExecSQL();
  TQuorIBQuery same;
  same.Database = &db;
  same.Transaction = &writer;
  same.SetSQL({"select 1 as UM from rdb$database"});
  same.Open();
  EXPECT_FALSE(writer.InTransaction());
  EXPECT_EQ(count(), 4);
}

// A row another connection holds: waited for up to the setting's seconds,
// then the statement fails with the server's lock text; a holder that lets
// go within the wait lets the statement through.
TEST_F(HostDbTest, ARowLockIsWaitedForABoundedTime) {
  test::Connection holder(HostDb());
  holder.db.Open();
  holder.tr.StartTransaction();
  holder.q.SetSQL({"update vendedores set nome = 'EM EDIÇÃO' where codigo = 1"});
  // The uncommitted update keeps row 1 locked until the holder's transaction ends.
  holder.q.ExecSQL();

  test::Connection writer(HostDb());
  // Before the first Open the component has the default wait; the file's value replaces it when
  // connecting.
  EXPECT_EQ(writer.db.LockTimeout, kEsperaBloqueioPadrao);
  test::WriteSettings({{"LockTimeout", "1"}});
  writer.db.Open();
  EXPECT_EQ(writer.db.LockTimeout, 1);
  const auto update = [&] {
    writer.tr.StartTransaction();
    writer.q.SetSQL({"update vendedores set nome = 'ANA' where codigo = 1"});
    writer.q.ExecSQL();
    writer.tr.Commit();
  };
  try {
    update();
    FAIL() << "the held row was written";
  } catch (const EIBError& e) {
    const std::string texto = e.what();
    EXPECT_NE(texto.find("deadlock"), std::string::npos) << texto;
    EXPECT_NE(texto.find("update conflicts with concurrent update"), std::string::npos) << texto;
  }
  // The failed update threw before its Commit, so the transaction can still be open and must end
  // before the connection is closed and update starts another.
  if (writer.tr.InTransaction()) writer.tr.Rollback();

  // Let go while the writer waits.
  writer.db.Close();
  // The wait is read at Open, so the writer has to reconnect. Thirty seconds leaves ample room for
  // the 300 ms after which the holder lets go.
  test::WriteSettings({{"LockTimeout", "30"}});
  writer.db.Open();
  std::thread soltar([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.tr.Rollback();
  });
  EXPECT_NO_THROW(update());
  // Joined before holder goes out of scope, since the thread uses it by reference.
  soltar.join();
  test::Connection reader(HostDb());
  reader.q.SetSQL({"select nome from vendedores where codigo = 1"});
  reader.q.Open();
  EXPECT_EQ(reader.q.Fields(0).AsString(), "ANA");
}

TEST_F(HostDbTest, EveryOccurrenceOfAParameterIsBound) {
  test::Connection c(HostDb());
  auto& [db, tr, q] = c;
  q.SetSQL({"select codigo from clientes", "where (codigo = :xCOD) or (codigo = :xCOD + 1) or (uf = :xUF)",
            "order by codigo"});
  // Params has one entry per occurrence, so xCOD fills places 0 and 1 and xUF place 2. Setting
  // xCOD by name must reach both: 1 matches code 1, 1 + 1 matches code 2, and the state SP adds
  // code 4.
  ASSERT_EQ(q.Params().Count(), 3);
  EXPECT_EQ(q.Params()[1].Name, "xCOD");
  q.ParamByName("xCOD").SetAsInteger(1);
  q.ParamByName("xUF").SetAsString("SP");
  q.Open();
  std::vector<int> codes;
  for (q.First(); !q.Eof(); q.Next()) codes.push_back(q.FieldByName("CODIGO").AsInteger());
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 4}));

  // The same text keeps the parameters and their values; a new line drops them.
  q.SetSQL(q.SQL());
  EXPECT_TRUE(q.ParamByName("xUF").Bound());
  q.AddSQL("");
  EXPECT_FALSE(q.ParamByName("xUF").Bound());
}

TEST_F(HostDbTest, AccentedTextAndExactNumericsRoundTrip) {
  test::Connection c(HostDb());
  auto& [db, tr, q] = c;
  q.SetSQL({"insert into produtos (codigo, nome, custo_filial, icms_st) values (:xCODIGO, :xNOME, :xCUSTO, :xST)"});
  q.ParamByName("xCODIGO").SetAsInteger(900);
  q.ParamByName("xNOME").SetAsString("AÇÚCAR MASCAVO ÀÉÎÕÜ ñ");
  // Eighteen digits, four of them decimals: a double could not hold this value exactly, so a
  // detour through floating point would show up in the comparisons below.
  q.ParamByName("xCUSTO").SetAsCurrency(rtl::Currency::Parse("99999999999999.9999"));
  q.ParamByName("xST").SetAsString("12345678901.2345");
  tr.SetActive(true);
  q.ExecSQL();
  tr.Commit();
  db.Close();  // the embedded engine holds the file while connected

  // A separate program reads the row, so an encoding error made the same way on writing and
  // reading cannot hide itself.
  std::string seen = test::Isql(HostDb(), "select nome, custo_filial from produtos where codigo = 900;");
  EXPECT_NE(seen.find("AÇÚCAR MASCAVO ÀÉÎÕÜ ñ"), std::string::npos) << seen;
  EXPECT_NE(seen.find("99999999999999.9999"), std::string::npos) << seen;

  q.Close();
  q.SetSQL({"select nome, custo_filial, icms_st, cast(9999999999999.99 as numeric(15,2)) as V2",
            "from produtos where codigo = :xCODIGO"});
  q.ParamByName("xCODIGO").SetAsInteger(900);
  q.Open();
  EXPECT_EQ(q.FieldByName("NOME").AsString(), "AÇÚCAR MASCAVO ÀÉÎÕÜ ñ");
  // Raw is the amount times 10000: 12345678901.2345 is 123456789012345, and the two-decimal
  // 9999999999999.99 becomes 99999999999999900.
  EXPECT_EQ(q.FieldByName("CUSTO_FILIAL").AsCurrency().Raw(), 999999999999999999);
  EXPECT_EQ(q.FieldByName("ICMS_ST").AsCurrency().Raw(), 123456789012345);
  EXPECT_EQ(q.FieldByName("V2").AsCurrency().Raw(), 99999999999999900);
  EXPECT_EQ(q.FieldByName("V2").DataType(), rtl::ftBCD);

  // A character WIN1252 cannot hold is refused, not stored as something else.
  q.Close();
  q.SetSQL({"update produtos set nome = :xNOME where codigo = 900"});
  q.ParamByName("xNOME").SetAsString("ARROW →");
  tr.StartTransaction();
  EXPECT_THROW(q.ExecSQL(), EIBInterBaseError);
  tr.Rollback();
}

// The order list of the orders page, period mode, on the project's DDL.
TEST_F(HostDbTest, OrderListStatementRunsOnTheHostTables) {
  test::Connection c(HostDb());
  auto& [db, tr, q] = c;
  q.SetSQL(test::OrdersStatement());
  q.ParamByName("xDATA1").SetAsDate(rtl::EncodeDate(2024, 3, 1));
  q.ParamByName("xDATA2").SetAsDate(rtl::EncodeDate(2024, 3, 31));
  q.Open();
  ASSERT_EQ(q.RecordCount(), 3);  // orders 5001, 5002 and 5005 have CORVAN items; 4999 is closed
  EXPECT_EQ(q.FieldByName("PEDIDO").AsInteger(), 5001);
  EXPECT_EQ(q.FieldByName("TOTAL").AsCurrency(), rtl::Currency::Parse("1428.6"));  // 4 x 59.90 + 1 x 799.00 + 12 x 32.50
  // The statement selects CLIENTES.COMPLEMENTO twice; the second one is expected under a name with
  // the suffix _1.
  EXPECT_NE(q.FindField("COMPLEMENTO_1"), nullptr);
  // Reading a list must not leave a transaction open behind it.
  EXPECT_FALSE(tr.InTransaction());
}

// A Firebird server of the test's own on 127.0.0.1 checks the password.
TEST(HostDbServerTest, ServerRefusesAWrongPasswordWithItsText) {
  test::FirebirdServer server("VESTREL", "s3nh@-test");
  TempFolder folder;
  rtl::SetHostFolder(folder.Path());
  std::string address = server.Address(folder.Path() + "host.fdb");
  // The address contains a colon, so the create tool works through the server under this user
  // instead of copying a local file. Without fixtures emitente_nfe is empty, hence the count of 0
  // below.
  test::CreateDatabases(address, "", "VESTREL", "s3nh@-test", false);

  test::Connection c(address, "VESTREL", "s3nh@-test");
  auto& [db, tr, q] = c;
  db.Open();
  q.SetSQL({"select count(*) as N from emitente_nfe"});
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
  db.Close();

  TQuorIBDatabase wrong;
  wrong.DatabaseName = address;
  wrong.Params.SetText("user_name=VESTREL\npassword=errada");
  try {
    wrong.Open();
    FAIL() << "a wrong password connected";
  } catch (const EIBInterBaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Your user name and password are not defined"), std::string::npos)
        << e.what();
  }
  // A refused login must leave the component closed, not half connected.
  EXPECT_FALSE(wrong.Connected());
  rtl::SetHostFolder("");
}

}  // namespace
}  // namespace hostdb
