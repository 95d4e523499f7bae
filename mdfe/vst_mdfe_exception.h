#pragma once
#include "foundation/vst_dfe_exception.h"

namespace mdfe {

// Raised by the MDF-e component, its manifest list, its clients and its printers.
RTL_DECLARE_EXCEPTION(EVstMDFeException, foundation::EVstDFeException);

}  // namespace mdfe
