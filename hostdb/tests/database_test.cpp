#include <gtest/gtest.h>

#include "db_test_util.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/zendro_consts.h"
#include "rtl/files.h"
#include "rtl/ini.h"

namespace hostdb {
namespace {

using test::TempFolder;

class DatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtl::SetHostFolder(folder_.Path());
    test::CreateDatabases(HostDb(), "");
  }
  void TearDown() override { rtl::SetHostFolder(""); }
  std::string HostDb() const { return folder_.Path() + "host.fdb"; }
  void Configure(TQuorIBDatabase& db) {
    db.DatabaseName = HostDb();
    db.Params = {"user_name=SYSDBA", "password=masterkey"};
  }
  TempFolder folder_;
};

TEST_F(DatabaseTest, DirectModeWithoutSettingsFileConnectsAndDisconnects) {
  TQuorIBDatabase db;
  Configure(db);
  db.SetConnected(true);
  EXPECT_TRUE(db.Connected());
  EXPECT_FALSE(db.QuorMultiTierProps().Active);
  db.SetConnected(false);
  EXPECT_FALSE(db.Connected());
}

TEST_F(DatabaseTest, DirectExecuteReadsExactNumerics) {
  TQuorIBDatabase db;
  Configure(db);
  db.Open();
  TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&db);
  tr.StartTransaction();
  FbRows rows;
  db.Attachment().Execute(tr.Handle(), "select cast(9999999999999.99 as numeric(15,2)), cast(99999999999999.9999 as numeric(18,4)) from rdb$database", {}, &rows);
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(std::get<rtl::Currency>(rows.rows[0][0]).Raw(), 99999999999999900);
  EXPECT_EQ(std::get<rtl::Currency>(rows.rows[0][1]).Raw(), 999999999999999999);
  tr.Commit();
}

}  // namespace
}  // namespace hostdb
