// The report engine: a one-page and a ten-page report prepared and written
// as PDF files. Prints pages per second ("pages_per_second") for each case.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "report/fonts.h"
#include "report/pdf_export.h"
#include "report/report.h"
#include "rtl/data_set.h"
#include "rtl/files.h"

namespace {

// A page header, 40 item rows of eight framed cells per page and a numbered footer.
const char* kTemplate = R"(<VestrelReport version="1">
<Style name="c" font="Times New Roman" size="7" frame="all" framewidth="0.1"/>
<Page name="Page1" paper="A4" left="7" top="7" right="7" bottom="7">
 <Band type="PageHeader" name="Cab" height="20">
  <Text name="Titulo" width="196" height="10" style="c" size="12" bold="1" halign="center">RELATÓRIO DE ITENS</Text>
  <Barcode name="Barra" left="100" top="10" width="90" height="10">35240312345678000195550010000000571000000575</Barcode>
 </Band>
 <Band type="Header" name="Colunas" height="6" reprint="1">
  <Text name="H1" width="20" height="6" style="c" bold="1">CÓDIGO</Text>
  <Text name="H2" left="20" width="80" height="6" style="c" bold="1">DESCRIÇÃO</Text>
  <Text name="H3" left="100" width="16" height="6" style="c" bold="1">NCM</Text>
  <Text name="H4" left="116" width="16" height="6" style="c" bold="1">QUANT.</Text>
  <Text name="H5" left="132" width="22" height="6" style="c" bold="1">V. UNITÁRIO</Text>
  <Text name="H6" left="154" width="22" height="6" style="c" bold="1">V. TOTAL</Text>
  <Text name="H7" left="176" width="20" height="6" style="c" bold="1">ALÍQ.</Text>
 </Band>
 <Band type="MasterData" name="Itens" dataset="Itens" height="6">
  <Text name="C1" width="20" height="6" style="c">[Itens."CODIGO"]</Text>
  <Text name="C2" left="20" width="80" height="6" style="c" stretch="1">[Itens."DESCRICAO"]</Text>
  <Text name="C3" left="100" width="16" height="6" style="c">[Itens."NCM"]</Text>
  <Text name="C4" left="116" width="16" height="6" style="c" halign="right" format="#,##0.0000">[Itens."QUANT"]</Text>
  <Text name="C5" left="132" width="22" height="6" style="c" halign="right" format="#,##0.00">[Itens."VUNIT"]</Text>
  <Text name="C6" left="154" width="22" height="6" style="c" halign="right" format="#,##0.00">[Itens."VTOTAL"]</Text>
  <Text name="C7" left="176" width="20" height="6" style="c" halign="right" format="0.00">[Itens."ALIQ"]</Text>
 </Band>
 <Band type="PageFooter" name="Rodape" height="8">
  <Text name="Folha" width="196" height="8" style="c" halign="right">FOLHA [Page#]/[TotalPages#]</Text>
 </Band>
</Page></VestrelReport>)";

// The argument sizes the data set rather than fixing the page count. The table, template, folder
// and PDF settings are built once, outside the timed loop, so the figures cover preparing and
// exporting alone.
void ReportToPdf(benchmark::State& state) {
  report::EnsureGuiApplication();
  const int pages = static_cast<int>(state.range(0));
  rtl::TClientDataSet ds;
  // These names must match the template's [Itens."..."] expressions, and their order is the order
  // of the values passed to AppendRecord below.
  ds.FieldDefs().Add("CODIGO", rtl::ftString, 20);
  ds.FieldDefs().Add("DESCRICAO", rtl::ftString, 120);
  ds.FieldDefs().Add("NCM", rtl::ftString, 8);
  ds.FieldDefs().Add("QUANT", rtl::ftFloat);
  ds.FieldDefs().Add("VUNIT", rtl::ftCurrency);
  ds.FieldDefs().Add("VTOTAL", rtl::ftCurrency);
  ds.FieldDefs().Add("ALIQ", rtl::ftFloat);
  ds.CreateDataSet();
  // 36 rows per requested page: argument 1 gives 36 rows, argument 10 gives 360. How many pages
  // they fill is up to the layout.
  for (int i = 0; i < pages * 36; ++i)
    ds.AppendRecord({"P" + std::to_string(1000 + i), "PNEU TRASEIRO 90/90-18 PARA MOTOCICLETA ITEM " + std::to_string(i),
                     "40114000", 2.0, rtl::Currency(123.45), rtl::Currency(246.90), 18.0});
  const std::string folder = rtl::MakeTempFolder("vst_bench_report_");
  report::TReport r;
  r.LoadFromString(kTemplate);
  // The alias is the one used by the MasterData band and the cell expressions. The report is
  // handed a pointer; ds is declared before r, so it is destroyed after it.
  r.AddDataSet("Itens", &ds);
  report::TPdfExport pdf;
  // The name is appended without a separator, so the folder path has to end in one for the file to
  // land inside the folder removed at the end.
  pdf.FileName = folder + "bench.pdf";
  pdf.Title = pdf.Subject = pdf.Keywords = "Relatório";
  pdf.Author = pdf.Creator = pdf.Producer = "Vestrel";
  int64_t produced = 0;
  for (auto _ : state) {
    // Preparing comes first because the export works on the prepared pages. Each pass reuses the
    // same file name.
    r.PrepareReport();
    r.Export(pdf);
    produced += r.PreparedPages().Count();
  }
  // This is the count of the last pass, while produced sums all passes. kIsRate divides that sum
  // by the elapsed time: 20 passes of 10 pages in 4 seconds give 200 / 4 = 50.
  state.counters["pages"] = r.PreparedPages().Count();
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(folder);
}

}  // namespace

// Real time bases the rate on the wall clock, so time spent waiting for the disk counts too.
BENCHMARK(ReportToPdf)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
