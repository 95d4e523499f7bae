#pragma once
// TVstMDFeDAMDFEFR: the DAMDFE printer of the system, on the report engine
// and the templates of the host's Report folder. It owns the report, the PDF
// export and the nineteen data sets the templates bind to.
#include <memory>
#include <string>

#include "mdfe/damdfe/damdfe_class.h"
#include "mdfe/damdfe/damdfe_dados.h"
#include "rtl/exception.h"

namespace rtl {
class Variant;
}

namespace report {
class TReport;
class TPdfExport;
}  // namespace report

namespace mdfe {

RTL_DECLARE_EXCEPTION(EVstMDFeDAMDFEFR, rtl::Exception);

class TVstMDFeDAMDFEFR : public TVstMDFeDAMDFeClass {
public:
  TVstMDFeDAMDFEFR();
  ~TVstMDFeDAMDFEFR() override;

  // A template file name ending in ".fr3" (any case), or else the template's text itself.
  std::string FastFile;
  std::string FastFileEvento;
  bool SelecionaImpressora = false;
  int EspessuraBorda = 1;
  double TamanhoCanhoto = 0;
  double AlturaEstampaFiscal = 0;

  // The DAMDFE of every manifest of the linked component (the event) prepared
  // afresh; nullptr when the template setting is blank or nothing was prepared.
  report::TReport* PreparedReport();
  report::TReport* PreparedReportEvento();

  report::TReport& frxReport() { return *FReport; }
  report::TPdfExport& frxPDFExport() { return *FPDFExport; }
  TDAMDFeDados& Dados() { return *FDados; }

  // Without a manifest: every manifest of the linked component's list.
  void Imprimir(TMDFe* MDFe = nullptr) override;
  // One file per manifest, named after its access key, holding only that manifest.
  void ImprimirPDF(TMDFe* MDFe = nullptr) override;
  void ImprimirEVENTO() override;
  void ImprimirEVENTOPDF() override;

  // The template's variables the engine cannot resolve: CANCELADO and ENCERRADO.
  bool ObterValor(const std::string& Nome, rtl::Variant& Valor) const;

protected:
  void AssociarDataSetsMDFe();
  bool PrepararRelatorio(TMDFe* MDFe);
  bool PrepararRelatorioEvento();

private:
  void CarregarModelo(const std::string& Modelo, const std::string& NaoAssinalado, const std::string& Invalido);
  void PrepararManifesto(TMDFe& MDFe);
  void MostrarOuImprimir();
  void ExportarPDF(const std::string& Nome, const std::string& Titulo);

  std::unique_ptr<report::TReport> FReport;
  std::unique_ptr<report::TPdfExport> FPDFExport;
  std::unique_ptr<TDAMDFeDados> FDados;
};

}  // namespace mdfe
