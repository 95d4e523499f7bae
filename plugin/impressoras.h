#pragma once
// The one DANFE printer of the process: created at the first use, never
// freed, linked to the main window's NF-e component at every start-up.
namespace nfe {
class TVstNFeDANFEFR;
}

namespace plugin {

nfe::TVstNFeDANFEFR& ImpressoraDANFE();
// The fixed settings of the start-up (the page orientation and the logo come
// from the issuer's row when the component is configured).
void ConfigurarImpressoraDANFE(nfe::TVstNFeDANFEFR& danfe);

}  // namespace plugin
