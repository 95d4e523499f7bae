#pragma once
// The digit rounding that FormatFloat's short road and the XML writer's
// decimal fields share.

namespace rtl::detail {

// The digits of a * 10^places (a >= 0, finite) rounded half away from zero
// on a's 15-significant-digit form, leading zeros kept, into kept; their
// count in n (0 when the value rounds to nothing) and exp10, with
// a = 0.d1d2... * 10^exp10 (1 for zero). False when the digits could not be
// taken or would not fit in the `room` characters of kept.
bool RoundedDigits(double a, int places, char* kept, int room, int& n, int& exp10);

}  // namespace rtl::detail
