/*
 * Turns manifests and manifest events into printed pages or PDF files. A preparation loads the
 * template, fills FDados from the manifest or event lot, registers the data sets again and has
 * FReport build the pages; the print and PDF methods then work on what FReport holds. FReport and
 * FDados are shared by the methods, so each preparation must be shown, printed or exported before
 * the next one starts. FDados points at the caller's objects only while a preparation runs.
 */
#include "mdfe/damdfe/damdfe_fr.h"

#include <regex>
#include <vector>

#include "mdfe/env_evento_mdfe.h"
#include "mdfe/manifestos.h"
#include "mdfe/mdfe_class.h"
#include "mdfe/vst_mdfe.h"
#include "report/modelo_impressao.h"
#include "report/pdf_export.h"
#include "report/report.h"
#include "rtl/data_set.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace mdfe {

namespace {

// The manifest and the event lot are the caller's: the printer lets go of
// them when a preparation ends, so it never holds one that was freed.
class ReferenciasDaPreparacao {
public:
  explicit ReferenciasDaPreparacao(TDAMDFeDados& Dados) : FDados(Dados) {}
  // Runs on every exit, also when the template, the component or the event is missing and the
  // preparation throws.
  ~ReferenciasDaPreparacao() {
    FDados.MDFe = nullptr;
    FDados.EventoMDFe = nullptr;
  }
  // A copy would clear both pointers at the end of its own scope, while the preparation still
  // needs them.
  ReferenciasDaPreparacao(const ReferenciasDaPreparacao&) = delete;
  ReferenciasDaPreparacao& operator=(const ReferenciasDaPreparacao&) = delete;

private:
  TDAMDFeDados& FDados;
};

constexpr const char* kSemComponente = "Propriedade VstMDFe não assinalada.";

}  // namespace

TVstMDFeDAMDFEFR::TVstMDFeDAMDFEFR()
    : FReport(std::make_unique<report::TReport>()),
      FPDFExport(std::make_unique<report::TPdfExport>()),
      FDados(std::make_unique<TDAMDFeDados>(*this)) {
  // The engine asks here for names it cannot resolve. The lambda holds this, which stays valid
  // because the report belongs to this object.
  FReport->OnGetValue = [this](const std::string& Nome, rtl::Variant& Valor) { return ObterValor(Nome, Valor); };
  FPDFExport->ShowProgress = false;
}

// Defined here because the header only forward-declares TReport and TPdfExport, and unique_ptr
// needs the complete types to delete them.
TVstMDFeDAMDFEFR::~TVstMDFeDAMDFEFR() = default;

// Runs before the template is loaded and again after each fill; clearing first keeps the repeated
// calls from registering the same names twice.
void TVstMDFeDAMDFEFR::AssociarDataSetsMDFe() {
  FReport->ClearDataSets();
  for (const std::string& nome : TDAMDFeDados::NomesDataSets()) FReport->AddDataSet(nome, FDados->DataSet(nome));
}

// Turns the two load failures into exceptions. NaoAssinalado is the whole message for a blank
// setting, while Invalido is only a beginning: for a missing x.fr3 the text ends in "x.fr3"
// inválido.
void TVstMDFeDAMDFEFR::CarregarModelo(const std::string& Modelo, const std::string& NaoAssinalado,
                                      const std::string& Invalido) {
  switch (report::CarregarModelo(*FReport, Modelo)) {
    case report::TCargaModelo::NaoAssinalado: throw EVstMDFeDAMDFEFR(NaoAssinalado);
    case report::TCargaModelo::ArquivoInexistente: throw EVstMDFeDAMDFEFR(Invalido + "\"" + Modelo + "\" inválido.");
    case report::TCargaModelo::Carregado: break;
  }
}

