#pragma once
// The typed field reads of the document readers (foundation/leitor_campos.h).
// Internal to nfe_r*.cpp.
#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "foundation/leitor.h"
#include "foundation/leitor_indexado.h"
#include "foundation/leitor_campos.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace nfe::leitura {

using foundation::TLeitor;
using namespace foundation::leitura;

}  // namespace nfe::leitura
