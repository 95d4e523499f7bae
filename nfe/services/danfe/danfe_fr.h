/*
 * Declares the concrete printer that turns invoices, events and number voidings into previews,
 * paper or PDF files. Its public fields are settings read when a print is prepared, so they must
 * be set before the print call. The printer owns one data module, which holds the report and is
 * reused by every print.
 */
#pragma once
// TVstNFeDANFEFR: the DANFE printer of the system, on the report engine and
// the templates of the host's Report folder.
#include <memory>
#include <string>

#include "foundation/codes/document_codes.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/danfe/danfe_fr_class.h"
#include "nfe/services/vst_nfe_exception.h"
#include "report/report.h"

namespace nfe {

// Raised for a template that is unset or not found, a missing component, an Id unfit for a file
// name, or a PDF folder that cannot be created.
RTL_DECLARE_EXCEPTION(EVstNFeDANFEFR, rtl::Exception);

class TVstNFeDANFEFR : public TVstNFeDANFEClass {
public:
  TVstNFeDANFEFR();
  ~TVstNFeDANFEFR() override;

  const char* ClassName() const override { return "TVstNFeDANFEFR"; }

  // A template file name ending in ".fr3" (any case), or else the template's text itself.
  std::string FastFile, FastFileEvento, FastFileInutilizacao;
  // The reference stays valid only as long as this printer.
  TVstNFeFRClass& dmDanfe() { return *FdmDanfe; }
  int EspessuraBorda = 1;
  // Concerns the print dialog only; the PDF export has a switch of its own.
  bool ShowDialog = false;
  bool ExibirTotalTributosItem = false;
  bool ExibeCampoFatura = true;
  std::string TributosFonte;
  foundation::TfisPercentualTributos TributosPercentual() const { return FTributosPercentual; }
  void SetTributosPercentual(foundation::TfisPercentualTributos v);
  double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
  void SetTributosPercentualPersonalizado(double v);
  std::string MarcaDaguaMSG;
  foundation::TImprimirUnidQtdeValor ImprimirUnQtVlComercial = foundation::iuComercial;
  // Imprimir sets this to true and ImprimirResumido to false, and it keeps that value afterwards.
  bool Detalhado = false;
  std::string URLConsultaPublica;
  // Rewritten from ViaConsumidor at each PrepararRelatorio.
  std::string DescricaoViaEstabelec = "Via do Consumidor";
  bool ExpandirDadosAdicionaisAuto = false;
  bool ImprimirDadosArma = true;
  bool QuebraLinhaEmDetalhamentoEspecifico = true;
  bool IncorporarFontesPdf = true;
  bool IncorporarBackgroundPdf = true;
  bool ImprimirDadosDocReferenciados = true;
  report::TPrintMode PrintMode = report::TPrintMode::pmDefault;
  int PrintOnSheet = 0;
  bool ExibeCaptionButton = false;

  // ImprimirCancelado and ImprimirDANFEResumidoPDF are not overridden, so calling them here still
  // raises.
  void Imprimir(TNFe* NFe = nullptr) override;
  void ImprimirResumido(TNFe* NFe = nullptr) override;
  void ImprimirDANFEPDF(TNFe* NFe = nullptr) override;
  void ImprimirEVENTO(TNFe* NFe = nullptr) override;
  void ImprimirEVENTOPDF(TNFe* NFe = nullptr) override;
  void ImprimirINUTILIZACAO(TNFe* NFe = nullptr) override;
  void ImprimirINUTILIZACAOPDF(TNFe* NFe = nullptr) override;

  // Before each template object is laid out (the report's before-print event).
  void AntesDeImprimirObjeto(report::TReportObject& Objeto);

protected:
  // False means there is nothing to show or export; a bad setup raises instead.
  bool PrepararRelatorio(TNFe* NFe);
  bool PrepararRelatorioEvento();
  bool PrepararRelatorioInutilizacao();

private:
  void CarregarModelo(const std::string& Arquivo, const std::string& NaoAssinalado, const std::string& Invalido);
  void MostrarOuImprimir();
  void ExportarPDF(const std::string& Nome, const std::string& Titulo);

  std::unique_ptr<TVstNFeFRClass> FdmDanfe;
  foundation::TfisPercentualTributos FTributosPercentual = foundation::ptValorProdutos;
  // Nonzero only while FTributosPercentual is ptPersonalizado; both setters keep this rule.
  double FTributosPercentualPersonalizado = 0;
};

}  // namespace nfe
