#pragma once
// TClientDataSet: the in-memory table that serves the report data, the cache
// files and the windows' grids. Typed fields, rows, a cursor, in-memory
// editing, filters and sort orders, and the XML data-packet file form
// (DATAPACKET / METADATA / FIELDS / ROWDATA).
//
// Texts are UTF-8; a string field's size counts characters. Numbers shown or
// parsed as text use the Brazilian runtime's separators ("," decimal), while
// the data packet always writes "." so files do not depend on any setting.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(EDatabaseError, Exception);

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftFixedChar, ftWideString, ftLargeint, ftVariant, ftTimeStamp, ftFMTBcd
};

// A value that may be Null, as the runtime's Variant holds field values.
class Variant {
public:
  enum class Kind { Null, Boolean, Integer, Float, Currency, DateTime, String };

  Variant() = default;
  Variant(bool v) : kind_(Kind::Boolean), i_(v ? 1 : 0) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Variant(T v) : kind_(Kind::Integer), i_(static_cast<int64_t>(v)) {}
  Variant(double v) : kind_(Kind::Float), d_(v) {}
  Variant(Currency v) : kind_(Kind::Currency), i_(v.Raw()) {}
  Variant(std::string v) : kind_(Kind::String), s_(std::move(v)) {}
  Variant(std::string_view v) : kind_(Kind::String), s_(v) {}
  Variant(const char* v) : kind_(Kind::String), s_(v ? v : "") {}
  static Variant FromDateTime(TDateTime v) {
    Variant r;
    r.kind_ = Kind::DateTime;
    r.d_ = v;
    return r;
  }

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  // Conversions as the runtime makes them; Null reads as false, 0 or "".
  // A text that is no number raises EConvertError.
  bool AsBoolean() const;
  int64_t AsInt64() const;
  int AsInteger() const { return static_cast<int>(AsInt64()); }
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;
  // The text held by a String value without a copy (empty for other kinds).
  const std::string& StringRef() const { return s_; }

  friend bool operator==(const Variant& a, const Variant& b);

private:
  Kind kind_ = Kind::Null;
  int64_t i_ = 0;
  double d_ = 0;
  std::string s_;
};

class TClientDataSet;

struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;   // characters of a string field; decimals of a BCD field
  bool Required = false;
};

class TFieldDefs {
public:
  TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  const TFieldDef& operator[](int i) const;
  TFieldDef& operator[](int i);
  int IndexOf(std::string_view name) const;  // case-insensitive; -1 when absent
  const std::vector<TFieldDef>& Items() const { return defs_; }

private:
  std::vector<TFieldDef> defs_;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// One column of the data set, reading and writing the current record.
class TField {
public:
  TField(TClientDataSet& owner, int index, const TFieldDef& def);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  bool Required() const { return required_; }
  int Index() const { return index_; }
  TClientDataSet& DataSet() const { return owner_; }

  // Shown by grids and reports; the data set does not use them itself.
  std::string DisplayLabel;   // empty: the field name
  std::string DisplayFormat;  // FormatFloat / FormatDateTime mask
  bool Visible = true;
  int DisplayWidth = 0;
  TAlignment Alignment = taLeftJustify;

  bool IsNull() const;
  void Clear();  // makes the value Null
  Variant Value() const;
  void SetValue(const Variant& v);

  std::string AsString() const;
  int AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  // Setters convert to the field's type; a string field keeps its first Size characters.
  // An empty text makes a non-text field Null. Bad text raises EConvertError.
  void SetAsString(std::string_view v);
  void SetAsInteger(int v) { SetValue(Variant(v)); }
  void SetAsLargeInt(int64_t v) { SetValue(Variant(v)); }
  void SetAsFloat(double v) { SetValue(Variant(v)); }
  void SetAsCurrency(Currency v) { SetValue(Variant(v)); }
  void SetAsDateTime(TDateTime v) { SetValue(Variant::FromDateTime(v)); }
  void SetAsBoolean(bool v) { SetValue(Variant(v)); }
  // Bytes of a blob field from a file (raises EFOpenError when it cannot be read).
  void LoadFromFile(const std::string& path);

