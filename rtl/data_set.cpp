/*
 * Implements an in-memory table with typed values, field and index definitions, filtering,
 * sorting, searching and an XML packet format. Rows sit in rows_ in stored order; view_ lists the
 * indexes of the rows that pass the filter, in sort order, and the cursor pos_ is a position in
 * view_. Fields hold no values: they read and write through their data set. Append, Insert or Edit
 * fills buffer_, field setters change it, and Post moves it into rows_ and updates view_, while
 * Cancel drops it. Listeners hear of changes through Notify, which DisableControls holds back.
 */
#include "rtl/data_set.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "rtl/files.h"
#include "rtl/format.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace rtl {

namespace {

// The program runs as the Brazilian runtime would: "," is the decimal separator of texts.
constexpr char kDecimal = ',';

// Groups the field types by how their values are converted, compared and written. Code that
// depends on the type mostly switches on this, so a new field type needs its place in CategoryOf.
enum class Category { Text, Blob, Integer, Boolean, Float, Money, Date, Other };

Category CategoryOf(TFieldType t) {
  switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo:
      // Memos count as text, so they compare and filter like strings. The packet still carries
      // them in Base64, so both its writer and its reader test for memos inside the text case.
      return Category::Text;
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes:
      return Category::Blob;
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
      return Category::Integer;
    case ftBoolean: return Category::Boolean;
    case ftFloat: return Category::Float;
    case ftCurrency: case ftBCD: case ftFMTBcd: return Category::Money;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return Category::Date;
    default: return Category::Other;
  }
}

// Whether a string field cuts its texts to its size.
bool HasWidth(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString; }

// Cuts the trailing zeros and then a separator left at the end: "12,5000" becomes "12,5" and
// "100,0000" becomes "100". The zeros of the whole part survive because the loop stops at the
// separator.
std::string CurrencyText(Currency c) {
  std::string s = c.ToString(4, kDecimal);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == kDecimal) s.pop_back();
  return s;
}

// Accepts the whole word or its first letter after trimming. On failure `out` is left alone and no
// error is raised, so the caller decides: Variant::AsBoolean goes on to try a number, while
// SetAsString throws.
bool ParseBoolean(std::string_view s, bool& out) {
  std::string t = Trim(s);
  if (SameText(t, "true") || SameText(t, "t")) { out = true; return true; }
  if (SameText(t, "false") || SameText(t, "f")) { out = false; return true; }
  return false;
}

// Reads "h:n" or "h:n:s"; with two parts the seconds stay 0, so "7:05" is five past seven. Any
// other number of parts, or a part that is not an integer, raises an error that quotes the text as
// it was given.
TDateTime ParseTime(std::string_view in) {
  std::string t = Trim(in);
  auto parts = Split(t, ':');
  int h = 0, n = 0, s = 0;
  TDateTime out = 0;
  // The order of the tests matters: the number of parts is checked before any is read, and
  // parts[2] is touched only when there are three.
  bool ok = (parts.size() == 2 || parts.size() == 3) && TryStrToInt(parts[0], h) &&
            TryStrToInt(parts[1], n) && (parts.size() == 2 || TryStrToInt(parts[2], s)) &&
            TryEncodeTime(h, n, s, 0, out);
  if (!ok) throw EConvertError("'" + std::string(in) + "' não é uma hora válida");
  return out;
}

}  // namespace

// ======================================================================= Variant

bool Variant::AsBoolean() const {
  switch (kind_) {
    case Kind::Null: return false;
    // Currency keeps its scaled raw integer in i_, so comparing that with 0 is enough and an
    // amount of 0.5 counts as true.
    case Kind::Boolean: case Kind::Integer: case Kind::Currency: return i_ != 0;
    case Kind::Float: case Kind::DateTime: return d_ != 0;
    case Kind::String: {
      bool b = false;
      if (ParseBoolean(s_, b)) return b;
      // Text that is no boolean word may still be an integer, so "0" gives false and "2" gives
      // true; anything else raises.
      int64_t i = 0;
      if (TryStrToInt64(s_, i)) return i != 0;
      throw EConvertError("'" + s_ + "' não é um valor lógico válido");
    }
  }
  return false;
}

int64_t Variant::AsInt64() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Boolean: case Kind::Integer: return i_;
    // nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    case Kind::Float: case Kind::DateTime: return static_cast<int64_t>(std::nearbyint(d_));
    // Rounds halves to even as the float case does by default. After the rounding the raw value is
    // a multiple of kScale, so the division loses nothing.
    case Kind::Currency: return Currency::FromRaw(i_).Round(0, RoundMode::HalfEven).Raw() / Currency::kScale;
    case Kind::String: return StrToInt64(s_);
  }
  return 0;
}

double Variant::AsFloat() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Boolean: case Kind::Integer: return static_cast<double>(i_);
    case Kind::Float: case Kind::DateTime: return d_;
    case Kind::Currency: return Currency::FromRaw(i_).ToDouble();
    case Kind::String: return StrToFloat(s_, kDecimal);
  }
  return 0;
}

Currency Variant::AsCurrency() const {
  switch (kind_) {
    // The raw value passes straight through, without a detour over double that could change large
    // amounts.
    case Kind::Currency: return Currency::FromRaw(i_);
    // The integer is taken as whole units here; FromRaw would read the same number as an already
    // scaled amount.
    case Kind::Boolean: case Kind::Integer: return Currency(i_);
    case Kind::String: return Currency::Parse(Trim(s_), kDecimal);
    // Null, Float and DateTime arrive here, and Null becomes zero because AsFloat returns 0 for
    // it.
    default: return Currency(AsFloat());
  }
}

TDateTime Variant::AsDateTime() const {
  // Only strings are parsed. Other kinds are taken as the date-time number itself, so Null gives
  // 0.
  if (kind_ == Kind::String) return StrToDateTime(s_);
  return AsFloat();
}

std::string Variant::AsString() const {
  switch (kind_) {
    case Kind::Null: return {};
    case Kind::Boolean: return i_ ? "True" : "False";
    case Kind::Integer: return IntToStr(i_);
    case Kind::Float: return FloatToStr(d_, kDecimal);
    case Kind::Currency: return CurrencyText(Currency::FromRaw(i_));
    case Kind::DateTime:
      // A value with no day part but some time prints as a time alone, for example 0.5. Exactly 0
      // has neither and goes to DateTimeToStr.
      if (DateOf(d_) == 0 && d_ != 0) return TimeToStr(d_);
      return DateTimeToStr(d_);
    case Kind::String: return s_;
  }
  return {};
}

bool operator==(const Variant& a, const Variant& b) {
  // Values of different kinds are unequal even when the numbers agree, so Integer 1 differs from
  // Float 1.0, while two Nulls are equal. Sorting, filters and searches use
  // TClientDataSet::Compare, which converts by field type instead.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Variant::Kind::Null: return true;
    case Variant::Kind::Float: case Variant::Kind::DateTime: return a.d_ == b.d_;
    case Variant::Kind::String: return a.s_ == b.s_;
    default: return a.i_ == b.i_;
  }
}

// ===================================================================== FieldDefs

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
  defs_.push_back(TFieldDef{std::move(name), type, size, required});
  return defs_.back();
}

const TFieldDef& TFieldDefs::operator[](int i) const {
  if (i < 0 || i >= Count()) throw EListError(Format("Índice de lista fora dos limites (%d)", {i}));
  return defs_[static_cast<size_t>(i)];
}

TFieldDef& TFieldDefs::operator[](int i) {
  // Borrows the const version for its bounds check. Casting const away is sound because this
  // object is itself not const.
  return const_cast<TFieldDef&>(static_cast<const TFieldDefs&>(*this)[i]);
}

