/*
 * Turns a time into a lot number, in 64 bits because 2403051407 overflows a signed 32-bit integer.
 */
#include "plugin/services/lote_evento.h"

#include "rtl/numbers.h"

namespace plugin {

int64_t LoteEvento(rtl::TDateTime agora) {
  return rtl::StrToInt64(rtl::FormatDateTime("yymmddhhnn", agora));
}

int64_t LoteEvento() { return LoteEvento(rtl::Now()); }

}  // namespace plugin
