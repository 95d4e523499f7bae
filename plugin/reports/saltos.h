#pragma once
// Gaps in the invoice numbers of a list.
#include <string>

namespace rtl {
class TClientDataSet;
}

namespace plugin::reports {

// From the first row on, with an expected number that starts at the first
// row's NUMERO and grows by one per row: CR and the expected number for every
// row whose NUMERO differs, continuing from that row's number. The list
// returns to its first row.
std::string SaltosNFe(rtl::TClientDataSet& lista);

}  // namespace plugin::reports
