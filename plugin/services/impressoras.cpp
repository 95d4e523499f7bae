/*
 * Creates the two report printers on first use, gives them their fixed settings and ties them to
 * the components that print through them. Each accessor hands out the same object on every call,
 * so a setting or link made here stays in force until a later call overwrites it. The NF-e side
 * keeps settings, linking and the refresh before a print in separate functions, while the MDF-e
 * start-up sets and links in one call.
 */
#include "plugin/services/impressoras.h"

#include "mdfe/damdfe/damdfe_fr.h"
#include "mdfe/vst_mdfe.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/vst_nfe.h"
#include "rtl/files.h"

namespace plugin {

nfe::TVstNFeDANFEFR& ImpressoraDANFE() {
  // The local static is built once, even with concurrent first calls, and held by pointer, so no
  // destructor runs at process exit.
  static nfe::TVstNFeDANFEFR* danfe = new nfe::TVstNFeDANFEFR();
  return *danfe;
}

void ConfigurarImpressoraDANFE(nfe::TVstNFeDANFEFR& danfe) {
  // "Report" is appended directly, so HostFolder() has to end with a path separator.
  const std::string relatorios = rtl::HostFolder() + "Report";
  danfe.SetPathPDF(relatorios);
  danfe.MostrarPreview = true;
  danfe.MostrarStatus = true;
  danfe.TipoDANFE = foundation::tiRetrato;
  danfe.NumCopias = 1;
  danfe.ImprimirDescPorc = true;
  danfe.ImprimirTotalLiquido = false;
  danfe.MargemInferior = 0.8;
  danfe.MargemSuperior = 0.8;
  danfe.MargemEsquerda = 0.6;
  danfe.MargemDireita = 0.51;
  danfe.CasasDecimais().SetqCom(2);
  danfe.CasasDecimais().SetvUnCom(2);
  danfe.ExibirResumoCanhoto = false;
  danfe.FormularioContinuo = false;
  danfe.TamanhoFonte_DemaisCampos = 10;
  danfe.ProdutosPorPagina = 0;
  danfe.FastFile = relatorios + "/DANFeRetrato.fr3";
  danfe.FastFileEvento = relatorios + "/EVENTOS.fr3";
  danfe.EspessuraBorda = 1;
  danfe.Sistema = "QuorCorvan";
}

mdfe::TVstMDFeDAMDFEFR& ImpressoraDAMDFE() {
  static mdfe::TVstMDFeDAMDFEFR* damdfe = new mdfe::TVstMDFeDAMDFEFR();
  return *damdfe;
}

void VincularImpressoraDAMDFE(mdfe::TVstMDFe& componente) {
  mdfe::TVstMDFeDAMDFEFR& damdfe = ImpressoraDAMDFE();
  const std::string relatorios = rtl::HostFolder() + "Report";
  damdfe.SetPathPDF(relatorios);
  damdfe.ExpandirLogoMarca = false;
  damdfe.MostrarPreview = true;
  damdfe.MostrarStatus = true;
  damdfe.TipoDAMDFe = foundation::tiRetrato;
  damdfe.NumCopias = 1;
  damdfe.FastFile = relatorios + "/DAMDFe_Retrato.fr3";
  damdfe.FastFileEvento = relatorios + "/EVENTOS_MDFE.fr3";
  damdfe.Sistema = "QuorCorvan";
  componente.SetDAMDFE(&damdfe);
}

void LigarImpressora(nfe::TVstNFe& componente) {
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  // The printer is shared, so linking a second component points it away from the first.
  danfe.SetVstNFe(&componente);
  componente.SetDANFE(&danfe);
}

void AplicarConfiguracaoImpressao(nfe::TVstNFe& componente) {
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  danfe.FastFile = rtl::HostFolder() + "Report/DANFeRetrato.fr3";
  danfe.FastFileEvento = rtl::HostFolder() + "Report/EVENTOS.fr3";
  // Replaces the Report folder that ConfigurarImpressoraDANFE set for PDFs; the templates still
  // come from Report.
  danfe.SetPathPDF(componente.Configuracoes().Arquivos().PathSalvar());
}

void LigarDAMDFE(mdfe::TVstMDFe& componente) { ImpressoraDAMDFE().SetVstMDFe(&componente); }

}  // namespace plugin