int TFieldDefs::IndexOf(std::string_view name) const {
  // When a name occurs more than once the first definition wins; -1 means none was found.
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameText(defs_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, unsigned options) {
  defs_.push_back(TIndexDef{std::move(name), std::move(fields), options});
  return defs_.back();
}

const TIndexDef& TIndexDefs::operator[](int i) const {
  if (i < 0 || i >= Count()) throw EListError(Format("Índice de lista fora dos limites (%d)", {i}));
  return defs_[static_cast<size_t>(i)];
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameText(defs_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// Returns null for an unknown name and leaves the reaction to the caller: SetIndexName raises an
// error, while RebuildFields goes on without a sort order.
const TIndexDef* TIndexDefs::Find(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

// ========================================================================= Field

TField::TField(TClientDataSet& owner, int index, const TFieldDef& def)
    : owner_(owner), index_(index), name_(def.Name), type_(def.DataType), size_(def.Size),
      required_(def.Required) {
  if (IsNumeric()) Alignment = taRightJustify;
}

// Memo types answer true both here and in IsText. ftBytes and ftVarBytes answer false here
// although CategoryOf places them with the blobs.
bool TField::IsBlob() const {
  return type_ == ftBlob || type_ == ftGraphic || type_ == ftMemo || type_ == ftFmtMemo;
}
bool TField::IsText() const { return CategoryOf(type_) == Category::Text; }
bool TField::IsNumeric() const {
  auto c = CategoryOf(type_);
  return c == Category::Integer || c == Category::Float || c == Category::Money;
}

bool TField::IsNull() const { return owner_.CurrentValue(index_).IsNull(); }
// Stores Null directly, since there is nothing to convert. Like SetValue it raises unless the data
// set is in edit or insert mode.
void TField::Clear() { owner_.SetCurrentValue(index_, Variant()); }
Variant TField::Value() const { return owner_.CurrentValue(index_); }
// Coerce turns the value into the kind that suits the field before it reaches the buffer. Code
// such as XMLData relies on this when it calls StringRef on the values of text and blob fields
// without testing their kind.
void TField::SetValue(const Variant& v) { owner_.SetCurrentValue(index_, owner_.Coerce(*this, v)); }

std::string TField::AsString() const {
  const Variant& v = owner_.CurrentValue(index_);
  // Date and time fields print only their own part; a combined date-time field falls through to
  // Variant::AsString.
  if (v.kind() == Variant::Kind::DateTime) {
    if (type_ == ftDate) return DateToStr(v.AsFloat());
    if (type_ == ftTime) return TimeToStr(v.AsFloat());
  }
  return v.AsString();
}
int TField::AsInteger() const { return owner_.CurrentValue(index_).AsInteger(); }
int64_t TField::AsLargeInt() const { return owner_.CurrentValue(index_).AsInt64(); }
double TField::AsFloat() const { return owner_.CurrentValue(index_).AsFloat(); }
Currency TField::AsCurrency() const { return owner_.CurrentValue(index_).AsCurrency(); }
TDateTime TField::AsDateTime() const { return owner_.CurrentValue(index_).AsDateTime(); }
bool TField::AsBoolean() const { return owner_.CurrentValue(index_).AsBoolean(); }

void TField::SetAsString(std::string_view v) {
  // Text, blob and other fields are dealt with first because for them an empty string is a value
  // in its own right. For the remaining types an empty string means Null.
  switch (CategoryOf(type_)) {
    case Category::Text: case Category::Blob: case Category::Other:
      SetValue(Variant(v));
      return;
    default: break;
  }
  if (v.empty()) { Clear(); return; }
  switch (CategoryOf(type_)) {
    case Category::Integer: SetValue(Variant(StrToInt64(v))); break;
    case Category::Float: SetValue(Variant(StrToFloat(v, kDecimal))); break;
    case Category::Money: SetValue(Variant(Currency::Parse(Trim(v), kDecimal))); break;
    case Category::Boolean: {
      bool b = false;
      if (!ParseBoolean(v, b)) throw EConvertError("'" + std::string(v) + "' não é um valor lógico válido");
      SetValue(Variant(b));
      break;
    }
    case Category::Date:
      // A time field goes through ParseTime and so takes only "h:n" or "h:n:s"; the date types use
      // the general date-time parser.
      if (type_ == ftTime) SetValue(Variant::FromDateTime(ParseTime(v)));
      else SetValue(Variant::FromDateTime(StrToDateTime(v)));
      break;
    default: break;
  }
}

// Stores the file's bytes as a string value through SetValue, so the data set must be in edit or
// insert mode and a string field with a size still cuts the content.
void TField::LoadFromFile(const std::string& path) { SetValue(Variant(ReadFileBytes(path))); }

std::string TField::DisplayText() const {
  const Variant& v = owner_.CurrentValue(index_);
  // Null shows as empty text for blobs too, so a marker such as "(MEMO)" tells the reader that the
  // field holds something.
  if (v.IsNull()) return {};
  switch (type_) {
    case ftMemo: case ftFmtMemo: return "(MEMO)";
    case ftBlob: case ftBytes: case ftVarBytes: return "(BLOB)";
    case ftGraphic: return "(GRAPHIC)";
    default: break;
  }
  switch (CategoryOf(type_)) {
    case Category::Integer: case Category::Float: case Category::Money:
      // The display format applies only to a number or a date that is not Null; without one, the
      // text is the same as AsString gives.
      if (!DisplayFormat.empty()) return FormatFloat(DisplayFormat, v.AsFloat(), kDecimal, '.');
      return AsString();
    case Category::Date:
      if (!DisplayFormat.empty()) return FormatDateTime(DisplayFormat, v.AsFloat());
      return AsString();
    default: return AsString();
  }
}

// ========================================================================= filter

struct TClientDataSet::FilterNode {
  // One node of a parsed filter. And and Or use both children, Not uses only the left one, and the
  // remaining operators test one field, against the literal where they need one.
  enum class Op { And, Or, Not, Eq, Ne, Lt, Gt, Le, Ge, IsNull, NotNull };
  Op op = Op::Eq;
  std::string fieldName;
  // Stays -1 until RebuildView looks up fieldName, which lets a filter be parsed while the data
  // set has no fields yet.
  int field = -1;
  Variant literal;
  std::shared_ptr<FilterNode> left, right;
};

namespace {

// A default token has kind End, so Advance only has to reset the token and return when the input
// runs out.
struct Token {
  enum Kind { End, Name, Text, Number, Symbol } kind = End;
  std::string text;
};

// Recursive-descent parser with one token of lookahead. "or" binds loosest, then "and", then
// "not", then a single comparison, so "A = 1 or B = 2 and C = 3" becomes Or(A = 1, And(B = 2, C =
// 3)). It keeps only a view of the text, which must outlive the parser.
class FilterParser {
public:
  using Node = std::shared_ptr<TClientDataSet::FilterNode>;
  using Op = TClientDataSet::FilterNode::Op;
  explicit FilterParser(std::string_view s) : s_(s) { Advance(); }

  Node Parse() {
    Node n = ParseOr();
    // Whatever is left after a complete expression is an error, so "A = 1 B" is refused instead of
    // being cut short.
    if (tok_.kind != Token::End) Fail();
    return n;
  }

private:
  [[noreturn]] void Fail() const {
    throw EDatabaseError("Expressão de filtro inválida: " + std::string(s_));
  }
  bool IsWord(std::string_view w) const { return tok_.kind == Token::Name && SameText(tok_.text, w); }

  void Advance() {
    while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= ' ') ++i_;
    tok_ = Token{};
    if (i_ >= s_.size()) return;
    char c = s_[i_];
    // Either quote character may enclose a text, and doubling it inside stands for one: 'it''s'
    // reads as it's. A text that is never closed fails.
    if (c == '\'' || c == '"') {
      tok_.kind = Token::Text;
      ++i_;
      for (;;) {
        if (i_ >= s_.size()) Fail();
        if (s_[i_] == c) {
          if (i_ + 1 < s_.size() && s_[i_ + 1] == c) { tok_.text += c; i_ += 2; continue; }
          ++i_;
          break;
        }
        tok_.text += s_[i_++];
      }
    } else if (c == '[') {
      // Brackets allow field names with spaces or signs, such as [Unit Price]; everything up to
      // the first closing bracket is taken as it stands.
      size_t e = s_.find(']', i_);
      if (e == std::string_view::npos) Fail();
      tok_.kind = Token::Name;
      tok_.text = std::string(s_.substr(i_ + 1, e - i_ - 1));
      i_ = e + 1;
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      // A minus sign belongs to the number, since filters have no arithmetic. The scan only
      // collects digits and points, the point being the decimal sign here whatever kDecimal says;
      // ParsePrimary decides whether the result is a number.
      tok_.kind = Token::Number;
      size_t b = i_++;
      while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.')) ++i_;
      tok_.text = std::string(s_.substr(b, i_ - b));
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      tok_.kind = Token::Name;
      size_t b = i_;
      // Bytes from 0x80 up are accepted, so names with accented letters in UTF-8 need no brackets.
      while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                                s_[i_] == '$' || static_cast<unsigned char>(s_[i_]) >= 0x80))
        ++i_;
      tok_.text = std::string(s_.substr(b, i_ - b));
    } else {
      tok_.kind = Token::Symbol;
      // The two-character operators are tried first; otherwise "<=" would split into "<" and "=".
      // At the end of the text substr simply returns a single character.
      std::string_view two = s_.substr(i_, 2);
      if (two == "<>" || two == "<=" || two == ">=" || two == "!=") {
        tok_.text = std::string(two);
        i_ += 2;
      } else {
        tok_.text = std::string(1, c);
        ++i_;
      }
    }
  }

  Node Binary(Op op, Node l, Node r) {
    auto n = std::make_shared<TClientDataSet::FilterNode>();
    n->op = op;
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
  }
  Node ParseOr() {
    Node l = ParseAnd();
    // Each further operand wraps the tree built so far, so a chain groups from the left.
    while (IsWord("or")) { Advance(); l = Binary(Op::Or, l, ParseAnd()); }
    return l;
  }
  Node ParseAnd() {
    Node l = ParseNot();
    while (IsWord("and")) { Advance(); l = Binary(Op::And, l, ParseNot()); }
    return l;
  }
  Node ParseNot() {
    // Calls itself for the operand, so "not not" works, and since "not" sits above the comparison,
    // "not A = 1" negates the whole test.
    if (IsWord("not")) { Advance(); return Binary(Op::Not, ParseNot(), nullptr); }
    return ParsePrimary();
  }
  Node ParsePrimary() {
    if (tok_.kind == Token::Symbol && tok_.text == "(") {
      Advance();
      Node n = ParseOr();
      if (!(tok_.kind == Token::Symbol && tok_.text == ")")) Fail();
      Advance();
      return n;
    }
    if (tok_.kind != Token::Name) Fail();
    // A primary is always a field name followed by "is [not] null" or by an operator and a
    // literal. The literal can only stand on the right, and a field cannot be compared with
    // another field.
    auto n = std::make_shared<TClientDataSet::FilterNode>();
    n->fieldName = tok_.text;
    Advance();
    if (IsWord("is")) {
      Advance();
      bool negate = false;
      if (IsWord("not")) { negate = true; Advance(); }
      if (!IsWord("null")) Fail();
      Advance();
      n->op = negate ? Op::NotNull : Op::IsNull;
      return n;
    }
    if (tok_.kind != Token::Symbol) Fail();
    // Refers to the current token's text, so every test on it has to come before the next Advance
    // replaces that token.
    const std::string& o = tok_.text;
    if (o == "=") n->op = Op::Eq;
    else if (o == "<>" || o == "!=") n->op = Op::Ne;
    else if (o == "<") n->op = Op::Lt;
    else if (o == ">") n->op = Op::Gt;
    else if (o == "<=") n->op = Op::Le;
    else if (o == ">=") n->op = Op::Ge;
    else Fail();
    Advance();
    if (tok_.kind == Token::Text) n->literal = Variant(tok_.text);
    else if (tok_.kind == Token::Number) {
      double d = 0;
      if (!TryStrToFloat(tok_.text, d)) Fail();
      // A whole number stays an integer, so comparing it with an integer field does not pass
      // through double; "10" gives an Integer and "10.5" a Float.
      int64_t i = 0;
      n->literal = TryStrToInt64(tok_.text, i) ? Variant(i) : Variant(d);
    } else if (IsWord("true") || IsWord("false")) n->literal = Variant(IsWord("true"));
    else if (IsWord("null")) n->literal = Variant();
    else Fail();
    Advance();
    return n;
  }

  std::string_view s_;
  size_t i_ = 0;
  Token tok_;
};

}  // namespace

// ===================================================================== data set

TClientDataSet::TClientDataSet() = default;
TClientDataSet::TClientDataSet(std::string name) : Name(std::move(name)) {}
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::Raise(std::string_view message) const {
  if (Name.empty()) throw EDatabaseError(std::string(message));
  throw EDatabaseError(Concat(Name, ": ", message));
}

void TClientDataSet::CheckActive() const {
  if (state_ == dsInactive) Raise("Cannot perform this operation on a closed dataset");
}

// Ends a pending edit before the cursor, filter or order changes: changed values are posted and an
// untouched edit is dropped, so Append followed directly by Next adds no row. Post may raise on a
// missing required value, which also stops the calling operation and leaves the edit open.
void TClientDataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_) Post();
    else Cancel();
  }
}

