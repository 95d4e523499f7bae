#pragma once
// The typed field reads of the document readers (foundation/leitor_campos.h).
// Internal to nfe_r*.cpp.
#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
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

// The item elements of the items' stretch, in the order the reader takes
// them: each is the text from the first "<det nItem=" through the first
// "</det>" of the stretch, and is dropped from it before the next is looked
// for. The stretch stays with the caller; the items stay valid while both
// the stretch and this object live.
class TItensDoTrecho {
public:
  explicit TItensDoTrecho(std::string_view Trecho) : resto_(Trecho) {}
  // The next item; false when there is none.
  bool Proximo(std::string_view& Item);

private:
  size_t Buscar(std::string_view marca) const;
  // What was left before the items taken, followed by resto_, is the stretch.
  std::string deixado_;
  std::string_view resto_;
  std::deque<std::string> avulsos_;
};

}  // namespace nfe::leitura
