#pragma once
// Shared pieces of the MDF-e tests: the offsets of the state table with the
// computer's clock fixed elsewhere, so no result depends on where they run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/time_zone.h"
#include "rtl/datetime.h"

namespace mdfe::testing {

class FusoDosEstados {
public:
  FusoDosEstados() {
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);
  }
  ~FusoDosEstados() {
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
  }
  FusoDosEstados(const FusoDosEstados&) = delete;
  FusoDosEstados& operator=(const FusoDosEstados&) = delete;

private:
  rtl::ScopedClock relogio_{
      std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2025, 1, 10, 12, 0, 0), 0)};
  foundation::TTimeZoneModoDeteccao modo_ = foundation::tzSistema;
  std::string texto_;
};

}  // namespace mdfe::testing
