#pragma once
// TReport: a template bound to named data sets, prepared into pages and then
// previewed, printed or exported as PDF. Needs a QGuiApplication (or
// QApplication for the preview) on the calling thread.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/prepared.h"
#include "report/template.h"
#include "rtl/data_set.h"

class QDialog;
class QPrinter;

namespace report {

class TPdfExport;

enum class TPrintMode { pmDefault, pmSplit, pmJoin, pmScale };

struct TPrintOptions {
  int Copies = 1;
  bool ShowDialog = false;     // ask for the printer (through OnSelectPrinter)
  std::string Printer;         // empty: the system's default printer
  TPrintMode PrintMode = TPrintMode::pmDefault;  // kept; pages always print one per sheet
  int PrintOnSheet = 0;                          // kept, as above
  std::string OutputFile;      // print into this PDF file instead of a printer
};

struct TPreviewOptions {
  bool AllowEdit = false;      // kept; the preview never edits pages
  bool ShowCaptions = true;    // captions on the preview's buttons
};

class TReport {
public:
  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // ---- template ----
  std::string FileName;
  // The file (folder and name) that the preview's "save as PDF" proposes; set by
  // the printer after preparing a document, cleared when a template is loaded.
  // Empty: the template's name.
  std::string SaveName;
  // Raises EReportError naming the file: missing, not XML, a FastReport file, a bad template.
  void LoadFromFile(const std::string& path);
  // The template's text itself; FileName is cleared first.
  void LoadFromString(std::string_view text);
  bool Loaded() const { return template_ != nullptr; }
  TReportTemplate* Template() const { return template_.get(); }
  // An object or band of the loaded template by name (case-insensitive); nullptr when absent.
  TReportObject* FindObject(std::string_view name) const;

  // ---- data ----
  void ClearDataSets() { dataSets_.clear(); }
  void AddDataSet(const std::string& name, rtl::TClientDataSet* dataSet);
  rtl::TClientDataSet* FindDataSet(std::string_view name) const;
  // Report variables: name -> expression ('text', a number, or DataSet."Field").
  std::map<std::string, std::string> Variables;

  // ---- events ----
  // Before each object and band is laid out; it may switch visibility or set pictures.
  std::function<void(TReportObject&)> OnBeforePrint;
  // Variables the report cannot resolve itself; true when answered.
  std::function<bool(const std::string& name, rtl::Variant& value)> OnGetValue;
  // When the preview window opens.
  std::function<void(QDialog&)> OnPreview;
  // Printer choice (the application's prompter); false cancels the print.
  std::function<bool(QPrinter&)> OnSelectPrinter;
  // File choice of the preview's "save as PDF"; empty cancels.
  std::function<std::string(const std::string& suggested)> OnSelectFile;

  // ---- options ----
  TPrintOptions PrintOptions;
  TPreviewOptions PreviewOptions;
  bool ShowProgress = false;   // kept; preparation shows no window

  // ---- preparation and output ----
  // Lays the report out from the data sets' first rows. With clearLastReport
  // false the pages are added after those already prepared. Raises
  // EReportError for template and data faults (an unknown data set or field is named).
  bool PrepareReport(bool clearLastReport = true);
  TPreparedPages& PreparedPages() { return pages_; }
  const TPreparedPages& PreparedPages() const { return pages_; }
  // Modal preview of the prepared pages (zoom, pages, print, save as PDF).
  void ShowPreparedReport();
  // Prints the prepared pages; false when the printer choice was cancelled.
  // Raises EReportError when there is no printer.
  bool Print();
  void Export(TPdfExport& exporter);

private:
  std::unique_ptr<TReportTemplate> template_;
  std::vector<std::pair<std::string, rtl::TClientDataSet*>> dataSets_;
  TPreparedPages pages_;
};

}  // namespace report