  // The value as a grid shows it: DisplayFormat applied with Brazilian separators;
  // "(MEMO)" / "(BLOB)" for large objects.
  std::string DisplayText() const;
  std::string DisplayName() const { return DisplayLabel.empty() ? name_ : DisplayLabel; }

  bool IsBlob() const;
  bool IsText() const;     // string, memo and the other character types
  bool IsNumeric() const;

private:
  friend class TClientDataSet;
  TClientDataSet& owner_;
  int index_;
  std::string name_;
  TFieldType type_;
  int size_;
  bool required_;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// What a listener (a grid model, a report band) is told.
enum class TDataEvent {
  LayoutChange,   // opened, closed, fields redefined
  DataSetChange,  // rows added, removed, reloaded, re-sorted or re-filtered
  RecordChange,   // the current record's values changed (posted or cancelled)
  Scroll,         // the cursor moved
  StateChange     // browse / edit / insert
};

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
enum TIndexOption : unsigned { ixDescending = 1, ixCaseInsensitive = 2 };

struct TIndexDef {
  std::string Name;
  std::string Fields;  // "A;B"
  unsigned Options = 0;
};

class TIndexDefs {
public:
  TIndexDef& Add(std::string name, std::string fields, unsigned options = 0);
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  const TIndexDef& operator[](int i) const;
  int IndexOf(std::string_view name) const;  // case-insensitive; -1 when absent
  const TIndexDef* Find(std::string_view name) const;

private:
  std::vector<TIndexDef> defs_;
};

class TClientDataSet {
public:
  TClientDataSet();
  explicit TClientDataSet(std::string name);
  ~TClientDataSet();
  TClientDataSet(const TClientDataSet&) = delete;
  TClientDataSet& operator=(const TClientDataSet&) = delete;

  std::string Name;       // shown in error messages ("Name: Field 'X' not found")
  bool ReadOnly = false;  // Append, Insert, Edit and Delete raise when set

  // ---- structure ----
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  const TFieldDefs& FieldDefs() const { return fieldDefs_; }
  // Builds the fields from FieldDefs and opens the data set with no rows.
  void CreateDataSet();
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int i) const;
  TField* FindField(std::string_view name) const;  // case-insensitive
  TField& FieldByName(std::string_view name) const;  // raises EDatabaseError naming the field

  // ---- state ----
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool v) { v ? Open() : Close(); }
  // Opening needs data (CreateDataSet or a load); a data set already open stays as it is.
  void Open();
  // Discards the rows; the field definitions stay.
  void Close();
  TDataSetState State() const { return state_; }
  bool Modified() const { return modified_; }

  // ---- cursor ----
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecordCount() const;  // rows that pass the filter
  bool IsEmpty() const { return RecordCount() == 0; }
  int RecNo() const;        // 1-based; -1 when there is no current row
  void SetRecNo(int recNo);
  using TBookmark = uint64_t;  // 0: no row
  TBookmark GetBookmark() const;
  bool BookmarkValid(TBookmark b) const;
  void GotoBookmark(TBookmark b);  // raises when the row is gone or filtered out

  // ---- editing ----
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Append, set the fields in order (missing values stay Null) and Post.
  void AppendRecord(std::initializer_list<Variant> values);
  void AppendRecord(const std::vector<Variant>& values);
  // Deletes every row; the data set stays open.
  void EmptyDataSet();

  // ---- search ----
  // Key fields "A;B" with one value each; moves to the first matching row.
  bool Locate(std::string_view keyFields, const std::vector<Variant>& keyValues, unsigned options = 0);
  bool Locate(std::string_view keyField, const Variant& keyValue, unsigned options = 0);
  // The result field's value on the first matching row, without moving; Null when none.
  Variant Lookup(std::string_view keyFields, const std::vector<Variant>& keyValues,
                 std::string_view resultField);

