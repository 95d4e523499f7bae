#pragma once
// The lot number of the application's event commands.
#include <cstdint>

#include "rtl/datetime.h"

namespace plugin {

// The local date and time as the ten digits yymmddhhmm read as one number.
int64_t LoteEvento(rtl::TDateTime agora);
int64_t LoteEvento();  // now

}  // namespace plugin
