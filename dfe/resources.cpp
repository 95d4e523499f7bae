/*
 * Finds compiled-in data by scanning a generated table from its start, so the first name that
 * matches wins.
 */
#include "dfe/resources.h"

#include "rtl/text.h"

namespace dfe {

namespace {
#include "dfe_resources_data.inc"  // kResources: {name, data, size}, generated at build time

const ResourceEntry* Find(std::string_view name) {
  for (const auto& r : kResources)
    if (rtl::SameText(r.name, name)) return &r;
  return nullptr;
}
}  // namespace

std::string_view LoadResourceText(std::string_view name) {
  const ResourceEntry* r = Find(name);
  if (!r) throw EResNotFound("Resource " + std::string(name) + " not found");
  // The view covers the entry's own bytes without a copy, and its size, not a terminator, marks
  // the end.
  return std::string_view(reinterpret_cast<const char*>(r->data), r->size);
}

bool ResourceExists(std::string_view name) { return Find(name) != nullptr; }

}  // namespace dfe
