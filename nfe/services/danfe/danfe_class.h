#pragma once
// TVstNFeDANFEClass: the abstract DANFE printer, linked both ways to one NF-e
// component. This holds what the component and the invoice list call; every
// print operation raises until a printer implements it.
#include <string>

#include "dfe/vst_componente.h"
#include "foundation/codes/document_codes.h"

namespace nfe {

class TNFe;
class TVstNFe;

class TVstNFeDANFEClass : public dfe::TVstComponente {
public:
  TVstNFeDANFEClass();
  ~TVstNFeDANFEClass() override;

  virtual const char* ClassName() const { return "TVstNFeDANFEClass"; }

  TVstNFe* VstNFe() const { return FVstNFe; }
  // Links this printer and the component to each other (nullptr unlinks).
  void SetVstNFe(TVstNFe* Value);

  // The stored folder trimmed, with a trailing "/"; empty: the host folder + "pdf/".
  virtual std::string PathPDF() const;
  void SetPathPDF(const std::string& Value);

  foundation::TfisTipoImpressao TipoDANFE = foundation::tiSemGeracao;

  // Without an invoice: every invoice of the linked component's list.
  virtual void Imprimir(TNFe* NFe = nullptr);
  virtual void ImprimirCancelado(TNFe* NFe = nullptr);
  virtual void ImprimirResumido(TNFe* NFe = nullptr);
  virtual void ImprimirDANFEPDF(TNFe* NFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(TNFe* NFe = nullptr);
  // The events of the linked component's EventoNFe; the invoice is ignored.
  virtual void ImprimirEVENTO(TNFe* NFe = nullptr);
  virtual void ImprimirEVENTOPDF(TNFe* NFe = nullptr);
  virtual void ImprimirINUTILIZACAO(TNFe* NFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(TNFe* NFe = nullptr);

protected:
  void Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) override;
  [[noreturn]] void NaoImplementado(const char* Operacao) const;

private:
  TVstNFe* FVstNFe = nullptr;
  dfe::TVstComponente* FVstNFeComponente = nullptr;
  std::string FPathPDF;
};

}  // namespace nfe
