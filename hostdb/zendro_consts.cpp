#include "hostdb/zendro_consts.h"

#include "rtl/files.h"

namespace hostdb {

// The name is appended directly, so the folder must end with a path separator.
std::string ArquivoConfiguracao() { return rtl::HostFolder() + kNomeArquivoConfiguracao; }

}  // namespace hostdb
