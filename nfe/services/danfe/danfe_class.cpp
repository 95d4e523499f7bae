#include "nfe/services/danfe/danfe_class.h"

#include "nfe/services/vst_nfe.h"
#include "nfe/services/vst_nfe_exception.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace nfe {

TVstNFeDANFEClass::TVstNFeDANFEClass() = default;

TVstNFeDANFEClass::~TVstNFeDANFEClass() { SetVstNFe(nullptr); }

void TVstNFeDANFEClass::SetVstNFe(TVstNFe* Value) {
  if (Value == FVstNFe) return;
  TVstNFe* antigo = FVstNFe;
  if (antigo) RemoveFreeNotification(FVstNFeComponente);
  FVstNFe = Value;
  FVstNFeComponente = Value;
  if (antigo && antigo->DANFE() == this) antigo->SetDANFE(nullptr);
  if (Value) {
    FreeNotification(Value);
    Value->SetDANFE(this);
  }
}

void TVstNFeDANFEClass::Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) {
  dfe::TVstComponente::Notification(AComponent, Operation);
  if (Operation == dfe::opRemove && FVstNFe && AComponent == FVstNFeComponente) {
    FVstNFe = nullptr;
    FVstNFeComponente = nullptr;
  }
}

std::string TVstNFeDANFEClass::PathPDF() const {
  std::string p = rtl::Trim(FPathPDF);
  if (p.empty()) p = rtl::HostFolder() + "pdf";
  return rtl::IncludeTrailingPathDelimiter(p);
}

void TVstNFeDANFEClass::SetPathPDF(const std::string& Value) {
  const std::string p = rtl::Trim(Value);
  FPathPDF = p.empty() ? std::string() : rtl::IncludeTrailingPathDelimiter(p);
}

void TVstNFeDANFEClass::NaoImplementado(const char* Operacao) const {
  throw EVstNFeException(std::string(Operacao) + " não implementado em: " + ClassName());
}

void TVstNFeDANFEClass::Imprimir(TNFe*) { NaoImplementado("Imprimir"); }
void TVstNFeDANFEClass::ImprimirCancelado(TNFe*) { NaoImplementado("ImprimirCancelado"); }
void TVstNFeDANFEClass::ImprimirResumido(TNFe*) { NaoImplementado("ImprimirResumido"); }
void TVstNFeDANFEClass::ImprimirDANFEPDF(TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TVstNFeDANFEClass::ImprimirDANFEResumidoPDF(TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TVstNFeDANFEClass::ImprimirEVENTO(TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TVstNFeDANFEClass::ImprimirEVENTOPDF(TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TVstNFeDANFEClass::ImprimirINUTILIZACAO(TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TVstNFeDANFEClass::ImprimirINUTILIZACAOPDF(TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }

}  // namespace nfe
