#pragma once
// TVstMDFeDAMDFeClass: the abstract DAMDFE printer, linked both ways to one
// MDF-e component; it holds the presentation settings and the folder of
// the PDF files. Every print operation raises until a printer implements it.
#include <string>

#include "dfe/vst_componente.h"
#include "foundation/codes/document_codes.h"

namespace mdfe {

class TMDFe;
class TVstMDFe;

class TVstMDFeDAMDFeClass : public dfe::TVstComponente {
public:
  TVstMDFeDAMDFeClass();
  ~TVstMDFeDAMDFeClass() override;

  TVstMDFe* VstMDFe() const { return FVstMDFe; }
  // Links this printer and the component to each other (nullptr unlinks).
  void SetVstMDFe(TVstMDFe* Value);

  // The stored folder trimmed (empty: the host folder + "pdf"), below it the
  // levels of the file group when UsarSeparadorPathPDF and a manifest is
  // loaded; always with a trailing "/".
  virtual std::string PathPDF() const;
  void SetPathPDF(const std::string& Value);

  std::string Logo;
  std::string Sistema;
  std::string Usuario;
  bool UsarSeparadorPathPDF = false;
  std::string Impressora;
  bool ImprimirHoraSaida = false;
  std::string ImprimirHoraSaida_Hora;
  bool MostrarPreview = true;
  bool MostrarStatus = true;
  foundation::TfisTipoImpressao TipoDAMDFe = foundation::tiSemGeracao;
  int NumCopias = 1;
  std::string Fax;
  std::string Site;
  std::string Email;
  std::string ProtocoloMDFe;
  double MargemInferior = 0.8;
  double MargemSuperior = 0.8;
  double MargemEsquerda = 0.6;
  double MargemDireita = 0.51;
  bool ExpandirLogoMarca = false;
  bool MDFeCancelada = false;
  bool MDFeEncerrado = false;

  // Without a manifest: every manifest of the linked component's list.
  virtual void Imprimir(TMDFe* MDFe = nullptr);
  virtual void ImprimirPDF(TMDFe* MDFe = nullptr);
  // The event held by the linked component's EventoMDFe.
  virtual void ImprimirEVENTO();
  virtual void ImprimirEVENTOPDF();

protected:
  void Notification(dfe::TVstComponente* AComponent, dfe::TOperation Operation) override;

private:
  TVstMDFe* FVstMDFe = nullptr;
  dfe::TVstComponente* FVstMDFeComponente = nullptr;
  std::string FPathPDF;
};

}  // namespace mdfe