void TClientDataSet::CheckCanModify() const {
  CheckActive();
  if (ReadOnly) Raise("Cannot modify a read-only dataset");
}

void TClientDataSet::Notify(TDataEvent e) {
  // While notifications are held back, the kind of event is lost; only the fact that something
  // happened is kept.
  if (disableCount_ > 0) { pendingChange_ = true; return; }
  // Works on a copy because a listener may add or remove listeners while it runs. One that is
  // removed during the round can therefore still be called in it.
  auto copy = listeners_;
  for (auto& l : copy) l.second(e);
}

int TClientDataSet::AddListener(TDataSetListener listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void TClientDataSet::RemoveListener(int id) {
  // Removing an id that is not registered does nothing.
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void TClientDataSet::DisableControls() { ++disableCount_; }

void TClientDataSet::EnableControls() {
  // Surplus calls are ignored, so the count cannot drop below zero. The calls nest, and only the
  // last matching one sends a single DataSetChange for everything that was held back.
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    Notify(TDataEvent::DataSetChange);
  }
}

TField& TClientDataSet::Fields(int i) const {
  if (i < 0 || i >= FieldCount()) throw EListError(Format("Índice de lista fora dos limites (%d)", {i}));
  return *fields_[static_cast<size_t>(i)];
}

size_t TClientDataSet::NameHash::operator()(std::string_view s) const {
  size_t h = 14695981039346656037ull;
  // Folds a-z to upper case before mixing each byte, because the map requires names that NameEqual
  // treats as equal to hash alike: "Total" and "TOTAL" must give the same value. A change to one
  // of the two needs the matching change to the other.
  for (char c : s) h = (h ^ static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 32 : c)) * 1099511628211ull;
  return h;
}

bool TClientDataSet::NameEqual::operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }

// Reports and fill routines look fields up by name for every value of every row.
TField* TClientDataSet::FindField(std::string_view name) const {
  const auto it = fieldsByName_.find(name);
  return it == fieldsByName_.end() ? nullptr : it->second;
}

TField& TClientDataSet::FieldByName(std::string_view name) const {
  // FindField reports an unknown name as null and this method turns it into an error, so callers
  // can use the reference without a test.
  TField* f = FindField(name);
  if (!f) Raise(Concat("Field '", name, "' not found"));
  return *f;
}

void TClientDataSet::RebuildFields() {
  // Destroys the old TField objects, so references and pointers to fields taken earlier end here.
  // The new ones live on the heap, which keeps the pointers in fieldsByName_ valid while fields_
  // grows.
  fields_.clear();
  fieldsByName_.clear();
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    fields_.push_back(std::make_unique<TField>(*this, i, fieldDefs_[i]));
    // emplace keeps an existing entry, so when two fields share a name the lookup finds the first
    // one.
    fieldsByName_.emplace(fields_.back()->FieldName(), fields_.back().get());
  }
  // Sort keys hold field positions, so they are worked out again for the new fields. An index name
  // without a definition leaves the rows unsorted, while an unknown field name raises from
  // FieldByName.
  sortKeys_.clear();
  if (!indexName_.empty()) {
    const TIndexDef* d = indexDefs_.Find(indexName_);
    if (d) sortKeys_ = ParseSortKeys(d->Fields, d->Options);
  } else if (!indexFieldNames_.empty()) {
    sortKeys_ = ParseSortKeys(indexFieldNames_, 0);
  }
}

void TClientDataSet::CreateDataSet() {
  if (Active()) Close();
  RebuildFields();
  rows_.clear();
  // The state has to be browse before RebuildView runs, because a filter callback reads values
  // through CurrentValue, which raises on a closed data set.
  state_ = dsBrowse;
  modified_ = false;
  RebuildView();
  ResetCursor(true);
  Notify(TDataEvent::LayoutChange);
}

void TClientDataSet::Open() {
  // Succeeds only when the data set is already active, as there is no provider to fetch rows from;
  // CreateDataSet, CopyDataFrom or a packet makes it active.
  if (Active()) return;
  Raise("Missing data provider or data packet");
}

void TClientDataSet::Close() {
  if (!Active()) return;
  // A pending edit is discarded, not posted. The field definitions, filter and order stay in place
  // for the next time the data set becomes active.
  rows_.clear();
  view_.clear();
  buffer_ = Row{};
  state_ = dsInactive;
  modified_ = false;
  pos_ = -1;
  bof_ = eof_ = true;
  Notify(TDataEvent::LayoutChange);
}

void TClientDataSet::ResetCursor(bool toFirst) {
  // Keeps the rule that an empty view has pos_ at -1 with both end flags set, and a filled one has
  // pos_ on a real row. Without toFirst the old position is clamped: after the last of five rows
  // is deleted, position 4 becomes 3.
  if (view_.empty()) {
    pos_ = -1;
    bof_ = eof_ = true;
  } else {
    pos_ = toFirst ? 0 : std::clamp(pos_, 0, static_cast<int>(view_.size()) - 1);
    bof_ = toFirst;
    eof_ = false;
  }
}

// Needs a current row: pos_ must not be -1, so callers check for an empty view first.
size_t TClientDataSet::CurrentRowIndex() const { return view_[static_cast<size_t>(pos_)]; }

const Variant& TClientDataSet::CurrentValue(int field) const {
  // A reference is returned, so the "no current row" case needs a Null that outlives the call.
  static const Variant kNull;
  CheckActive();
  const size_t f = static_cast<size_t>(field);
  // The order of these tests decides what a field shows: the edit buffer first, then the row being
  // tested by a filter callback, then the row under the cursor.
  if (state_ == dsEdit || state_ == dsInsert) return buffer_.values[f];
  if (inFilterCallback_) return rows_[static_cast<size_t>(filterRow_)].values[f];
  if (pos_ < 0) return kNull;
  return rows_[CurrentRowIndex()].values[f];
}

void TClientDataSet::SetCurrentValue(int field, Variant v) {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) Raise("Dataset not in edit or insert mode");
  // Only the buffer changes; the stored row stays as it was until Post. modified_ is set even when
  // the new value equals the old one.
  buffer_.values[static_cast<size_t>(field)] = std::move(v);
  modified_ = true;
}

