/*
 * Loads a report template from a setting and exports the report to a PDF in a folder made on
 * demand. Expected failures come back as return values, while exceptions from loading or exporting
 * pass through to the caller.
 */
#include "report/modelo_impressao.h"

#include "report/pdf_export.h"
#include "report/report.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace report {

TCargaModelo CarregarModelo(TReport& Relatorio, const std::string& Modelo) {
  if (rtl::Trim(Modelo).empty()) return TCargaModelo::NaoAssinalado;
  if (rtl::UpperCase(rtl::RightStr(Modelo, 4)) != ".FR3") {
    Relatorio.LoadFromString(Modelo);
    return TCargaModelo::Carregado;
  }
  const std::string arquivo = rtl::NormalizePath(Modelo);
  if (!rtl::FileExists(arquivo)) return TCargaModelo::ArquivoInexistente;
  Relatorio.LoadFromFile(arquivo);
  return TCargaModelo::Carregado;
}

bool ExportarPDF(TReport& Relatorio, TPdfExport& Exportacao, const std::string& Pasta, const std::string& Nome) {
  if (!rtl::DirectoryExists(Pasta) && !rtl::ForceDirectories(Pasta)) return false;
  const bool dialogo = Exportacao.ShowDialog;
  Exportacao.ShowDialog = false;
  // The two parts are joined as they stand, so Pasta must already end with a separator.
  Exportacao.FileName = Pasta + Nome;
  try {
    Relatorio.Export(Exportacao);
  } catch (...) {
    // The caller's switch is put back before the exception travels on.
    Exportacao.ShowDialog = dialogo;
    throw;
  }
  Exportacao.ShowDialog = dialogo;
  return true;
}

}  // namespace report
