#pragma once
// ICMS rates of the interstate-difference group (DIFAL, ICMSUFDest): the
// shares of the difference between the states of origin and destination,
// the destination's internal rate and the interstate rate. Percentages.
#include <string_view>

#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace plugin {

// Raised for a state or a year the tables do not cover.
RTL_DECLARE_EXCEPTION(EAliquotaIcms, rtl::Exception);

// The 28 codes of the tables, "EX" last (a foreign recipient).
extern const std::string_view kUFsAliquota[28];

// By the year of the computer's clock (rtl::Date), not of the invoice.
rtl::Currency PercentualPartilhaOrigem();
rtl::Currency PercentualPartilhaDestino();

rtl::Currency AliquotaInternaUF(std::string_view uf);

// `origem` is the goods' origin code (1, 2 and 7: imported goods).
rtl::Currency AliquotaInterestadual(int origem, std::string_view ufEmitente,
                                    std::string_view ufDestino);

}  // namespace plugin