void TVstMDFeDAMDFEFR::PrepararManifesto(TMDFe& MDFe) {
  // The preview proposes to save the (first) manifest under its key in the folder of its
  // XML file (the PDF folder when there is no component or no such folder).
  if (FReport->SaveName.empty() && std::regex_match(MDFe.infMDFe.Id, std::regex("^MDFe[0-9]{44}$"))) {
    // The match above guarantees 48 characters, so dropping the 4 of "MDFe" leaves exactly the 44
    // digits of the key.
    const std::string chave = MDFe.infMDFe.Id.substr(4);
    std::string pasta;
    if (VstMDFe()) {
      try {
        TArquivosConfMDFe& a = VstMDFe()->Configuracoes().Arquivos();
        // The same choice of date as in Manifesto::CalcularPathArquivo. If the two differed, the
        // lookup would search another folder than the one computed for the XML.
        const rtl::TDateTime data = a.EmissaoPathMDFe ? MDFe.Ide.dhEmi : rtl::Now();
        const std::string arquivo =
            rtl::IncludeTrailingPathDelimiter(a.GetPathMDFe(data, MDFe.emit.CNPJCPF)) + chave + "-mdfe.xml";
        // The folder is proposed only when the XML file is really there; otherwise pasta stays
        // empty and the PDF folder is taken below.
        if (!rtl::FindFileCaseInsensitive(arquivo).empty()) pasta = rtl::ExtractFilePath(arquivo);
      } catch (const std::exception&) {
        // A folder that cannot be made only loses the proposal's folder, never the print.
      }
    }
    if (pasta.empty()) pasta = PathPDF();
    FReport->SaveName = rtl::IncludeTrailingPathDelimiter(pasta) + chave + "-mdfe.pdf";
  }
  // PreencherDadosMDFe takes no argument and finds the manifest through this pointer, so it has to
  // be set first. The data sets are registered after the fill.
  FDados->MDFe = &MDFe;
  FDados->PreencherDadosMDFe();
  AssociarDataSetsMDFe();
}

// With a manifest, prepares that one alone; with null, every manifest in the component's list. An
// empty list gives false, and the callers then print nothing. The guard comes first so that the
// pointers are cleared whichever step throws.
bool TVstMDFeDAMDFEFR::PrepararRelatorio(TMDFe* MDFe) {
  ReferenciasDaPreparacao referencias(*FDados);
  AssociarDataSetsMDFe();
  CarregarModelo(FastFile, "Caminho do arquivo de impressão do DAMDFe não assinalado.",
                 "Caminho do arquivo de impressão do DAMDFe ");
  if (MDFe) {
    PrepararManifesto(*MDFe);
    return FReport->PrepareReport(true);
  }
  if (!VstMDFe()) throw EVstMDFeDAMDFEFR(kSemComponente);
  TManifestos& lista = VstMDFe()->Manifestos();
  bool ok = false;
  for (int i = 0; i < lista.Count(); ++i) {
    PrepararManifesto(lista[i].MDFe());
    // True only for the first manifest, which starts a new report; the following ones are added to
    // it, so a list of three ends as one prepared report.
    ok = FReport->PrepareReport(i == 0);
  }
  return ok;
}

// Prepares the whole event lot and sets the copies and the preview options itself, so
// ImprimirEVENTO has only to show or print. It throws when the component or the events are
// missing, which lets ImprimirEVENTOPDF use both afterwards without checking.
bool TVstMDFeDAMDFEFR::PrepararRelatorioEvento() {
  ReferenciasDaPreparacao referencias(*FDados);
  AssociarDataSetsMDFe();
  CarregarModelo(FastFileEvento, "Caminho do arquivo de impressão do EVENTO não assinalado.",
                 "Caminho do arquivo de impressão do EVENTO ");
  FReport->PrintOptions.Copies = NumCopias;
  FReport->PreviewOptions.AllowEdit = false;
  if (!VstMDFe()) throw EVstMDFeDAMDFEFR(kSemComponente);
  TEventoMDFe& lote = VstMDFe()->EventoMDFe();
  if (lote.Evento.Count() == 0) throw EVstMDFeDAMDFEFR("Evento não foi assinalado.");
  FDados->EventoMDFe = &lote;
  // Reset before the fill, so that a true left by an earlier event print does not carry over into
  // the HOMOLOGACAO variable.
  FDados->Homologacao = false;
  FDados->PreencherEventosMDFe();
  // Templates of our format cannot declare variables: false stands for the undeclared default.
  FReport->Variables["HOMOLOGACAO"] = FDados->Homologacao ? "True" : "False";
  // The manifest data sets describe this print only: the first manifest, or none.
  TManifestos& lista = VstMDFe()->Manifestos();
  // With an empty list the fill below runs on a null manifest, so PreencherDadosMDFe has to go on
  // accepting null.
  FDados->MDFe = lista.Count() > 0 ? &lista[0].MDFe() : nullptr;
  FDados->PreencherDadosMDFe();
  AssociarDataSetsMDFe();
  return FReport->PrepareReport(true);
}

// A template setting of blanks only counts as empty and gives nullptr instead of the exception
// CarregarModelo would raise. The report returned still belongs to the printer, and the next
// preparation replaces its contents.
report::TReport* TVstMDFeDAMDFEFR::PreparedReport() {
  if (rtl::Trim(FastFile).empty()) return nullptr;
  return PrepararRelatorio(nullptr) ? FReport.get() : nullptr;
}