Variant TClientDataSet::Coerce(const TField& f, const Variant& v) const {
  // Null is kept for every field type; whether it is allowed is checked in Post.
  if (v.IsNull()) return v;
  switch (CategoryOf(f.DataType())) {
    case Category::Text: {
      if (v.kind() == Variant::Kind::DateTime) {
        return Variant(f.DataType() == ftDate ? DateToStr(v.AsFloat()) : v.AsString());
      }
      if (HasWidth(f.DataType()) && f.Size() > 0) {
        const std::string& s = v.kind() == Variant::Kind::String ? v.StringRef() : v.AsString();
        // Size counts characters, not bytes. A text never has more characters than bytes, so the
        // cheap byte test comes first: "ação" is 6 bytes but 4 characters, so it fits a field of
        // size 5 uncut.
        if (static_cast<int>(s.size()) > f.Size() && Utf8Length(s) > f.Size())
          return Variant(Utf8Copy(s, 1, f.Size()));
        if (v.kind() == Variant::Kind::String) return v;
        return Variant(s);
      }
      return v.kind() == Variant::Kind::String ? v : Variant(v.AsString());
    }
    case Category::Blob: return v.kind() == Variant::Kind::String ? v : Variant(v.AsString());
    // Conversion follows the Variant rules, so 2.5 put into an integer field is stored as 2 under
    // the default rounding.
    case Category::Integer: return Variant(v.AsInt64());
    case Category::Boolean: return Variant(v.AsBoolean());
    case Category::Float: return Variant(v.AsFloat());
    case Category::Money: return Variant(v.AsCurrency());
    case Category::Date: {
      TDateTime d = v.AsDateTime();
      // A date field loses the time of day and a time field loses the day, so later comparisons
      // see only the part that the field stands for.
      if (f.DataType() == ftDate) d = DateOf(d);
      else if (f.DataType() == ftTime) d = TimeOf(d);
      return Variant::FromDateTime(d);
    }
    case Category::Other: return v;
  }
  return v;
}

// ---- cursor ----

void TClientDataSet::First() {
  CheckBrowseMode();
  ResetCursor(true);
  Notify(TDataEvent::Scroll);
}

void TClientDataSet::Last() {
  CheckBrowseMode();
  if (view_.empty()) {
    ResetCursor(true);
  } else {
    pos_ = static_cast<int>(view_.size()) - 1;
    // The end flag is set at once here, although the cursor stands on a valid row; Next sets it
    // only when asked to go beyond that row.
    eof_ = true;
    bof_ = false;
  }
  Notify(TDataEvent::Scroll);
}

void TClientDataSet::Next() {
  CheckBrowseMode();
  // With three rows and the cursor on the first, two calls move it and the third leaves it on the
  // last row and only sets eof_. A loop that runs until the end flag is set therefore visits each
  // row, and that final call sends no Scroll.
  if (pos_ + 1 < static_cast<int>(view_.size())) {
    ++pos_;
    bof_ = eof_ = false;
    Notify(TDataEvent::Scroll);
  } else {
    eof_ = true;
  }
}

void TClientDataSet::Prior() {
  CheckBrowseMode();
  if (pos_ > 0) {
    --pos_;
    bof_ = eof_ = false;
    Notify(TDataEvent::Scroll);
  } else {
    bof_ = true;
  }
}

int TClientDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  // Whatever is left of distance afterwards shows that an end was hit. With five rows and pos_ at
  // 3, MoveBy(3) moves one step, leaves 2, sets eof_ and returns 1; backward moves return a
  // negative count.
  while (distance > 0 && pos_ + 1 < static_cast<int>(view_.size())) { ++pos_; --distance; ++moved; }
  while (distance < 0 && pos_ > 0) { --pos_; ++distance; --moved; }
  bof_ = view_.empty() || (distance < 0);
  eof_ = view_.empty() || (distance > 0);
  if (moved) Notify(TDataEvent::Scroll);
  return moved;
}

int TClientDataSet::RecordCount() const {
  CheckActive();
  return static_cast<int>(view_.size());
}

int TClientDataSet::RecNo() const {
  CheckActive();
  // Record numbers start at 1 and follow the view, so they change with the filter and the order.
  return pos_ < 0 ? -1 : pos_ + 1;
}

void TClientDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // A number out of range is ignored without an error, but a pending edit has already been ended
  // by then.
  if (recNo < 1 || recNo > static_cast<int>(view_.size())) return;
  pos_ = recNo - 1;
  bof_ = eof_ = false;
  Notify(TDataEvent::Scroll);
}

TClientDataSet::TBookmark TClientDataSet::GetBookmark() const {
  CheckActive();
  // A bookmark is the row's id, not its position, so it survives sorting and the removal of other
  // rows. 0 stands for none, as for a row still being inserted, which is not yet in rows_.
  if (state_ == dsInsert || pos_ < 0) return 0;
  return rows_[CurrentRowIndex()].id;
}

bool TClientDataSet::BookmarkValid(TBookmark b) const {
  if (!Active() || b == 0) return false;
  // Looks only through the view, so a row hidden by the filter does not count as valid.
  return std::any_of(view_.begin(), view_.end(), [&](size_t r) { return rows_[r].id == b; });
}

void TClientDataSet::GotoBookmark(TBookmark b) {
  CheckBrowseMode();
  for (size_t i = 0; i < view_.size(); ++i) {
    if (rows_[view_[i]].id == b) {
      pos_ = static_cast<int>(i);
      bof_ = eof_ = false;
      Notify(TDataEvent::Scroll);
      return;
    }
  }
  Raise("Record not found");
}

// ---- editing ----

void TClientDataSet::Append() {
  CheckBrowseMode();
  CheckCanModify();
  // The new row gets its id now and starts with Null in each field. If the insert is cancelled the
  // id is simply not used again.
  buffer_ = Row{nextId_++, std::vector<Variant>(fields_.size())};
  // -1 tells Post to put the row after all stored rows.
  insertAt_ = -1;
  state_ = dsInsert;
  modified_ = false;
  Notify(TDataEvent::StateChange);
}

void TClientDataSet::Insert() {
  CheckBrowseMode();
  CheckCanModify();
  buffer_ = Row{nextId_++, std::vector<Variant>(fields_.size())};
  // Remembers the view position that the row is to take. It is read after CheckBrowseMode because
  // posting an earlier edit can move the cursor; on an empty view it is -1, and the row is then
  // added at the end.
  insertAt_ = pos_;
  state_ = dsInsert;
  modified_ = false;
  Notify(TDataEvent::StateChange);
}

void TClientDataSet::Edit() {
  CheckActive();
  // A second call during an edit changes nothing, so values already entered in the buffer are
  // kept.
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckCanModify();
  // With no row to edit, a new one is started instead, so the state afterwards is dsInsert.
  if (view_.empty()) { Insert(); return; }
  buffer_ = rows_[CurrentRowIndex()];
  state_ = dsEdit;
  modified_ = false;
  Notify(TDataEvent::StateChange);
}

void TClientDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) Raise("Dataset not in edit or insert mode");
  // Required fields are checked before anything is moved, so after the error the edit is still
  // open with its values in the buffer.
  for (const auto& f : fields_)
    if (f->Required() && buffer_.values[static_cast<size_t>(f->Index())].IsNull())
      Raise(Concat("Field '", f->FieldName(), "' must have a value"));
  if (state_ == dsInsert) {
    size_t at = rows_.size();
    if (insertAt_ >= 0 && insertAt_ < static_cast<int>(view_.size())) {
      // The new row takes this place in rows_, and the stored rows from there on shift up by one,
      // so the view's indexes must follow. With view {0, 1, 2} and insertAt_ 1, the view becomes
      // {0, 2, 3}, and PlaceInView then adds 1 to give {0, 1, 2, 3}.
      at = view_[static_cast<size_t>(insertAt_)];
      for (auto& r : view_)
        if (r >= at) ++r;
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(buffer_));
    // Must come before PlaceInView: a filter callback would otherwise read from buffer_, whose
    // contents have just been moved out.
    state_ = dsBrowse;
    modified_ = false;
    PlaceInView(at);
    Notify(TDataEvent::DataSetChange);
  } else {
    size_t at = CurrentRowIndex();
    // Only the values are replaced; the row keeps its id, so bookmarks to it still hold.
    rows_[at].values = std::move(buffer_.values);
    state_ = dsBrowse;
    modified_ = false;
    // New values can change whether the row passes and where it sorts, so it is taken out and
    // placed afresh. With neither filter nor order its position cannot change and the smaller
    // RecordChange is enough.
    if (filtered_ || !sortKeys_.empty()) {
      RemoveFromView(at);
      PlaceInView(at);
      Notify(TDataEvent::DataSetChange);
    } else {
      Notify(TDataEvent::RecordChange);
    }
  }
  buffer_ = Row{};
}

void TClientDataSet::Cancel() {
  // Does nothing outside an edit, so callers need no test. pos_ is not moved by Append or Insert,
  // so cancelling returns to the row that was current before.
  if (state_ != dsEdit && state_ != dsInsert) return;
  state_ = dsBrowse;
  modified_ = false;
  buffer_ = Row{};
  Notify(TDataEvent::RecordChange);
}

