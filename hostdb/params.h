#pragma once
// Statement parameters: one per ":name" of the statement, in text order.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/data_set.h"

namespace hostdb {

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
public:
  explicit TParam(std::string name) : Name(std::move(name)) {}

  std::string Name;
  rtl::TFieldType DataType = rtl::ftUnknown;
  TParamType ParamType = ptInput;

  const rtl::Variant& Value() const { return value_; }
  // The typed setters fix the parameter's data type, as the runtime's do.
  void SetValue(const rtl::Variant& v, rtl::TFieldType type);
  void SetAsString(std::string_view v) { SetValue(rtl::Variant(v), rtl::ftString); }
  void SetAsInteger(int64_t v) { SetValue(rtl::Variant(v), rtl::ftInteger); }
  void SetAsFloat(double v) { SetValue(rtl::Variant(v), rtl::ftFloat); }
  void SetAsCurrency(rtl::Currency v) { SetValue(rtl::Variant(v), rtl::ftCurrency); }
  void SetAsDate(rtl::TDateTime v) { SetValue(rtl::Variant::FromDateTime(v), rtl::ftDate); }
  void SetAsDateTime(rtl::TDateTime v) { SetValue(rtl::Variant::FromDateTime(v), rtl::ftDateTime); }
  void SetAsTime(rtl::TDateTime v) { SetValue(rtl::Variant::FromDateTime(v), rtl::ftTime); }
  void SetAsBoolean(bool v) { SetValue(rtl::Variant(v), rtl::ftBoolean); }
  void SetAsMemo(std::string_view v) { SetValue(rtl::Variant(v), rtl::ftMemo); }
  void Clear() { value_ = rtl::Variant(); bound_ = false; }
  // A value was given (Null included, once set).
  bool Bound() const { return bound_; }
  bool IsNull() const { return value_.IsNull(); }

private:
  rtl::Variant value_;
  bool bound_ = false;
};

class TParams {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  TParam& operator[](int i) const;
  TParam& Add(std::string name);
  void Clear() { items_.clear(); }
  // The first parameter of that name (ignoring case); nullptr when none.
  TParam* FindParam(std::string_view name) const;
  // Raises EDatabaseError "Parameter '<name>' not found".
  TParam& ParamByName(std::string_view name) const;
  // Rebuilds the list from a statement: one parameter per ":name" occurrence.
  void ParseSQL(const std::string& sql);

private:
  std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace hostdb
