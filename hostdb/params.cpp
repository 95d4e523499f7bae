/*
 * Keeps the parameters of a statement as an owned list whose positions follow the names that
 * ParseNamedParameters finds, so one name may occur several times and a lookup by name stops at
 * the first.
 */
#include "hostdb/params.h"

#include "hostdb/firebird.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace hostdb {

void TParam::SetValue(const rtl::Variant& v, rtl::TFieldType type) {
  value_ = v;
  DataType = type;
  bound_ = true;
}

TParam& TParams::operator[](int i) const {
  if (i < 0 || i >= Count()) throw rtl::EListError("Índice de lista fora dos limites (" + rtl::IntToStr(i) + ")");
  return *items_[static_cast<size_t>(i)];
}

// Each parameter has its own heap allocation, so references handed out stay valid while the vector
// grows, until Clear or ParseSQL drops them.
TParam& TParams::Add(std::string name) {
  items_.push_back(std::make_unique<TParam>(std::move(name)));
  return *items_.back();
}

TParam* TParams::FindParam(std::string_view name) const {
  for (const auto& p : items_)
    if (rtl::SameText(p->Name, name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) const {
  if (TParam* p = FindParam(name)) return *p;
  throw rtl::EDatabaseError("Parameter '" + std::string(name) + "' not found");
}

void TParams::ParseSQL(const std::string& sql) {
  items_.clear();
  for (std::string& name : ParseNamedParameters(sql).names) Add(std::move(name));
}

}  // namespace hostdb
