#pragma once
// The one DANFE printer and the one DAMDFE printer of the process: created
// at the first use, never freed, linked to the main window's NF-e and MDF-e
// components at every start-up.
namespace nfe {
class TVstNFe;
class TVstNFeDANFEFR;
}  // namespace nfe
namespace mdfe {
class TVstMDFe;
class TVstMDFeDAMDFEFR;
}  // namespace mdfe

namespace plugin {

nfe::TVstNFeDANFEFR& ImpressoraDANFE();
// The fixed settings of the start-up (the page orientation and the logo come
// from the issuer's row when the component is configured).
void ConfigurarImpressoraDANFE(nfe::TVstNFeDANFEFR& danfe);
// Links the DANFE printer and `componente` to each other.
void LigarImpressora(nfe::TVstNFe& componente);
// Before each print: the templates of the host's Report folder, and the
// component's output folder as the printer's PDF folder.
void AplicarConfiguracaoImpressao(nfe::TVstNFe& componente);

mdfe::TVstMDFeDAMDFEFR& ImpressoraDAMDFE();
// The start-up settings of the DAMDFE printer, then the printer and the
// component linked both ways (the issuer's row sets the rest when the
// component is configured).
void VincularImpressoraDAMDFE(mdfe::TVstMDFe& componente);
// Links the DAMDFE printer and `componente` to each other (its settings stay).
void LigarDAMDFE(mdfe::TVstMDFe& componente);

}  // namespace plugin
