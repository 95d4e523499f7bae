/*
 * Presents a client data set to Qt views without copying its rows: cells are read and formatted
 * when a view asks. RebuildColumns fills two parallel lists, the field index and the optional
 * definition of each shown column, which the other methods look up by column number. A listener on
 * the data set turns its events into model resets, cell changes or a cursor signal. Changes to the
 * columns or the data set must happen between beginResetModel and endResetModel, so that views
 * drop their old indexes.
 */
#include "hostdb/data_set_model.h"

#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace hostdb {

TDataSetModel::TDataSetModel(rtl::TClientDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
  SetDataSet(dataSet);
}

TDataSetModel::~TDataSetModel() {
  // The listener captures this, so it must be gone before the model is. The data set is a plain
  // pointer and has to be alive here, unless SetDataSet(nullptr) came first.
  if (dataSet_) dataSet_->RemoveListener(listener_);
}

void TDataSetModel::SetDataSet(rtl::TClientDataSet* dataSet) {
  beginResetModel();
  if (dataSet_) dataSet_->RemoveListener(listener_);
  dataSet_ = dataSet;
  listener_ = dataSet_ ? dataSet_->AddListener([this](rtl::TDataEvent e) { Listen(e); }) : 0;
  RebuildColumns();
  endResetModel();
}

void TDataSetModel::SetColumns(std::vector<TColumn> columns) {
  beginResetModel();
  defined_ = std::move(columns);
  RebuildColumns();
  endResetModel();
}

// columnDefs_ points into defined_, so this must run after each change of defined_. A defined
// field that the data set lacks is skipped in both lists, which keeps them aligned.
void TDataSetModel::RebuildColumns() {
  columns_.clear();
  columnDefs_.clear();
  if (!dataSet_) return;
  if (!defined_.empty()) {
    for (const TColumn& c : defined_)
      if (rtl::TField* f = dataSet_->FindField(c.Field)) {
        columns_.push_back(f->Index());
        columnDefs_.push_back(&c);
      }
    return;
  }
  for (int i = 0; i < dataSet_->FieldCount(); ++i)
    if (dataSet_->Fields(i).Visible) {
      columns_.push_back(i);
      columnDefs_.push_back(nullptr);
    }
}

void TDataSetModel::Listen(rtl::TDataEvent e) {
  switch (e) {
    // A layout change may add, remove or hide fields, so the columns are rebuilt along with the
    // rows.
    case rtl::TDataEvent::LayoutChange:
    case rtl::TDataEvent::DataSetChange:
      beginResetModel();
      RebuildColumns();
      endResetModel();
      break;
    case rtl::TDataEvent::RecordChange: {
      // RecNo counts from 1 and model rows from 0; -1 stands for no row.
      int row = dataSet_->Active() ? dataSet_->RecNo() - 1 : -1;
      if (row >= 0 && !columns_.empty()) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
      break;
    }
    case rtl::TDataEvent::Scroll:
      Q_EMIT currentRowChanged(dataSet_->Active() ? dataSet_->RecNo() - 1 : -1);
      break;
    case rtl::TDataEvent::StateChange:
      break;
  }
}

// Gives null for a column out of range, including the -1 of an invalid index, and callers rely on
// that as their check.
rtl::TField* TDataSetModel::FieldOfColumn(int column) const {
  if (!dataSet_ || column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
  return &dataSet_->Fields(columns_[static_cast<size_t>(column)]);
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gets 0, as does a closed data set.
  if (parent.isValid() || !dataSet_ || !dataSet_->Active()) return 0;
  return dataSet_->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(columns_.size());
}

std::string TDataSetModel::CellText(const rtl::TField& field, const rtl::Variant& value, const std::string& mask) {
  // Null shows as empty text whatever the type, even for memos and blobs. Otherwise the mask wins
  // over DisplayFormat, and a default applies when both are empty.
  if (value.IsNull()) return {};
  const std::string& format = mask.empty() ? field.DisplayFormat : mask;
  switch (field.DataType()) {
    case rtl::ftMemo: case rtl::ftFmtMemo: return "(MEMO)";
    case rtl::ftBlob: case rtl::ftBytes: case rtl::ftVarBytes: return "(BLOB)";
    case rtl::ftGraphic: return "(GRAPHIC)";
    case rtl::ftDate:
      return rtl::FormatDateTime(format.empty() ? "dd/mm/yyyy" : format, value.AsDateTime());
    case rtl::ftTime:
      return rtl::FormatDateTime(format.empty() ? "hh:nn:ss" : format, value.AsDateTime());
    case rtl::ftDateTime: case rtl::ftTimeStamp:
      return rtl::FormatDateTime(format.empty() ? "dd/mm/yyyy hh:nn:ss" : format,
                                 value.AsDateTime());
    default: break;
  }
  if (field.IsNumeric()) {
    if (!format.empty()) return rtl::FormatFloat(format, value.AsFloat(), ',', '.');
    if (value.kind() == rtl::Variant::Kind::Currency) {
      // Trailing zeros go, then a bare comma: "12,5000" becomes "12,5" and "100,0000" becomes
      // "100". The comma stops the loop before it reaches the zeros of the whole part.
      std::string s = value.AsCurrency().ToString(4, ',');
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == ',') s.pop_back();
      return s;
    }
    if (value.kind() == rtl::Variant::Kind::Float) return rtl::FloatToStr(value.AsFloat(), ',');
  }
  return value.AsString();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  rtl::TField* field = FieldOfColumn(index.column());
  if (!field || !index.isValid() || index.row() >= rowCount()) return {};
  const TColumn* def = columnDefs_[static_cast<size_t>(index.column())];
  if (role == Qt::DisplayRole) {
    return QString::fromStdString(
        CellText(*field, dataSet_->Cell(index.row(), field->Index()), def ? def->Mask : std::string()));
  }
  if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && RowColors) {
    QColor background, font;
    // Painting must never throw into Qt: a row that cannot be read keeps the grid's colours.
    try {
      // This runs once for each of the two colour roles, so the callback should be cheap and give
      // the same answer both times.
      RowColors(index.row(), background, font);
    } catch (...) {
      return {};
    }
    const QColor& c = role == Qt::BackgroundRole ? background : font;
    return c.isValid() ? QVariant(c) : QVariant();
  }
  if (role == Qt::TextAlignmentRole) {
    // Left is treated as a field's unset alignment, so numbers still go to the right; a numeric
    // field can't be forced left this way.
    if (field->Alignment == rtl::taRightJustify || (field->Alignment == rtl::taLeftJustify && field->IsNumeric()))
      return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (field->Alignment == rtl::taCenter) return QVariant(Qt::AlignCenter);
    return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  rtl::TField* field = FieldOfColumn(section);
  if (!field) return {};
  const TColumn* def = columnDefs_[static_cast<size_t>(section)];
  return QString::fromStdString(def && !def->Title.empty() ? def->Title : field->DisplayName());
}

}  // namespace hostdb
