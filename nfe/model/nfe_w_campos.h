#pragma once
// Tests that the group writers of TNFeW share. Internal to nfe_w*.cpp.
#include <string_view>

#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe::escrita {

// A value that makes its group or field written: above zero.
inline bool Positivo(rtl::Currency v) { return v > 0; }

// A text that holds nothing but blanks and control characters.
inline bool Vazio(std::string_view s) { return rtl::TrimView(s).empty(); }

}  // namespace nfe::escrita
