#pragma once
// Gaps in the invoice numbers of a list ordered by NUMERO.
#include <string>

namespace rtl {
class TClientDataSet;
}

namespace plugin {

// From the first row on, with an expected number that starts at the first
// row's NUMERO and grows by one per row: every row whose NUMERO differs adds
// a line break and the expected number, and the walk goes on from the row's
// number. Each gap is thus named by its first missing number. The list goes
// back to its first row.
std::string SaltosNFe(rtl::TClientDataSet& lista);
// "Há um salto de notas: " and the gaps (error box) when there are any.
void MostrarSaltosNFe(rtl::TClientDataSet& lista);

}  // namespace plugin
