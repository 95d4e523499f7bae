#pragma once
// The lot number of an event sent from the main window: the local date and
// time as the ten digits yymmddhhnn read as one number (above the 32-bit
// range from 2022 on, hence 64 bits).
#include <cstdint>

#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace plugin {

inline int64_t NumeroLoteEvento() { return rtl::StrToInt64(rtl::FormatDateTime("yymmddhhnn", rtl::Now())); }

}  // namespace plugin