  // ---- filters ----
  // Filter expressions: FIELD = 'text', FIELD <> 10, >, <, >=, <=, "is null",
  // "is not null", and / or / not and parentheses. Texts compare as texts,
  // numbers as numbers; without foNoPartialCompare a text ending in '*' matches a prefix.
  const std::string& Filter() const { return filterText_; }
  void SetFilter(std::string expression);  // raises EDatabaseError when it does not parse
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool v);
  unsigned FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(unsigned v);
  // Called for each row (positioned on it) while Filtered; false hides the row.
  using TFilterRecordEvent = std::function<bool(TClientDataSet&)>;
  void SetOnFilterRecord(TFilterRecordEvent e);

  // ---- sort orders ----
  TIndexDefs& IndexDefs() { return indexDefs_; }
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(std::string fields);  // "A;B", ascending; "" natural order
  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(std::string name);          // one of IndexDefs; "" natural order

  // ---- file form ----
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  std::string XMLData() const;
  void SetXMLData(std::string_view packet);
  // Fields and rows of another data set (its current filter and order), opened.
  void CopyDataFrom(const TClientDataSet& source);

  // ---- listeners ----
  using TDataSetListener = std::function<void(TDataEvent)>;
  int AddListener(TDataSetListener listener);
  void RemoveListener(int id);
  // Holds notifications back; the last EnableControls sends one DataSetChange.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Raw access for renderers and models: visible row i (0-based) of field f.
  const Variant& Cell(int row, int field) const;

  struct FilterNode;  // a parsed filter expression (private to the implementation)

private:
  friend class TField;
  struct Row {
    uint64_t id = 0;
    std::vector<Variant> values;
  };
  struct SortKey {
    int field;
    bool descending;
    bool caseInsensitive;
  };
  [[noreturn]] void Raise(std::string_view message) const;
  void CheckActive() const;
  void CheckBrowseMode();
  void CheckCanModify() const;
  void Notify(TDataEvent e);
  void ResetCursor(bool toFirst);
  void RebuildFields();
  void RebuildView();
  void ApplyOrder(std::vector<SortKey> keys);
  void PlaceInView(size_t rowIndex);
  void RemoveFromView(size_t rowIndex);
  bool Passes(size_t rowIndex);
  bool Less(size_t a, size_t b) const;
  int Compare(const Variant& a, const Variant& b, TFieldType type, bool caseInsensitive) const;
  std::vector<SortKey> ParseSortKeys(std::string_view fields, unsigned options) const;
  std::vector<TField*> ResolveFields(std::string_view names) const;
  int FindRow(const std::vector<TField*>& keys, const std::vector<Variant>& values,
              unsigned options) const;
  const Variant& CurrentValue(int field) const;
  void SetCurrentValue(int field, Variant v);
  Variant Coerce(const TField& f, const Variant& v) const;
  void LoadPacket(std::string_view packet);
  size_t CurrentRowIndex() const;

  // Field names compare without regard to ASCII case.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  TFieldDefs fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::unordered_map<std::string, TField*, NameHash, NameEqual> fieldsByName_;  // the first of each name
  std::vector<Row> rows_;
  std::vector<size_t> view_;  // indices into rows_, in cursor order, filtered
  int pos_ = -1;              // index into view_
  bool bof_ = true, eof_ = true;
  TDataSetState state_ = dsInactive;
  bool modified_ = false;
  Row buffer_;                // the record being edited or inserted
  int insertAt_ = -1;         // view position Insert put the new record before
  uint64_t nextId_ = 1;

  std::string filterText_;
  std::shared_ptr<FilterNode> filter_;
  bool filtered_ = false;
  unsigned filterOptions_ = 0;
  TFilterRecordEvent onFilterRecord_;
  bool inFilterCallback_ = false;
  int filterRow_ = -1;        // row a filter callback is positioned on

  TIndexDefs indexDefs_;
  std::string indexFieldNames_;
  std::string indexName_;
  std::vector<SortKey> sortKeys_;

  std::vector<std::pair<int, TDataSetListener>> listeners_;
  int nextListener_ = 1;
  int disableCount_ = 0;
  bool pendingChange_ = false;
};

}  // namespace rtl