void TClientDataSet::Delete() {
  CheckActive();
  // A row still being inserted exists only in the buffer, so dropping the buffer is the whole
  // deletion.
  if (state_ == dsInsert) { Cancel(); return; }
  if (state_ == dsEdit) Cancel();
  CheckCanModify();
  if (view_.empty()) Raise("Cannot perform this operation on an empty dataset");
  size_t at = CurrentRowIndex();
  view_.erase(view_.begin() + pos_);
  // Stored rows after the deleted one move down, so their indexes do too: deleting row 1 from view
  // {0, 1, 2, 3} leaves {0, 2, 3}, which becomes {0, 1, 2}.
  for (auto& r : view_)
    if (r > at) --r;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
  // Keeps the position, so the following row becomes current, or the previous one when the last
  // was deleted.
  ResetCursor(false);
  Notify(TDataEvent::DataSetChange);
}

void TClientDataSet::AppendRecord(std::initializer_list<Variant> values) {
  AppendRecord(std::vector<Variant>(values));
}

void TClientDataSet::AppendRecord(const std::vector<Variant>& values) {
  // Stays outside the try block, so if posting an earlier edit fails, that edit remains open and
  // is not cancelled below.
  Append();
  try {
    // Values are matched to fields by position; surplus values are ignored and fields without one
    // stay Null.
    for (size_t i = 0; i < values.size() && i < fields_.size(); ++i) fields_[i]->SetValue(values[i]);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void TClientDataSet::EmptyDataSet() {
  CheckActive();
  // Drops a pending edit without posting it. The clearing below covers the whole of rows_,
  // including rows that the filter hides.
  Cancel();
  CheckCanModify();
  rows_.clear();
  view_.clear();
  ResetCursor(true);
  Notify(TDataEvent::DataSetChange);
}

// ---- view: filter and order ----

int TClientDataSet::Compare(const Variant& a, const Variant& b, TFieldType type, bool ci) const {
  // Null sorts before any value and equals another Null, so a descending order puts Nulls last.
  if (a.IsNull() || b.IsNull()) return (a.IsNull() ? 0 : 1) - (b.IsNull() ? 0 : 1);
  switch (CategoryOf(type)) {
    case Category::Text: case Category::Blob: case Category::Other: {
      if (ci) {
        std::string x = AnsiLowerCase(a.AsString()), y = AnsiLowerCase(b.AsString());
        return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
      }
      // Texts are ordered by their bytes, so "Z" comes before "a" unless the comparison ignores
      // case.
      int c = a.AsString().compare(b.AsString());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Category::Integer: case Category::Boolean: {
      // Compared as 64-bit integers, since double cannot tell apart all neighbouring values of
      // that size.
      int64_t x = a.AsInt64(), y = b.AsInt64();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Category::Money: {
      Currency x = a.AsCurrency(), y = b.AsCurrency();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
      double x = a.AsFloat(), y = b.AsFloat();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
}

bool TClientDataSet::Less(size_t a, size_t b) const {
  for (const auto& k : sortKeys_) {
    const auto f = static_cast<size_t>(k.field);
    int c = Compare(rows_[a].values[f], rows_[b].values[f], fields_[f]->DataType(), k.caseInsensitive);
    if (c != 0) return k.descending ? c > 0 : c < 0;
  }
  // Rows equal in all keys keep their stored order, also under a descending key. Because no two
  // rows ever tie, the binary search in PlaceInView finds exactly one place.
  return a < b;
}

std::vector<TClientDataSet::SortKey> TClientDataSet::ParseSortKeys(std::string_view fields,
                                                                   unsigned options) const {
  std::vector<SortKey> keys;
  // The options of an index apply to each of its fields; single fields cannot have a direction of
  // their own.
  for (TField* f : ResolveFields(fields))
    keys.push_back(SortKey{f->Index(), (options & ixDescending) != 0, (options & ixCaseInsensitive) != 0});
  return keys;
}

std::vector<TField*> TClientDataSet::ResolveFields(std::string_view names) const {
  std::vector<TField*> out;
  for (const auto& n : Split(names, ';')) {
    std::string t = Trim(n);
    // Empty parts are skipped, so "A; B;" gives two fields. An unknown name raises through
    // FieldByName.
    if (!t.empty()) out.push_back(&FieldByName(t));
  }
  return out;
}

namespace {
int FieldIndexOrRaise(const TClientDataSet& ds, const std::string& name) {
  return ds.FieldByName(name).Index();
}
}  // namespace

bool TClientDataSet::Passes(size_t rowIndex) {
  // Without filtering all rows pass. Otherwise the expression and the callback must both accept
  // the row, and the callback is not asked when the expression already refused. Field positions in
  // the expression must have been resolved by RebuildView.
  if (!filtered_) return true;
  if (filter_) {
    const std::vector<Variant>& values = rows_[rowIndex].values;
    const bool ci = (filterOptions_ & foCaseInsensitive) != 0;
    const bool partial = (filterOptions_ & foNoPartialCompare) == 0;
    // Held in a std::function because a plain lambda cannot call itself by name.
    std::function<bool(const FilterNode&)> eval = [&](const FilterNode& n) -> bool {
      using Op = FilterNode::Op;
      switch (n.op) {
        case Op::And: return eval(*n.left) && eval(*n.right);
        case Op::Or: return eval(*n.left) || eval(*n.right);
        case Op::Not: return !eval(*n.left);
        case Op::IsNull: return values[static_cast<size_t>(n.field)].IsNull();
        case Op::NotNull: return !values[static_cast<size_t>(n.field)].IsNull();
        default: break;
      }
      const Variant& v = values[static_cast<size_t>(n.field)];
      // A comparison with Null on either side is false, even for "<>". A row with a Null A is
      // therefore refused by "A <> 1" but accepted by "not A = 1", where Not inverts the false
      // result.
      if (v.IsNull() || n.literal.IsNull()) return false;
      TFieldType type = fields_[static_cast<size_t>(n.field)]->DataType();
      int c;
      // A closing '*' turns "=" and "<>" on text fields into a prefix test: 'Ab*' accepts "Ab" and
      // "Abc". The other operators, and a filter with foNoPartialCompare, treat the star as an
      // ordinary character.
      if (CategoryOf(type) == Category::Text && partial && n.literal.kind() == Variant::Kind::String &&
          !n.literal.StringRef().empty() && n.literal.StringRef().back() == '*' &&
          (n.op == Op::Eq || n.op == Op::Ne)) {
        std::string prefix = n.literal.StringRef().substr(0, n.literal.StringRef().size() - 1);
        std::string value = v.AsString();
        if (ci) { prefix = AnsiLowerCase(prefix); value = AnsiLowerCase(value); }
        // A value shorter than the prefix is compared in full and so does not match.
        bool match = value.compare(0, prefix.size(), prefix) == 0;
        return n.op == Op::Eq ? match : !match;
      }
      Variant lit = n.literal;
      // Compare would read a text as a plain number for date fields, so it is parsed as a date
      // first. This happens for each row tested, so a malformed date raises while rows are being
      // filtered, not when the filter is set.
      if (CategoryOf(type) == Category::Date && lit.kind() == Variant::Kind::String)
        lit = Variant::FromDateTime(StrToDateTime(lit.StringRef()));
      c = Compare(v, lit, type, ci);
      switch (n.op) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Gt: return c > 0;
        case Op::Le: return c <= 0;
        case Op::Ge: return c >= 0;
        default: return false;
      }
    };
    if (!eval(*filter_)) return false;
  }
  if (onFilterRecord_) {
    // Makes CurrentValue serve the row under test without moving the cursor. The flag has to be
    // cleared when the callback throws as well, or later reads would keep returning this row.
    inFilterCallback_ = true;
    filterRow_ = static_cast<int>(rowIndex);
    bool keep = false;
    try {
      keep = onFilterRecord_(*this);
    } catch (...) {
      inFilterCallback_ = false;
      throw;
    }
    inFilterCallback_ = false;
    if (!keep) return false;
  }
  return true;
}

void TClientDataSet::RebuildView() {
  if (filtered_ && filter_) {
    // Names are looked up on every rebuild because the fields may have been recreated since the
    // filter was parsed. An unknown name raises here, before view_ is touched.
    std::function<void(FilterNode&)> resolve = [&](FilterNode& n) {
      if (n.left) resolve(*n.left);
      if (n.right) resolve(*n.right);
      if (!n.fieldName.empty()) n.field = FieldIndexOrRaise(*this, n.fieldName);
    };
    resolve(*filter_);
  }
  view_.clear();
  view_.reserve(rows_.size());
  // Indexes are added in ascending order, which PlaceInView relies on for its search when there is
  // no sort order. The cursor is not adjusted here, so callers follow up with ResetCursor.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (Passes(i)) view_.push_back(i);
  if (!sortKeys_.empty())
    std::stable_sort(view_.begin(), view_.end(), [&](size_t a, size_t b) { return Less(a, b); });
}

void TClientDataSet::PlaceInView(size_t rowIndex) {
  // A row that the filter refuses stays stored but leaves the view, and the cursor settles on a
  // neighbouring position.
  if (!Passes(rowIndex)) {
    ResetCursor(false);
    return;
  }
  std::vector<size_t>::iterator it;
  // The view is already ordered, by stored index or by Less, so a binary search finds the place.
  // The row must not be in the view at this point; Post removes an edited one first.
  if (sortKeys_.empty())
    it = std::lower_bound(view_.begin(), view_.end(), rowIndex);
  else
    it = std::lower_bound(view_.begin(), view_.end(), rowIndex,
                          [&](size_t a, size_t b) { return Less(a, b); });
  it = view_.insert(it, rowIndex);
  // The cursor follows the posted row to wherever it sorted.
  pos_ = static_cast<int>(it - view_.begin());
  bof_ = eof_ = false;
}

void TClientDataSet::RemoveFromView(size_t rowIndex) {
  auto it = std::find(view_.begin(), view_.end(), rowIndex);
  if (it != view_.end()) view_.erase(it);
}

void TClientDataSet::SetFilter(std::string expression) {
  std::shared_ptr<FilterNode> node;
  // Parsed before anything is stored, so a syntax error leaves the previous filter in force. Blank
  // text gives no tree and so removes the expression.
  if (!Trim(expression).empty()) node = FilterParser(expression).Parse();
  filterText_ = std::move(expression);
  filter_ = std::move(node);
  if (Active() && filtered_) {
    CheckBrowseMode();
    RebuildView();
    ResetCursor(true);
    Notify(TDataEvent::DataSetChange);
  }
}

void TClientDataSet::SetFiltered(bool v) {
  if (v == filtered_) return;
  // Ends a pending edit while the old setting still applies, then switches and rebuilds.
  if (Active()) CheckBrowseMode();
  filtered_ = v;
  if (Active()) {
    RebuildView();
    ResetCursor(true);
    Notify(TDataEvent::DataSetChange);
  }
}

void TClientDataSet::SetFilterOptions(unsigned v) {
  filterOptions_ = v;
  if (Active() && filtered_) {
    CheckBrowseMode();
    RebuildView();
    ResetCursor(true);
    Notify(TDataEvent::DataSetChange);
  }
}

void TClientDataSet::SetOnFilterRecord(TFilterRecordEvent e) {
  onFilterRecord_ = std::move(e);
  if (Active() && filtered_) {
    CheckBrowseMode();
    RebuildView();
    ResetCursor(true);
    Notify(TDataEvent::DataSetChange);
  }
}

void TClientDataSet::ApplyOrder(std::vector<SortKey> keys) {
  // Taken before the rebuild, as pos_ means nothing in the new order. Looking up the same id
  // afterwards keeps the current row current; on an empty view the bookmark is 0 and the search is
  // skipped.
  TBookmark keep = GetBookmark();
  sortKeys_ = std::move(keys);
  RebuildView();
  ResetCursor(true);
  if (keep) {
    for (size_t i = 0; i < view_.size(); ++i)
      if (rows_[view_[i]].id == keep) pos_ = static_cast<int>(i);
    bof_ = false;
  }
  Notify(TDataEvent::DataSetChange);
}

void TClientDataSet::SetIndexFieldNames(std::string fields) {
  std::vector<SortKey> keys;
  if (Active()) {
    CheckBrowseMode();
    keys = ParseSortKeys(fields, 0);  // raises on an unknown field before anything changes
  }
  indexFieldNames_ = std::move(fields);
  // Field names and a named index exclude each other, so setting one clears the other. On a closed
  // data set the names are only stored, and RebuildFields resolves them later.
  indexName_.clear();
  if (Active()) ApplyOrder(std::move(keys));
}

void TClientDataSet::SetIndexName(std::string name) {
  const TIndexDef* def = nullptr;
  if (!name.empty()) {
    // An unknown index raises even while the data set is closed. An empty name is allowed and
    // removes the order, leaving the rows as stored.
    def = indexDefs_.Find(name);
    if (!def) Raise(Concat("Index '", name, "' not found"));
  }
  std::vector<SortKey> keys;
  if (Active()) {
    CheckBrowseMode();
    if (def) keys = ParseSortKeys(def->Fields, def->Options);
  }
  indexName_ = std::move(name);
  indexFieldNames_.clear();
  if (Active()) ApplyOrder(std::move(keys));
}

// ---- search ----

int TClientDataSet::FindRow(const std::vector<TField*>& keys, const std::vector<Variant>& values,
                            unsigned options) const {
  // Scans the view from the top and returns a view position, or -1, so rows hidden by the filter
  // are not found. Keys and values are paired by position and must agree in number.
  if (keys.size() != values.size()) Raise("Locate: the number of key fields and values differs");
  const bool ci = (options & loCaseInsensitive) != 0;
  const bool partial = (options & loPartialKey) != 0;
  // The wanted values are converted once, not for each row. Text is not cut to the field's size,
  // so a key longer than the field finds nothing instead of matching its shortened form.
  std::vector<Variant> wanted;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k]->IsText() && !values[k].IsNull()) {
      std::string s = values[k].AsString();
      wanted.emplace_back(ci ? AnsiLowerCase(s) : s);
    } else {
      wanted.push_back(Coerce(*keys[k], values[k]));
    }
  }
  for (size_t i = 0; i < view_.size(); ++i) {
    const Row& row = rows_[view_[i]];
    bool match = true;
    for (size_t k = 0; k < keys.size() && match; ++k) {
      const Variant& v = row.values[static_cast<size_t>(keys[k]->Index())];
      if (wanted[k].IsNull() || v.IsNull()) {
        // A Null key matches only Null, and a Null in the row matches only a Null key.
        match = wanted[k].IsNull() && v.IsNull();
      } else if (keys[k]->IsText()) {
        std::string s = ci ? AnsiLowerCase(v.StringRef()) : v.StringRef();
        const std::string& w = wanted[k].StringRef();
        // A partial key matches the start of the text, so an empty one matches any text that is
        // not Null. Fields that are not text are compared in full even with loPartialKey.
        match = partial ? s.compare(0, w.size(), w) == 0 : s == w;
      } else {
        match = Compare(v, wanted[k], keys[k]->DataType(), false) == 0;
      }
    }
    if (match) return static_cast<int>(i);
  }
  return -1;
}

bool TClientDataSet::Locate(std::string_view keyFields, const std::vector<Variant>& keyValues,
                            unsigned options) {
  CheckBrowseMode();
  int i = FindRow(ResolveFields(keyFields), keyValues, options);
  // When nothing matches the cursor stays where it was, though a pending edit has already been
  // ended.
  if (i < 0) return false;
  pos_ = i;
  bof_ = eof_ = false;
  Notify(TDataEvent::Scroll);
  return true;
}

bool TClientDataSet::Locate(std::string_view keyField, const Variant& keyValue, unsigned options) {
  return Locate(keyField, std::vector<Variant>{keyValue}, options);
}

Variant TClientDataSet::Lookup(std::string_view keyFields, const std::vector<Variant>& keyValues,
                               std::string_view resultField) {
  CheckBrowseMode();
  const TField& result = FieldByName(resultField);
  int i = FindRow(ResolveFields(keyFields), keyValues, 0);
  // Null is returned when no row matches, which looks the same as a matching row whose field is
  // Null. The search is exact and the cursor does not move.
  if (i < 0) return Variant();
  return rows_[view_[static_cast<size_t>(i)]].values[static_cast<size_t>(result.Index())];
}

const Variant& TClientDataSet::Cell(int row, int field) const {
  CheckActive();
  // Reads the stored row at a view position independently of the cursor, so values of an open edit
  // are not seen here.
  if (row < 0 || row >= static_cast<int>(view_.size()) || field < 0 || field >= FieldCount())
    throw EListError(Format("Índice de lista fora dos limites (%d)", {row < 0 || row >= static_cast<int>(view_.size()) ? row : field}));
  return rows_[view_[static_cast<size_t>(row)]].values[static_cast<size_t>(field)];
}

void TClientDataSet::CopyDataFrom(const TClientDataSet& source) {
  source.CheckActive();
  // Has to come before Close, which would otherwise clear the very rows about to be copied.
  if (&source == this) return;
  if (Active()) Close();
  fieldDefs_.Clear();
  for (const auto& f : source.fields_) fieldDefs_.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  RebuildFields();
  rows_.clear();
  rows_.reserve(source.view_.size());
  // Takes only the rows visible in the source, in its order, and gives them new ids, so bookmarks
  // of the source do not apply here. This data set's own filter and order are then applied by
  // RebuildView.
  for (size_t r : source.view_) rows_.push_back(Row{nextId_++, source.rows_[r].values});
  state_ = dsBrowse;
  RebuildView();
  ResetCursor(true);
  Notify(TDataEvent::LayoutChange);
}

// ============================================================== the data packet

namespace {

struct PacketType {
  TFieldType type;
  const char* fieldtype;
  const char* subtype;  // nullptr: none
};

// The field types of the packet, as the runtime's client data sets write them.
constexpr PacketType kPacketTypes[] = {
    {ftString, "string", nullptr},        {ftFixedChar, "string", "FixedChar"},
    {ftWideString, "string.uni", nullptr}, {ftSmallint, "i2", nullptr},
    {ftInteger, "i4", nullptr},           {ftWord, "ui2", nullptr},
    {ftLargeint, "i8", nullptr},          {ftAutoInc, "i4", "Autoinc"},
    {ftBoolean, "boolean", nullptr},      {ftFloat, "r8", nullptr},
    {ftCurrency, "r8", "Money"},          {ftBCD, "fixed", nullptr},
    {ftFMTBcd, "fixedFMT", nullptr},      {ftDate, "date", nullptr},
    {ftTime, "time", nullptr},            {ftDateTime, "dateTime", nullptr},
    {ftTimeStamp, "SQLdateTime", nullptr}, {ftBlob, "bin.hex", "Binary"},
    {ftMemo, "bin.hex", "Text"},          {ftFmtMemo, "bin.hex", "Formatted"},
    {ftGraphic, "bin.hex", "Graphics"},   {ftBytes, "bytes", nullptr},
    {ftVarBytes, "bin.hex", "VarBytes"},  {ftVariant, "string", "Variant"},
};

const PacketType& PacketTypeOf(TFieldType t) {
  for (const auto& p : kPacketTypes)
    if (p.type == t) return p;
  // A type missing from the table is written as a plain string, so the first entry must remain the
  // string type.
  return kPacketTypes[0];
}

// An entry whose subtype matches wins over the plain entry of the same name: "r8" with "Money"
// gives ftCurrency, and "r8" alone gives ftFloat. "bin.hex" has no plain entry, so with an unknown
// subtype it is reported as unsupported.
bool FieldTypeFromPacket(std::string_view fieldtype, std::string_view subtype, TFieldType& out) {
  const PacketType* plain = nullptr;
  for (const auto& p : kPacketTypes) {
    if (!SameText(p.fieldtype, fieldtype)) continue;
    if (p.subtype && SameText(p.subtype, subtype)) { out = p.type; return true; }
    if (!p.subtype && !plain) plain = &p;
  }
  if (plain) { out = plain->type; return true; }
  // Other widths of integers and reals that other writers use.
  if (SameText(fieldtype, "i1") || SameText(fieldtype, "ui1")) { out = ftSmallint; return true; }
  // Unsigned 32-bit values reach 4294967295, beyond a signed 32-bit integer, so they need the
  // 64-bit type.
  if (SameText(fieldtype, "ui4")) { out = ftLargeint; return true; }
  if (SameText(fieldtype, "r4")) { out = ftFloat; return true; }
  return false;
}

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendEscaped(std::string& out, std::string_view s) {
  // Plain ASCII can be handled byte by byte; anything else is decoded first, because the test for
  // permitted characters works on whole code points.
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80;
  });
  auto put = [&](char32_t c) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Tabs and line breaks are written as references because an XML parser turns literal ones
      // inside an attribute into spaces.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // Characters XML 1.0 cannot carry are left out.
        if (IsXmlChar(c)) AppendUtf8(out, c);
    }
  };
  if (ascii) {
    for (char c : s) put(static_cast<char32_t>(c));
  } else {
    for (char32_t c : ToU32(s)) put(c);
  }
}

