#pragma once
// The layouts of the NF-e text-file form (the TXT form), one per layout
// version: the template lines with which the XML writer fills the TXT records
// while it writes the XML.
#include <string>
#include <string_view>

namespace nfe {

// The layout lines of the version "1.10", "2.00", "3.10" or "4.00" (compared
// exactly), in order, upper-cased, each followed by LF CR; the empty text for
// any other version.
std::string LayoutTXTNFe(std::string_view Versao);

}  // namespace nfe
