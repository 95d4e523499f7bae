/*
 * Checks how TDataSetModel presents an in-memory rtl::TClientDataSet to Qt, with no database
 * involved. Both tests fill a data set, lay a model over it and read headers and cells back
 * through the item model calls. The first leaves the columns to the fields and watches the model
 * follow appends, cursor moves and closing. The second names the columns itself and adds a row
 * colour callback.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "db_test_util.h"
#include "hostdb/data_set_model.h"
#include "rtl/exception.h"

namespace hostdb {
namespace {

TEST(DataSetModel, ShowsTheVisibleFieldsAndFollowsTheDataSet) {
  test::EnsureApplication();
  rtl::TClientDataSet ds;
  ds.FieldDefs().Add("NUMERO", rtl::ftInteger);
  ds.FieldDefs().Add("TOTAL_NFE", rtl::ftBCD, 2);
  ds.FieldDefs().Add("DATA_EMISSAO", rtl::ftDate);
  ds.FieldDefs().Add("OCULTO", rtl::ftString, 10);
  ds.CreateDataSet();
  ds.AppendRecord({57, rtl::Currency::Parse("1234.5"), rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 3, 7)), "x"});
  ds.AppendRecord({58, rtl::Variant(), rtl::Variant(), "y"});
  // Field properties are set before SetDataSet below, which takes the columns from them: four
  // fields less the hidden one give three.
  ds.FieldByName("OCULTO").Visible = false;
  ds.FieldByName("TOTAL_NFE").DisplayFormat = "#,###,###,##0.00";
  ds.FieldByName("NUMERO").DisplayLabel = "Número";

  TDataSetModel model(&ds);
  model.SetDataSet(&ds);  // columns follow the fields' Visible
  ASSERT_EQ(model.columnCount(), 3);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Número");
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "57");
  // 1234.5 under the mask gives 1.234,50: the mask's comma and point mark grouping and decimals,
  // and the output uses the Brazilian signs for them.
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "1.234,50");
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "07/03/2024");
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");
  EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

  // The spies start here, so signals from the set-up above are not counted.
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  QSignalSpy moved(&model, &TDataSetModel::currentRowChanged);
  ds.AppendRecord({59, rtl::Currency(1), rtl::Variant(), "z"});
  EXPECT_GE(reset.count(), 1);
  EXPECT_EQ(model.rowCount(), 3);
  ds.First();
  ASSERT_GE(moved.count(), 1);
  // Just the last signal is read, as the append may have reported a move of its own before First.
  EXPECT_EQ(moved.last().at(0).toInt(), 0);
  ds.Close();
  EXPECT_EQ(model.rowCount(), 0);
  model.SetDataSet(nullptr);
  EXPECT_EQ(model.columnCount(), 0);
}

TEST(DataSetModel, DefinedColumnsInTheirOrderWithTitlesMasksAndRowColours) {
  test::EnsureApplication();
  rtl::TClientDataSet ds;
  ds.FieldDefs().Add("NUMERO", rtl::ftInteger);
  ds.FieldDefs().Add("TOTAL_NFE", rtl::ftBCD, 2);
  ds.CreateDataSet();
  ds.AppendRecord({57, rtl::Currency::Parse("1234.5")});
  ds.AppendRecord({58, rtl::Currency(2)});

  TDataSetModel model(&ds);
  model.SetColumns({{"TOTAL_NFE", "Total NFe", "#,##0.00"}, {"AUSENTE", "Nada", ""}, {"NUMERO", "", ""}});
  ASSERT_EQ(model.columnCount(), 2);  // a field the data set lacks is left out
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Total NFe");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NUMERO");
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "1.234,50");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "57");
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());

  model.RowColors = [](int row, QColor& background, QColor& font) {
    // An exception here must not escape from data(): row 1 is expected to answer with an invalid
    // variant, as if no colour were set.
    if (row == 1) throw rtl::Exception("linha ilegível");
    background = Qt::yellow;
    // An invalid QColor stands for "no colour of its own", so ForegroundRole gives an invalid
    // variant.
    font = QColor();
  };
  EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
  EXPECT_FALSE(model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model.data(model.index(1, 1), Qt::BackgroundRole).isValid()) << "a failing row keeps the grid's";

  // An empty list goes back to the data set's own fields, so NUMERO is first again.
  model.SetColumns({});
  EXPECT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "NUMERO");
}

}  // namespace
}  // namespace hostdb