bool IsNameChar(unsigned char c, bool first) {
  if (std::isalpha(c) || c == '_' || c >= 0x80) return true;
  return !first && (std::isdigit(c) || c == '-' || c == '.');
}

// The attribute name a field's values are written under: the field name when it
// is a valid XML name, otherwise a valid stand-in (the real name goes in "fieldname").
std::string AttrNameOf(const std::string& name) {
  // "Unit Price" becomes "Unit_Price", "2nd" becomes "_nd" and an empty name becomes "_". Names
  // starting with "xml" are reserved by the XML standard and get a leading underscore.
  std::string a = name;
  for (size_t i = 0; i < a.size(); ++i)
    if (!IsNameChar(static_cast<unsigned char>(a[i]), i == 0)) a[i] = '_';
  if (a.empty() || !IsNameChar(static_cast<unsigned char>(a[0]), true)) a.insert(0, "_");
  if (StartsText("xml", a)) a.insert(0, "_");
  return a;
}

std::string Pad(int v, int width) {
  std::string s = IntToStr(v);
  return s.size() < static_cast<size_t>(width) ? std::string(static_cast<size_t>(width) - s.size(), '0') + s : s;
}

std::string PacketDate(TDateTime d) {
  auto p = DecodeDateTime(d);
  return Pad(p.year, 4) + Pad(p.month, 2) + Pad(p.day, 2);
}

