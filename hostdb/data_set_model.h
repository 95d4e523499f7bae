#pragma once
// A Qt table model over a client data set: one column per visible field,
// one row per visible record, texts as the fields show them.
#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <string>
#include <vector>

#include "rtl/data_set.h"

namespace hostdb {

class TDataSetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TDataSetModel(rtl::TClientDataSet* dataSet = nullptr, QObject* parent = nullptr);
  ~TDataSetModel() override;

  void SetDataSet(rtl::TClientDataSet* dataSet);
  rtl::TClientDataSet* DataSet() const { return dataSet_; }
  // The field shown in a column.
  rtl::TField* FieldOfColumn(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The text of one cell as the field's DisplayFormat (or `mask`) shows it.
  static std::string CellText(const rtl::TField& field, const rtl::Variant& value, const std::string& mask = {});

  // A grid's own columns: these fields in this order, with their titles and
  // masks (empty: the field's own). None given: every visible field.
  struct TColumn {
    std::string Field, Title, Mask;
  };
  void SetColumns(std::vector<TColumn> columns);
  // The colours of a row (0-based visible row): an invalid colour keeps the grid's.
  std::function<void(int row, QColor& background, QColor& font)> RowColors;

Q_SIGNALS:
  // The data set's cursor moved to this row (0-based; -1 when none).
  void currentRowChanged(int row);

private:
  void Listen(rtl::TDataEvent e);
  void RebuildColumns();

  rtl::TClientDataSet* dataSet_ = nullptr;
  int listener_ = 0;
  std::vector<int> columns_;  // field index of each shown column
  std::vector<TColumn> defined_;
  std::vector<const TColumn*> columnDefs_;  // per shown column, null without definitions
};

}  // namespace hostdb