report::TReport* TVstMDFeDAMDFEFR::PreparedReportEvento() {
  if (rtl::Trim(FastFileEvento).empty()) return nullptr;
  return PrepararRelatorioEvento() ? FReport.get() : nullptr;
}

void TVstMDFeDAMDFEFR::MostrarOuImprimir() {
  if (MostrarPreview) FReport->ShowPreparedReport();
  else FReport->Print();
}

void TVstMDFeDAMDFEFR::Imprimir(TMDFe* MDFe) {
  if (!PrepararRelatorio(MDFe)) return;
  if (!MostrarPreview) {
    FReport->PrintOptions.ShowDialog = SelecionaImpressora;
    FReport->PrintOptions.Copies = NumCopias;
    FReport->PreviewOptions.AllowEdit = false;
  }
  MostrarOuImprimir();
}

// Exports whatever was prepared last, so a preparation must have succeeded just before. Titulo
// serves as title, subject and keywords alike; a false result is reported as a folder that could
// not be created.
void TVstMDFeDAMDFEFR::ExportarPDF(const std::string& Nome, const std::string& Titulo) {
  report::TPdfExport& pdf = *FPDFExport;
  pdf.Author = pdf.Creator = pdf.Producer = Sistema;
  pdf.Title = pdf.Subject = pdf.Keywords = Titulo;
  const std::string pasta = PathPDF();
  if (!report::ExportarPDF(*FReport, pdf, pasta, Nome))
    throw rtl::EInOutError("Não foi possível criar a pasta: " + pasta);
}

// Collects the manifests first, either the one given or the component's whole list, then checks
// all the Ids, then prepares and exports one by one. Preparing each alone is what keeps the other
// manifests out of its file. An invalid Id in the third manifest therefore stops the run before
// the first file exists.
void TVstMDFeDAMDFEFR::ImprimirPDF(TMDFe* MDFe) {
  std::vector<TMDFe*> manifestos;
  if (MDFe) {
    manifestos.push_back(MDFe);
  } else {
    if (!VstMDFe()) throw EVstMDFeDAMDFEFR(kSemComponente);
    TManifestos& lista = VstMDFe()->Manifestos();
    for (int i = 0; i < lista.Count(); ++i) manifestos.push_back(&lista[i].MDFe());
  }
  // A file is named only after a well-formed key; every name is checked before the first file is written.
  static const std::regex kId("^MDFe[0-9]{44}$");
  for (TMDFe* m : manifestos)
    if (!std::regex_match(m->infMDFe.Id, kId))
      throw EVstMDFeDAMDFEFR("Id do MDF-e inválido para o nome do arquivo PDF: \"" + m->infMDFe.Id + "\"");
  for (TMDFe* m : manifestos) {
    const std::string chave = m->infMDFe.Id.substr(4);
    if (PrepararRelatorio(m)) ExportarPDF(chave + "-mdfe.pdf", chave);
  }
}

void TVstMDFeDAMDFEFR::ImprimirEVENTO() {
  if (PrepararRelatorioEvento()) MostrarOuImprimir();
}

void TVstMDFeDAMDFEFR::ImprimirEVENTOPDF() {
  if (!PrepararRelatorioEvento()) return;
  // The preparation has already thrown if there was no component or no event, so index 0 exists. A
  // lot with several events gives one file, named after the first.
  const std::string id = VstMDFe()->EventoMDFe().Evento[0].InfEvento.Id;
  static const std::regex kId("^[Ii][Dd][0-9]{52}$");
  if (!std::regex_match(id, kId))
    throw EVstMDFeDAMDFEFR("Id do evento inválido para o nome do arquivo PDF: \"" + id + "\"");
  ExportarPDF(id.substr(2) + "-procEventoMDFe.pdf", "Manifesto de Documento Eletrônico - Evento");
}

// Returns false for any other name and leaves Valor untouched.
bool TVstMDFeDAMDFEFR::ObterValor(const std::string& Nome, rtl::Variant& Valor) const {
  if (Nome == "CANCELADO") {
    // The manifest is null outside a preparation and in event prints with an empty list, hence the
    // check before its status is read. Either the printer's own flag or status 101 is enough.
    Valor = MDFeCancelada || (FDados->MDFe && FDados->MDFe->procMDFe.cStat == 101);
    return true;
  }
  if (Nome == "ENCERRADO") {
    Valor = MDFeEncerrado;
    return true;
  }
  return false;
}

}  // namespace mdfe
