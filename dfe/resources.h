#pragma once
// Data that the library carries compiled in (the service-address tables).
#include <string>
#include <string_view>

#include "rtl/exception.h"

namespace dfe {

RTL_DECLARE_EXCEPTION(EResNotFound, rtl::Exception);

// The text of a compiled-in resource by name (case-insensitive); raises
// EResNotFound ("Resource <name> not found") when there is none.
std::string_view LoadResourceText(std::string_view name);
bool ResourceExists(std::string_view name);

}  // namespace dfe
