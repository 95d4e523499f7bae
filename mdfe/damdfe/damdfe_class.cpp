/*
 * Keeps a printer and its MDF-e component pointing at each other, and works out the folder for PDF
 * files. SetVstMDFe makes or breaks the link, and Notification drops it when the component is
 * removed first. The print methods here only raise, so a derived printer overrides those it
 * offers.
 */
#include "mdfe/damdfe/damdfe_class.h"

#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace mdfe {

TVstMDFeDAMDFeClass::TVstMDFeDAMDFeClass() = default;

TVstMDFeDAMDFeClass::~TVstMDFeDAMDFeClass() { SetVstMDFe(nullptr); }

void TVstMDFeDAMDFeClass::SetVstMDFe(TVstMDFe* Value) {
  if (Value == FVstMDFe) return;
  TVstMDFe* antigo = FVstMDFe;
  if (antigo) RemoveFreeNotification(FVstMDFeComponente);
  // Both pointers are stored before SetDAMDFE is called on either component, so a call back into
  // SetVstMDFe with the same value returns at once.
  FVstMDFe = Value;
  FVstMDFeComponente = Value;
  // The old component is cleared only if it still points here; it may already have another
  // printer.
  if (antigo && antigo->DAMDFE() == this) antigo->SetDAMDFE(nullptr);
  if (Value) {
    FreeNotification(Value);
    Value->SetDAMDFE(this);
  }
}

void TVstMDFeDAMDFeClass::Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) {
  dfe::TVstComponente::Notification(AComponent, Operation);
  if (Operation == dfe::opRemove && FVstMDFe && AComponent == FVstMDFeComponente) {
    FVstMDFe = nullptr;
    FVstMDFeComponente = nullptr;
  }
}

std::string TVstMDFeDAMDFeClass::PathPDF() const {
  std::string p = rtl::Trim(FPathPDF);
  if (p.empty()) p = rtl::HostFolder() + "pdf";
  if (UsarSeparadorPathPDF && FVstMDFe && FVstMDFe->Manifestos().Count() > 0) {
    // The first manifest gives the issuer and date for the folder, even when several are loaded.
    TConfiguracoesMDFe& c = FVstMDFe->Configuracoes();
    const TMDFe& m = FVstMDFe->Manifestos()[0].MDFe();
    const rtl::TDateTime data = c.Arquivos().EmissaoPathMDFe ? m.Ide.dhEmi : rtl::Now();
    p = c.Arquivos().MontarPasta(p, "MDFe", m.emit.CNPJCPF, data, "MDFe");
  }
  return rtl::IncludeTrailingPathDelimiter(p);
}

void TVstMDFeDAMDFeClass::SetPathPDF(const std::string& Value) {
  const std::string p = rtl::Trim(Value);
  FPathPDF = p.empty() ? std::string() : rtl::IncludeTrailingPathDelimiter(p);
}

void TVstMDFeDAMDFeClass::Imprimir(TMDFe*) { throw rtl::Exception("Imprimir"); }
void TVstMDFeDAMDFeClass::ImprimirPDF(TMDFe*) { throw rtl::Exception("ImprimirPDF"); }
void TVstMDFeDAMDFeClass::ImprimirEVENTO() { throw rtl::Exception("Imprimir"); }
void TVstMDFeDAMDFeClass::ImprimirEVENTOPDF() { throw rtl::Exception("ImprimirPDF"); }

}  // namespace mdfe
