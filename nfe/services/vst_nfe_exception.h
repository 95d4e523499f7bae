#pragma once
#include "foundation/vst_dfe_exception.h"

namespace nfe {

// Raised by the NF-e component, its invoice list and its printers.
RTL_DECLARE_EXCEPTION(EVstNFeException, foundation::EVstDFeException);

}  // namespace nfe