std::string PacketTime(TDateTime d) {
  auto p = DecodeDateTime(d);
  // The milliseconds follow the seconds without a separator, so 9:05:07 and 40 ms is written
  // "09:05:07040"; ParsePacketTime reads the same form.
  return Pad(p.hour, 2) + ":" + Pad(p.minute, 2) + ":" + Pad(p.second, 2) + Pad(p.msec, 3);
}

bool ParsePacketDate(std::string_view s, TDateTime& out) {
  int y, m, d;
  // Demands exactly eight digits, so the fixed cuts below cannot run past the end; TryEncodeDate
  // then decides whether such a day exists.
  if (s.size() != 8 || !IsAllDigits(s)) return false;
  y = StrToInt(s.substr(0, 4));
  m = StrToInt(s.substr(4, 2));
  d = StrToInt(s.substr(6, 2));
  return TryEncodeDate(y, m, d, out);
}

bool ParsePacketTime(std::string_view s, TDateTime& out) {
  // hh:nn:ss followed by optional milliseconds
  if (s.size() < 8 || s[2] != ':' || s[5] != ':') return false;
  std::string_view h = s.substr(0, 2), n = s.substr(3, 2), sec = s.substr(6, 2), ms = s.substr(8);
  if (!IsAllDigits(h) || !IsAllDigits(n) || !IsAllDigits(sec) || (!ms.empty() && !IsAllDigits(ms)))
    return false;
  // The digits are a decimal fraction of a second, so short ones are scaled up: "5" means 500 ms
  // and "05" means 50. Digits after the third are dropped.
  int msec = ms.empty() ? 0 : StrToInt(ms.substr(0, 3));
  if (ms.size() == 1) msec *= 100;
  else if (ms.size() == 2) msec *= 10;
  return TryEncodeTime(StrToInt(h), StrToInt(n), StrToInt(sec), msec, out);
}

