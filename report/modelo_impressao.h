#pragma once
// What the auxiliary-document printers share around the report: where a
// printer's template setting leads, and the PDF written into a folder that
// is created when missing.
#include <string>

namespace report {

class TReport;
class TPdfExport;

enum class TCargaModelo { NaoAssinalado, ArquivoInexistente, Carregado };

// A setting whose last four characters are ".fr3" (any case) names a
// template file; any other text is the template itself. Nothing is loaded
// for a blank setting or a file that does not exist; a text or file that is
// not a template raises EReportError.
TCargaModelo CarregarModelo(TReport& Relatorio, const std::string& Modelo);

// Exports the prepared pages to Pasta + Nome, creating the folder with its
// parents first; false (and nothing written) when the folder cannot be
// created. The export's dialog switch is off while it writes and comes back
// afterwards, also when the export raises.
bool ExportarPDF(TReport& Relatorio, TPdfExport& Exportacao, const std::string& Pasta, const std::string& Nome);

}  // namespace report