std::string AttrOf(xmlNode* node, const char* name) {
  // libxml2 returns an allocated copy that has to be released with xmlFree. A missing attribute
  // and an empty one both come back as an empty string.
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

bool NameIs(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && SameText(reinterpret_cast<const char*>(n->name), name);
}

xmlNode* ChildNamed(xmlNode* parent, const char* name) {
  // A null parent is accepted and gives null, so calls can be nested without testing each level.
  for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
    if (NameIs(c, name)) return c;
  return nullptr;
}

// Lets a unique_ptr release the document on every way out of LoadPacket, including the errors it
// throws.
struct XmlDocDeleter {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

// Writes the view, so hidden rows are left out and the rows appear in sort order. Values still in
// the edit buffer are not included.
std::string TClientDataSet::XMLData() const {
  CheckActive();
  std::string out;
  out.reserve(256 + view_.size() * fields_.size() * 16);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  out += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  std::vector<std::string> attrNames;
  for (const auto& f : fields_) {
    // Two field names can end up as the same attribute name: "A B" and "A/B" both give "A_B", so
    // the second becomes "A_B_". The real name is then written beside it and LoadPacket prefers
    // it.
    std::string a = AttrNameOf(f->FieldName());
    while (std::find(attrNames.begin(), attrNames.end(), a) != attrNames.end()) a += '_';
    attrNames.push_back(a);
    const PacketType& p = PacketTypeOf(f->DataType());
    out += "<FIELD attrname=\"";
    AppendEscaped(out, a);
    out += '"';
    if (a != f->FieldName()) {
      out += " fieldname=\"";
      AppendEscaped(out, f->FieldName());
      out += '"';
    }
    out += " fieldtype=\"";
    out += p.fieldtype;
    out += '"';
    if (f->DataType() == ftBCD || f->DataType() == ftFMTBcd) {
      // For these types Size holds the number of decimals, which LoadPacket reads back from the
      // same attribute.
      out += " DECIMALS=\"" + IntToStr(f->Size()) + "\" WIDTH=\"18\"";
    } else if (HasWidth(f->DataType()) || f->DataType() == ftBytes) {
      // The width of a wide string is given in bytes at two per character, so size 20 is written
      // as 40 and LoadPacket halves it again.
      int w = f->Size() * (f->DataType() == ftWideString ? 2 : 1);
      if (w > 0) out += " WIDTH=\"" + IntToStr(w) + "\"";
    }
    if (p.subtype) {
      out += " SUBTYPE=\"";
      out += p.subtype;
      out += '"';
    }
    if (f->Required()) out += " required=\"true\"";
    out += "/>";
  }
  out += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  for (size_t r : view_) {
    out += "<ROW";
    const Row& row = rows_[r];
    for (size_t i = 0; i < fields_.size(); ++i) {
      const Variant& v = row.values[i];
      // Null is expressed by leaving the attribute out, which keeps it apart from an empty text
      // written as an empty attribute.
      if (v.IsNull()) continue;
      out += ' ';
      out += attrNames[i];
      out += "=\"";
      switch (CategoryOf(fields_[i]->DataType())) {
        case Category::Text:
          if (fields_[i]->IsBlob()) out += EncodeBase64(v.StringRef());
          else AppendEscaped(out, v.StringRef());
          break;
        case Category::Blob: out += EncodeBase64(v.StringRef()); break;
        case Category::Integer: out += IntToStr(v.AsInt64()); break;
        case Category::Boolean: out += v.AsBoolean() ? "TRUE" : "FALSE"; break;
        case Category::Float: out += FloatToStr(v.AsFloat(), '.'); break;
        case Category::Money: {
          // The packet uses a point whatever the program's own separator is. There are always
          // decimals here, so cutting zeros stops at the point at the latest: "12.5000" becomes
          // "12.5".
          std::string s = v.AsCurrency().ToString(4, '.');
          while (s.back() == '0') s.pop_back();
          if (s.back() == '.') s.pop_back();
          out += s;
          break;
        }
        case Category::Date: {
          TDateTime d = v.AsFloat();
          switch (fields_[i]->DataType()) {
            case ftDate: out += PacketDate(d); break;
            case ftTime: out += PacketTime(d); break;
            default: out += PacketDate(d) + "T" + PacketTime(d); break;
          }
          break;
        }
        case Category::Other: AppendEscaped(out, v.AsString()); break;
      }
      out += '"';
    }
    out += "/>";
  }
  out += "</ROWDATA></DATAPACKET>";
  return out;
}

void TClientDataSet::SetXMLData(std::string_view packet) { LoadPacket(packet); }

// Reads the whole packet into local definitions and rows before it touches the data set, so a
// malformed packet raises with the present contents intact.
void TClientDataSet::LoadPacket(std::string_view packet) {
  // Does not return, because Raise throws; the code after each call relies on that.
  auto fail = [this](std::string_view why) { Raise(Concat("Invalid data packet: ", why)); };
  // A packet without an encoding declaration whose bytes are not UTF-8 was
  // written in the host's code page.
  const char* encoding = nullptr;
  std::string_view head = packet.substr(0, std::min<size_t>(packet.size(), 200));
  // Only the first 200 bytes are searched for a declaration. With no override libxml2 settles the
  // encoding itself.
  if (head.find("encoding=") == std::string_view::npos && !IsValidUtf8(packet)) encoding = "WINDOWS-1252";
  // The parser takes the length as an int, so a larger packet has to be refused before the cast.
  if (packet.size() > static_cast<size_t>(INT32_MAX)) fail("too large");
  // The options forbid network access and keep libxml2 from printing its messages; the reason for
  // a failure is fetched below instead.
  std::unique_ptr<xmlDoc, XmlDocDeleter> doc(
      xmlReadMemory(packet.data(), static_cast<int>(packet.size()), nullptr, encoding,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    std::string why = e && e->message ? Trim(e->message) : std::string("not XML");
    fail(why);
  }
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !NameIs(root, "DATAPACKET")) fail("DATAPACKET element missing");
  xmlNode* fieldsNode = ChildNamed(ChildNamed(root, "METADATA"), "FIELDS");
  if (!fieldsNode) fail("METADATA/FIELDS missing");

  TFieldDefs defs;
  // Maps an attribute name to its field's position. These names must match exactly in case, unlike
  // element names, which NameIs compares without regard to it.
  std::unordered_map<std::string, size_t> byAttr;
  for (xmlNode* f = fieldsNode->children; f; f = f->next) {
    if (!NameIs(f, "FIELD")) continue;
    std::string attr = AttrOf(f, "attrname");
    std::string name = AttrOf(f, "fieldname");
    if (name.empty()) name = attr;
    if (attr.empty()) fail("FIELD without attrname");
    std::string fieldtype = AttrOf(f, "fieldtype");
    TFieldType type;
    if (!FieldTypeFromPacket(fieldtype, AttrOf(f, "SUBTYPE"), type))
      fail(Concat("field '", name, "' of unsupported type '" + fieldtype + "'"));
    int size = 0;
    if (type == ftBCD || type == ftFMTBcd) {
      size = StrToIntDef(AttrOf(f, "DECIMALS"), 4);
    } else {
      size = StrToIntDef(AttrOf(f, "WIDTH"), 0);
      if (type == ftWideString) size /= 2;
    }
    bool required = SameText(AttrOf(f, "required"), "true");
    byAttr[attr] = static_cast<size_t>(defs.Count());
    defs.Add(name, type, size, required);
  }

  std::vector<Row> rows;
  // Counts on a copy, so ids are used up only if the whole packet loads.
  uint64_t id = nextId_;
  if (xmlNode* rowData = ChildNamed(root, "ROWDATA")) {
    for (xmlNode* r = rowData->children; r; r = r->next) {
      if (!NameIs(r, "ROW")) continue;
      Row row{id++, std::vector<Variant>(static_cast<size_t>(defs.Count()))};
      for (xmlAttr* a = r->properties; a; a = a->next) {
        auto it = byAttr.find(reinterpret_cast<const char*>(a->name));
        if (it == byAttr.end()) continue;  // RowState and other bookkeeping
        // Returns the value with its references resolved, in memory that must be freed here, or
        // null when there is no content.
        xmlChar* raw = xmlNodeListGetString(doc.get(), a->children, 1);
        std::string s = raw ? reinterpret_cast<const char*>(raw) : "";
        if (raw) xmlFree(raw);
        const TFieldDef& def = defs[static_cast<int>(it->second)];
        Variant& v = row.values[it->second];
        auto bad = [&] { fail(Concat("field '", def.Name, "' value '" + s + "'")); };
        switch (CategoryOf(def.DataType)) {
          case Category::Text:
            // Memo content travels in Base64 like a blob; other texts were already unescaped by
            // the parser.
            if (def.DataType == ftMemo || def.DataType == ftFmtMemo) {
              try { v = Variant(DecodeBase64(s)); } catch (const EConvertError&) { bad(); }
            } else {
              v = Variant(std::move(s));
            }
            break;
          case Category::Blob:
            try { v = Variant(DecodeBase64(s)); } catch (const EConvertError&) { bad(); }
            break;
          case Category::Integer: {
            int64_t i = 0;
            if (!TryStrToInt64(s, i)) bad();
            v = Variant(i);
            break;
          }
          case Category::Boolean: {
            bool b = false;
            if (!ParseBoolean(s, b)) bad();
            v = Variant(b);
            break;
          }
          case Category::Float: {
            double d = 0;
            if (!TryStrToFloat(s, d)) bad();
            v = Variant(d);
            break;
          }
          case Category::Money: {
            Currency c;
            double d = 0;
            // Tries the decimal reading first, which keeps the amount exact, and goes through
            // double only for texts that it refuses.
            if (Currency::TryParse(s, c)) v = Variant(c);
            else if (TryStrToFloat(s, d)) v = Variant(Currency(d));
            else bad();
            break;
          }
          case Category::Date: {
            TDateTime d = 0, t = 0;
            bool ok;
            if (def.DataType == ftDate) ok = ParsePacketDate(s, d);
            else if (def.DataType == ftTime) ok = ParsePacketTime(s, t);
            else {
              // A value without a 'T' is taken as a date at midnight, since t stays 0.
              size_t tpos = s.find('T');
              ok = tpos == std::string::npos ? ParsePacketDate(s, d)
                                             : ParsePacketDate(std::string_view(s).substr(0, tpos), d) &&
                                                   ParsePacketTime(std::string_view(s).substr(tpos + 1), t);
            }
            if (!ok) bad();
            // In a TDateTime before day zero the fraction still counts forward from midnight, so
            // the time is subtracted: day -1 at six in the morning is -1 - 0.25 = -1.25, whereas
            // adding would give -0.75, another day and hour.
            v = Variant::FromDateTime(d >= 0 ? d + t : d - t);
            break;
          }
          case Category::Other: v = Variant(std::move(s)); break;
        }
      }
      rows.push_back(std::move(row));
    }
  }

  // The old contents, along with any pending edit, are dropped only now that the packet has been
  // read in full.
  if (Active()) Close();
  nextId_ = id;
  fieldDefs_ = std::move(defs);
  try {
    RebuildFields();
  } catch (const EDatabaseError&) {
    // A sort order naming a field the packet lacks is dropped, not fatal.
    indexFieldNames_.clear();
    // With both order settings empty, the second RebuildFields has no sort field left to look up.
    indexName_.clear();
    RebuildFields();
  }
  rows_ = std::move(rows);
  state_ = dsBrowse;
  modified_ = false;
  RebuildView();
  ResetCursor(true);
  Notify(TDataEvent::LayoutChange);
}

void TClientDataSet::LoadFromFile(const std::string& path) { LoadPacket(ReadFileBytes(path)); }

// The packet is built before the file is written, so a closed data set raises without touching the
// file.
void TClientDataSet::SaveToFile(const std::string& path) const { WriteFileBytes(path, XMLData()); }

}  // namespace rtl
