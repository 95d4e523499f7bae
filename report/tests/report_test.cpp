/*
 * Checks a report engine from template text to printed output. Most tests wrap a few bands into a
 * template, load it into a report, give it data sets, variables or handlers, prepare it, and then
 * look at the prepared pages, whose items carry text, name and position in millimetres. The output
 * tests pass those pages on to PDF export, the preview window or printing, and read the files back
 * with outside programs, so a mistake in the engine cannot hide behind its own reader. Preparation
 * has to come before any output. Each test builds its own reports and data, and files go into a
 * temporary folder removed at the end.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>

#include "pdf_tools.h"
#include "report/pdf_export.h"
#include "report/preview.h"
#include "report/report.h"
#include "rtl/data_set.h"
#include "rtl/files.h"

using namespace report;
using report_test::TempDir;

namespace {

// 44 digits, an even count, so Code 128 can pack them in pairs without a leftover digit; the
// module count checked further down depends on this length.
const char* kKey = "35240312345678000195550010000000571000000575";

// The default margins leave 190 × 277 mm of an A4 sheet, the figures the layout tests count with.
// The body goes in as it is: callers write &quot; inside attributes and escape & and < themselves.
// Objects get Arial 9 by naming style "n".
std::string Wrap(const std::string& pageBody, const std::string& pageAttrs = "left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"") {
  return "<VestrelReport version=\"1\"><Style name=\"n\" font=\"Arial\" size=\"9\"/>"
         "<Page name=\"Page1\" paper=\"A4\" " + pageAttrs + ">" + pageBody + "</Page></VestrelReport>";
}

// Makes the data set anew with rows numbered from 1. Clearing the definitions first lets it start
// from the same four fields whatever the data set held before.
void FillRows(rtl::TClientDataSet& ds, int rows) {
  ds.FieldDefs().Clear();
  ds.FieldDefs().Add("N", rtl::ftInteger);
  ds.FieldDefs().Add("NOME", rtl::ftString, 40);
  ds.FieldDefs().Add("VALOR", rtl::ftCurrency);
  ds.FieldDefs().Add("GRUPO", rtl::ftString, 5);
  ds.CreateDataSet();
  // The raw currency value has four implied decimals, so row 1 holds 12345000, which is 1234.50,
  // and row 2 holds 2469.00. Rows 1 and 2 form group A and the rest group B; five rows give A, A,
  // B, B, B.
  for (int i = 1; i <= rows; ++i)
    ds.AppendRecord({i, "Item " + rtl::IntToStr(i), rtl::Currency::FromRaw(i * 12345000LL), i <= 2 ? "A" : "B"});
}

// Compares whole texts, not parts of them, so "Item 4" is not found in "Item 41".
bool Contains(const std::vector<std::string>& texts, const std::string& s) {
  return std::find(texts.begin(), texts.end(), s) != texts.end();
}

// Top of the first item with exactly this text, measured from the top of the printable area and
// not from the edge of the sheet.
double YOf(const TPreparedPage& page, const std::string& text) {
  for (const auto& it : page.Items)
    if (it.Text == text) return it.Y;
  // No expected position is negative, so a missing text fails a comparison with a fixed position.
  return -1;
}

}  // namespace

TEST(ReportPages, SixtyRowsOnPagesOfFortyRepeatTheHeaderAndNumberThePages) {
  // Printable height 277 mm: header 10 + footer 10 leave 257 mm, 40 rows of 6.4 mm.
  rtl::TClientDataSet ds;
  FillRows(ds, 60);
  TReport r;
  // 40 rows take 256 of the 257 mm and a 41st would need 262.4, so the break must fall after row
  // 40. The footer prints the total on page 1 as well, although it is known only once the whole
  // report is laid out.
  r.LoadFromString(Wrap(
      "<Band type=\"PageHeader\" name=\"PageHeader1\" height=\"10\"><Text name=\"Cab\" width=\"100\" height=\"10\" style=\"n\">CABEÇALHO</Text></Band>"
      "<Band type=\"MasterData\" name=\"MasterData1\" dataset=\"Itens\" height=\"6.4\">"
      "<Text name=\"Nome\" width=\"60\" height=\"6.4\" style=\"n\">[Itens.\"NOME\"]</Text>"
      "<Text name=\"Valor\" left=\"60\" width=\"40\" height=\"6.4\" style=\"n\" halign=\"right\" format=\"#,##0.00\">[Itens.\"VALOR\"]</Text></Band>"
      "<Band type=\"PageFooter\" name=\"PageFooter1\" height=\"10\"><Text name=\"Folha\" width=\"100\" height=\"10\" style=\"n\">FOLHA [Page#]/[TotalPages#]</Text></Band>"));
  r.AddDataSet("Itens", &ds);
  ASSERT_TRUE(r.PrepareReport());
  // Fatal on purpose: the lines below index both pages.
  ASSERT_EQ(r.PreparedPages().Count(), 2);
  auto p1 = r.PreparedPages()[0].Texts(), p2 = r.PreparedPages()[1].Texts();
  EXPECT_TRUE(Contains(p1, "CABEÇALHO"));
  EXPECT_TRUE(Contains(p2, "CABEÇALHO"));
  EXPECT_TRUE(Contains(p1, "FOLHA 1/2"));
  EXPECT_TRUE(Contains(p2, "FOLHA 2/2"));
  EXPECT_TRUE(Contains(p1, "Item 40"));
  EXPECT_FALSE(Contains(p1, "Item 41"));
  EXPECT_TRUE(Contains(p2, "Item 41"));
  EXPECT_TRUE(Contains(p2, "Item 60"));
  EXPECT_TRUE(Contains(p1, "1.234,50"));  // Brazilian separators whatever the locale
  EXPECT_NEAR(YOf(r.PreparedPages()[1], "Item 41"), 10, 1e-6);  // right below the repeated header

  // Appending a second preparation: its pages count on their own ("1/2" again).
  ASSERT_TRUE(r.PrepareReport(false));
  // Passing false keeps the two earlier pages and adds two. The data set was already read to its
  // end, so this also shows that a preparation starts again from the first row.
  ASSERT_EQ(r.PreparedPages().Count(), 4);
  EXPECT_TRUE(Contains(r.PreparedPages()[2].Texts(), "FOLHA 1/2"));
  EXPECT_TRUE(Contains(r.PreparedPages()[3].Texts(), "FOLHA 2/2"));
  // Margins of prepared pages can be read and written back.
  EXPECT_DOUBLE_EQ(r.PreparedPages()[0].TopMargin, 10);
  r.PreparedPages()[0].TopMargin = 8;
  EXPECT_DOUBLE_EQ(r.PreparedPages()[0].TopMargin, 8);
  // Without the argument the old pages are dropped, including the one whose margin was changed.
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.PreparedPages().Count(), 2);
}

TEST(ReportPages, LongTextStretchesItsBandAndFlowsOntoTheNextPage) {
  std::string text;
  for (int i = 1; i <= 400; ++i) text += "palavra" + rtl::IntToStr(i) + " linha de texto longo que quebra ";
  TReport r;
  // A variable's value carries its own quotes to be taken as a text; they do not appear in the
  // output.
  r.Variables["TEXTO"] = "'" + text + "'";
  r.LoadFromString(Wrap(
      "<Band type=\"MasterData\" name=\"Dados\" height=\"10\" allowsplit=\"1\">"
      "<Text name=\"Longo\" width=\"190\" height=\"10\" style=\"n\" stretch=\"1\" frame=\"all\">[TEXTO]</Text></Band>"
      "<Band type=\"ReportSummary\" name=\"Fim\" height=\"5\"><Text name=\"F\" width=\"50\" height=\"5\" style=\"n\">FIM</Text></Band>"));
  ASSERT_TRUE(r.PrepareReport());
  // The number of pages depends on how the font breaks the lines, so only a lower bound is asked
  // for.
  ASSERT_GE(r.PreparedPages().Count(), 2);
  std::string all;
  for (int p = 0; p < r.PreparedPages().Count(); ++p)
    for (const auto& it : r.PreparedPages()[p].Items) {
      // Gathers the line fragments in page order. The added space keeps the last word of one line
      // apart from the first of the next.
      for (const auto& run : it.Runs) all += run.Text.toStdString() + " ";
      // Nothing is drawn below the printable area.
      EXPECT_LE(it.Y + it.H, 277 + 1e-6) << "page " << p;
    }
  size_t last = 0;
  // Steps of 7 from 1 end exactly on 400, so the first and the last numbered words are both among
  // those looked up.
  for (int i = 1; i <= 400; i += 7) {
    // The trailing space makes the number match whole: "palavra1 " is not found inside "palavra106
    // ".
    size_t at = all.find("palavra" + rtl::IntToStr(i) + " ");
    ASSERT_NE(at, std::string::npos) << i;
    // The first word stands at position 0, equal to the starting value of last, so the order is
    // compared from the second sample on.
    if (i > 1) {
      EXPECT_GT(at, last);
    }
    last = at;
  }
  EXPECT_TRUE(Contains(r.PreparedPages()[r.PreparedPages().Count() - 1].Texts(), "FIM"));
}

// A text that would shrink below its floor keeps that size and hands the lines
// it cannot hold to its continuation, which prints only then; a table footer
// marked to repeat closes the table at every page break.
TEST(ReportPages, OverflowGoesToItsContinuationAndTablesCloseAtEachBreak) {
  rtl::TClientDataSet ds;
  FillRows(ds, 60);
  // The long and the short run differ only in the text of "Obs". On the first sheet the 30 mm page
  // footer, the 6 mm header and the 1 mm closing band leave 240 of 277 mm, room for at most 37
  // rows of 6.4 mm; the others go to the second sheet. "Resto" is empty in the template and
  // receives what "Obs" cannot hold, in a summary band that starts a sheet of its own.
  auto modelo = [](const std::string& texto) {
    return Wrap(
        "<Band type=\"Header\" name=\"Cab\" height=\"6\" reprint=\"1\"><Text width=\"100\" height=\"6\" style=\"n\">ITENS</Text></Band>"
        "<Band type=\"MasterData\" name=\"Linhas\" dataset=\"Itens\" height=\"6.4\">"
        "<Text name=\"Nome\" width=\"60\" height=\"6.4\" style=\"n\">[Itens.\"NOME\"]</Text></Band>"
        "<Band type=\"Footer\" name=\"Fecha\" height=\"1\" reprint=\"1\"><Line name=\"Fim\" width=\"190\" height=\"0\"/></Band>"
        "<Band type=\"ReportSummary\" name=\"Continuacao\" height=\"10\" startnewpage=\"1\" allowsplit=\"1\">"
        "<Text name=\"Resto\" width=\"190\" height=\"10\" style=\"n\" size=\"8\" stretch=\"1\"></Text></Band>"
        "<Band type=\"PageFooter\" name=\"Rodape\" height=\"30\" printon=\"first\">"
        "<Text name=\"Obs\" width=\"100\" height=\"20\" style=\"n\" size=\"8\" wrap=\"1\" autoshrink=\"1\" minsize=\"6\" "
        "overflow=\"Resto\">" + texto + "</Text></Band>");
  };
  std::string longo;
  for (int i = 1; i <= 300; ++i) longo += "palavra" + rtl::IntToStr(i) + " ";
  TReport r;
  r.LoadFromString(modelo(longo));
  r.AddDataSet("Itens", &ds);
  ASSERT_TRUE(r.PrepareReport());
  ASSERT_EQ(r.PreparedPages().Count(), 3);  // the items on two sheets, the rest of the text on the third
  // Collects what "Obs" and then "Resto" print, in page order, to be compared with the input as a
  // whole.
  QString lido;
  for (int p = 0; p < r.PreparedPages().Count(); ++p) {
    // Bottom of the lowest row and position of the closing line. The -1 stays when no line was
    // printed, and the comparison below then fails.
    double fundo = 0, linha = -1;
    for (const auto& it : r.PreparedPages()[p].Items) {
      if (it.Name == "Nome") fundo = std::max(fundo, it.Y + it.H);
      if (it.Name == "Fim") linha = it.Y;
      if (it.Name != "Obs" && it.Name != "Resto") continue;
      // Pixel size divided by units per millimetre gives millimetres, and 72 / 25.4 turns these
      // into points. The limit lies a little under the 6 points of minsize to leave room for
      // rounding.
      EXPECT_GE(it.Face->Font.pixelSize() / kUnitsPerMm * 72 / 25.4, 5.99) << it.Name;  // points
      for (const auto& run : it.Runs) lido += run.Text + " ";
    }
    // The third sheet holds the rest of the text and no table, so it has no closing line to check.
    if (p < 2) {
      EXPECT_NEAR(linha, fundo, 1e-6) << "folha " << p + 1;
    }
    EXPECT_EQ(Contains(r.PreparedPages()[p].Texts(), "ITENS"), p < 2);
  }
  // Line breaking may drop or double spaces, so runs of white space are collapsed first. Equality
  // then means that no word was lost, repeated or moved between the footer and its continuation.
  EXPECT_EQ(lido.simplified().toStdString(), rtl::Trim(longo));

  // A text that fits: no continuation.
  TReport curto;
  curto.LoadFromString(modelo("poucas palavras"));
  curto.AddDataSet("Itens", &ds);
  ASSERT_TRUE(curto.PrepareReport());
  // Two sheets instead of three: the summary band does not print, not even as an empty sheet,
  // although it asks for a new page.
  EXPECT_EQ(curto.PreparedPages().Count(), 2);
  for (int p = 0; p < curto.PreparedPages().Count(); ++p)
    for (const auto& it : curto.PreparedPages()[p].Items) EXPECT_NE(it.Name, "Resto");
}

TEST(ReportPages, HiddenObjectsGroupsColumnsChildrenAndVariables) {
  rtl::TClientDataSet ds;
  FillRows(ds, 5);
  TReport r;
  r.LoadFromString(Wrap(
      "<Band type=\"ReportTitle\" name=\"Titulo\" height=\"20\" shrink=\"1\" child=\"Filho\">"
      "<Text name=\"Memo1\" width=\"50\" height=\"8\" style=\"n\">[EMPRESA] - [MODO]</Text>"
      "<Text name=\"Memo2\" top=\"8\" width=\"50\" height=\"12\" style=\"n\">SOME</Text></Band>"
      "<Band type=\"Child\" name=\"Filho\" height=\"5\"><Text name=\"C\" width=\"50\" height=\"5\" style=\"n\">FILHO</Text></Band>"
      "<Band type=\"GroupHeader\" name=\"G\" height=\"5\" condition=\"[Itens.&quot;GRUPO&quot;]\">"
      "<Text name=\"GT\" width=\"50\" height=\"5\" style=\"n\">GRUPO [Itens.\"GRUPO\"]</Text></Band>"
      "<Band type=\"MasterData\" name=\"M\" dataset=\"Itens\" height=\"5\" columns=\"2\">"
      "<Text name=\"MN\" width=\"40\" height=\"5\" style=\"n\">[Line#]:[Itens.\"N\"|000]</Text>"
      "<Text name=\"Homolog\" left=\"40\" width=\"40\" height=\"5\" style=\"n\" printif=\"[Itens.&quot;N&quot;] = 3\">TRES</Text></Band>"
      "<Band type=\"GroupFooter\" name=\"GF\" height=\"5\"><Text name=\"GFT\" width=\"50\" height=\"5\" style=\"n\">FIM [Itens.\"GRUPO\"]</Text></Band>"));
  r.AddDataSet("Itens", &ds);
  r.Variables["EMPRESA"] = "'ACME'";
  // Returning false says that the name is not supplied here; true says that v now holds the value.
  // Unlike the quoted variable above, the value is a plain text.
  r.OnGetValue = [](const std::string& name, rtl::Variant& v) {
    if (name != "MODO") return false;
    v = rtl::Variant("PRODUÇÃO");
    return true;
  };
  std::vector<std::string> seen;
  // Hides "Memo2" while "Memo1" is being handled, so the engine must raise these events before it
  // settles the height of the band. Otherwise the title would keep its 20 mm.
  r.OnBeforePrint = [&](TReportObject& o) {
    seen.push_back(o.Name);
    if (o.Name == "Memo1") r.FindObject("Memo2")->Visible = false;
  };
  ASSERT_TRUE(r.PrepareReport());
  const TPreparedPage& page = r.PreparedPages()[0];
  auto texts = page.Texts();
  EXPECT_TRUE(Contains(texts, "ACME - PRODUÇÃO"));
  EXPECT_FALSE(Contains(texts, "SOME"));
  EXPECT_NEAR(YOf(page, "FILHO"), 8, 1e-6);  // the title shrank to its visible object
  // 8 mm of title and 5 mm of child band put the first group header at 13.
  EXPECT_NEAR(YOf(page, "GRUPO A"), 13, 1e-6);
  // The format after the bar pads the number to three digits: row 1 prints as "1:001".
  EXPECT_TRUE(Contains(texts, "1:001"));
  EXPECT_TRUE(Contains(texts, "TRES"));
  // Five rows are printed but the condition holds only for N = 3, so the text must be missing from
  // the other four.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "TRES"), 1);
  // Two columns: rows 1 and 2 side by side, then the footer of group A.
  double y1 = YOf(page, "1:001"), y2 = YOf(page, "2:002");
  EXPECT_DOUBLE_EQ(y1, y2);
  EXPECT_NEAR(YOf(page, "FIM A"), y1 + 5, 1e-6);
  // One row of 5 mm and the footer of group A, another 5 mm, lie between. Group A has two rows,
  // which share a single line in two columns.
  EXPECT_NEAR(YOf(page, "GRUPO B"), y1 + 10, 1e-6);
  EXPECT_TRUE(Contains(texts, "FIM B"));
  EXPECT_TRUE(Contains(seen, "Memo2"));  // the event still reached the hidden object
}

TEST(ReportPages, FaultsAreNamed) {
  rtl::TClientDataSet ds("Itens");
  FillRows(ds, 1);
  TReport r;
  r.AddDataSet("Itens", &ds);
  // Turns a bad template into the text of its error, whether loading or preparing throws. The same
  // report serves all calls, so a failure must leave it usable, and the data set added above must
  // stay known across loads.
  auto message = [&](const std::string& body) {
    try {
      r.LoadFromString(Wrap(body));
      r.PrepareReport();
    } catch (const EReportError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("<Band type=\"MasterData\" name=\"M\" dataset=\"Itens\" height=\"5\"><Text width=\"9\" height=\"5\">[Itens.\"CHAVE\"]</Text></Band>"),
            "Campo \"CHAVE\" não encontrado no conjunto de dados \"Itens\".");
  // No data set was added under this name, so the message has to name the one the band asks for.
  EXPECT_EQ(message("<Band type=\"MasterData\" name=\"M\" dataset=\"Notas\" height=\"5\"/>"),
            "Conjunto de dados \"Notas\" não encontrado no relatório.");
  EXPECT_EQ(message("<Band type=\"ReportTitle\" height=\"5\"><Text width=\"9\" height=\"5\">[NADA]</Text></Band>"),
            "Expressão desconhecida no relatório: [NADA]");
  // A template given as a string has no file name; the message calls it "texto do modelo" in its
  // place.
  EXPECT_EQ(message("<Band type=\"Bar\" height=\"5\"/>"), "Relatório \"texto do modelo\" inválido: banda de tipo \"Bar\"");
  EXPECT_EQ(message("<Band type=\"ReportTitle\" height=\"5\"><Text width=\"9\" height=\"5\" minsize=\"0\">x</Text></Band>"),
            "Relatório \"texto do modelo\" inválido: tamanho mínimo de fonte inválido");
  EXPECT_EQ(r.PreparedPages().Count(), 0);  // a failed preparation leaves no half pages

  TempDir dir;
  // Other tests load Vestrel templates from files with this same extension, so the refusal must
  // come from the content. The message has to name both the file and the foreign format.
  const std::string fr3 = dir.path + "DANFeRetrato.fr3";
  rtl::WriteFileBytes(fr3, "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"5.1\"><TfrxDataPage/></TfrxReport>");
  try {
    r.LoadFromFile(fr3);
    FAIL();
  } catch (const EReportError& e) {
    EXPECT_NE(std::string(e.what()).find(fr3), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("FastReport"), std::string::npos) << e.what();
  }
  EXPECT_THROW(r.LoadFromFile(dir.path + "nada.fr3"), EReportError);
  EXPECT_THROW(r.LoadFromString("<VestrelReport version=\"9\"><Page/></VestrelReport>"), EReportError);
}

TEST(ReportPages, ATemplateFileReadOnceStillGivesEachReportItsOwnCopy) {
  TempDir dir;
  const std::string file = dir.path + "modelo.fr3";
  auto modelo = [](const char* texto) {
    return Wrap(std::string("<Band type=\"ReportTitle\" name=\"T\" height=\"10\"><Text name=\"A\" width=\"50\" "
                            "height=\"5\">") + texto + "</Text><Line name=\"L\" width=\"50\" height=\"0\"/></Band>");
  };
  rtl::WriteFileBytes(file, modelo("PRIMEIRO"));
  TReport a;
  a.LoadFromFile(file);
  ASSERT_NE(a.FindObject("A"), nullptr);
  a.FindObject("A")->Visible = false;  // what a printer does before one document
  // FindObject returns the base type. The cast holds because "A" is a Text element in this
  // template.
  static_cast<TTextObject*>(a.FindObject("A"))->Text = "MUDADO";
  TReport b;
  b.LoadFromFile(file);
  ASSERT_TRUE(b.PrepareReport());
  EXPECT_TRUE(Contains(b.PreparedPages()[0].Texts(), "PRIMEIRO"));
  // A copied object must point to the band inside its own report. A parent left pointing into the
  // copy of another report would pass the text check above and still be wrong.
  EXPECT_EQ(b.FindObject("A")->Parent, b.FindObject("T"));
  a.LoadFromFile(file);  // the next document starts from the file again
  EXPECT_TRUE(a.FindObject("A")->Visible);
  // A changed file is read again.
  rtl::WriteFileBytes(file, modelo("SEGUNDO"));
  b.LoadFromFile(file);
  ASSERT_TRUE(b.PrepareReport());
  EXPECT_TRUE(Contains(b.PreparedPages()[0].Texts(), "SEGUNDO"));
  // Also when rewritten in place at once, same size, same file.
  {
    // "r+b" opens without truncating or replacing the file. "SEGUNDO" and "TERCEIR" both have
    // seven letters, so neither the size nor the identity of the file reveals the change. The file
    // is closed before loading, so that buffered bytes are on disk by then.
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const std::string texto = modelo("TERCEIR");
    ASSERT_EQ(std::fwrite(texto.data(), 1, texto.size(), f), texto.size());
    std::fclose(f);
  }
  b.LoadFromFile(file);
  ASSERT_TRUE(b.PrepareReport());
  EXPECT_TRUE(Contains(b.PreparedPages()[0].Texts(), "TERCEIR"));
}

TEST(ReportOutput, PdfCarriesItsFieldsEmbeddedFontsTextsAndReadableCodes) {
  TempDir dir;
  TReport r;
  // The quotes keep the key a text. As a number, 44 digits exceed a 64-bit integer and the exact
  // range of a double.
  r.Variables["CHAVE"] = std::string("'") + kKey + "'";
  r.LoadFromString(Wrap(
      "<Band type=\"ReportTitle\" name=\"T\" height=\"80\">"
      "<Text name=\"A\" width=\"190\" height=\"8\" font=\"Times New Roman\" size=\"12\" bold=\"1\">DANFE – Nota Fiscal Eletrônica</Text>"
      "<Text name=\"B\" top=\"8\" width=\"190\" height=\"6\" font=\"Arial\" size=\"8\">CHAVE DE ACESSO [CHAVE]</Text>"
      "<Barcode name=\"Barra\" left=\"10\" top=\"16\" width=\"100\" height=\"14\">[CHAVE]</Barcode>"
      "<QRCode name=\"QR\" left=\"10\" top=\"35\" width=\"35\" height=\"35\" level=\"L\">https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=[CHAVE]|2|2|1|ABCDEF</QRCode>"
      "<Text name=\"R\" left=\"60\" top=\"40\" width=\"30\" height=\"30\" size=\"10\" rotation=\"90\" frame=\"all\">GIRADO</Text>"
      "<Rect name=\"Caixa\" left=\"100\" top=\"40\" width=\"50\" height=\"20\" fill=\"#eeeeee\" radius=\"2\"/>"
      "<Line name=\"Corte\" top=\"75\" width=\"190\" height=\"0\" dash=\"1\"/></Band>"));
  ASSERT_TRUE(r.PrepareReport());
  TPdfExport pdf;
  // Leads through a folder and back out, so the PDF should appear as saida.pdf directly in the
  // temporary folder.
  pdf.FileName = dir.path + "sub/../saida.pdf";
  pdf.Title = "Nota Fiscal Eletrônica";
  pdf.Subject = "Assunto";
  pdf.Keywords = "chaves";
  pdf.Author = "Projeto Vestrel";
  pdf.Creator = "Criador";
  pdf.Producer = "Produtor";
  // The system resolves "sub/.." only if sub exists, so it is made before the export.
  rtl::ForceDirectories(dir.path + "sub");
  r.Export(pdf);
  const std::string file = dir.path + "saida.pdf";
  report_test::Keep(file);
  std::string info = report_test::PdfInfo(file);
  EXPECT_EQ(report_test::InfoField(info, "Title"), "Nota Fiscal Eletrônica");
  EXPECT_EQ(report_test::InfoField(info, "Subject"), "Assunto");
  EXPECT_EQ(report_test::InfoField(info, "Keywords"), "chaves");
  EXPECT_EQ(report_test::InfoField(info, "Author"), "Projeto Vestrel");
  EXPECT_EQ(report_test::InfoField(info, "Creator"), "Criador");
  EXPECT_EQ(report_test::InfoField(info, "Producer"), "Produtor");
  // A4 measures 595.28 × 841.89 points; the page is expected in whole points.
  EXPECT_EQ(report_test::InfoField(info, "Page size"), "595 x 842 pts (A4)");
  std::string fonts = report_test::PdfFonts(file);
  // The template asks for Times New Roman and Arial; the Liberation faces, which have the same
  // character widths, must stand in for them.
  EXPECT_NE(fonts.find("LiberationSerif-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
  for (const auto& line : rtl::Split(fonts, '\n'))
    if (line.find("Liberation") != std::string::npos) {
      EXPECT_NE(line.find(" yes "), std::string::npos) << line;
    }
  std::string text = report_test::PdfText(file);
  EXPECT_NE(text.find("DANFE – Nota Fiscal Eletrônica"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("CHAVE DE ACESSO ") + kKey), std::string::npos) << text;
  auto codes = report_test::ReadBarcodes(file, 1, dir.path);
  EXPECT_TRUE(Contains(codes, std::string("CODE-128:") + kKey)) << rtl::Join(codes, "\n");
  EXPECT_TRUE(Contains(codes, std::string("QR-Code:https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=") + kKey + "|2|2|1|ABCDEF"))
      << rtl::Join(codes, "\n");
  // The key is 22 set-C symbols: 11 x (22 + 3) + 2 modules.
  for (const auto& it : r.PreparedPages()[0].Items)
    if (it.Name == "Barra") {
      double modules = 0;
      for (const auto& b : *it.Bars) modules += b.width();
      double unit = (*it.Bars)[0].width() / 2;  // the start symbol opens with a 2-module bar
      // A start, a check and a stop symbol join the 22 pairs, 25 symbols of 11 modules, and the
      // stop symbol has 2 more: 277. The right edge of the last bar equals the full width only
      // because the bars are measured from the start of the first.
      EXPECT_NEAR(it.Bars->back().right() / unit, 277, 0.5);
      (void)modules;
    }
  // The PDF written above is a plain file, so no file can be created beneath it, and the export
  // must report that as an error.
  EXPECT_THROW([&] { TPdfExport bad; bad.FileName = file + "/x.pdf"; r.Export(bad); }(), EReportError);
}

// Glyph codes are written as bytes of literal strings: a face with some three
// hundred glyphs has codes whose bytes are the string's own delimiters, its
// escape and line breaks, and a second byte; each character must read back.
TEST(ReportOutput, EveryCharacterOfALargeSubsetReadsBackFromThePdf) {
  std::vector<std::string> lines;
  // Starts a new line after 48 characters. The length is taken from a QString because UTF-8 uses
  // two bytes for the accented letters. The 92 + 64 + 128 = 284 characters fill five lines and
  // leave 44 for a sixth.
  auto add = [&](char32_t c) {
    if (lines.empty() || QString::fromStdString(lines.back()).size() >= 48) lines.emplace_back();
    lines.back() += QString::fromUcs4(&c, 1).toStdString();
  };
  // Begins after the space, so no line has a gap that text extraction could change. Square
  // brackets are left out because they enclose expressions in a text.
  for (char32_t c = 0x21; c < 0x7F; ++c)
    if (c != '[' && c != ']') add(c);
  for (char32_t c = 0xC0; c <= 0xFF; ++c) add(c);
  for (char32_t c = 0x100; c <= 0x17F; ++c) add(c);
  std::string body = "<Band type=\"ReportTitle\" name=\"T\" height=\"200\">";
  for (size_t i = 0; i < lines.size(); ++i) {
    // The ampersand goes first; done last, it would turn "&lt;" into "&amp;lt;".
    std::string xml = rtl::StringReplace(rtl::StringReplace(rtl::StringReplace(lines[i], "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
    body += "<Text name=\"L" + std::to_string(i) + "\" top=\"" + std::to_string(10 * i) +
            "\" width=\"190\" height=\"8\" style=\"n\">" + xml + "</Text>";
  }
  TReport r;
  r.LoadFromString(Wrap(body + "</Band>"));
  ASSERT_TRUE(r.PrepareReport());
  TempDir dir;
  TPdfExport pdf;
  pdf.FileName = dir.path + "glifos.pdf";
  r.Export(pdf);
  report_test::Keep(pdf.FileName);
  const std::string text = report_test::PdfText(pdf.FileName);
  // Searches for whole lines, so one wrong, missing or misplaced character is enough to fail.
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(ReportOutput, PicturesKeepTheirTransparencyAndTextItsUnderlineInThePdf) {
  TempDir dir;
  // Left half opaque red, right half transparent.
  QImage logo(40, 20, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, and the loop below sets only the left half.
  logo.fill(Qt::transparent);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) logo.setPixelColor(x, y, Qt::red);
  const std::string png = dir.path + "logo.png";
  ASSERT_TRUE(logo.save(QString::fromStdString(png)));
  TReport r;
  r.LoadFromString(Wrap(
      "<Band type=\"ReportTitle\" name=\"T\" height=\"60\">"
      "<Rect name=\"Fundo\" left=\"0\" top=\"0\" width=\"60\" height=\"30\" fill=\"#0000ff\"/>"
      "<Picture name=\"Logo\" left=\"10\" top=\"5\" width=\"40\" height=\"20\" file=\"" + png + "\"/>"
      "<Text name=\"S\" top=\"40\" width=\"100\" height=\"8\" size=\"14\" underline=\"1\">SUBLINHADO</Text>"
      "</Band>",
      "left=\"0\" top=\"0\" right=\"0\" bottom=\"0\""));
  ASSERT_TRUE(r.PrepareReport());
  TPdfExport pdf;
  pdf.FileName = dir.path + "figura.pdf";
  r.Export(pdf);
  report_test::Keep(pdf.FileName);
  const std::string images = report_test::Capture({"pdfimages", "-list", pdf.FileName});
  // The picture must be stored with its own 40 × 20 pixels, not resampled, and its transparency as
  // a separate mask.
  EXPECT_NE(images.find("   40    20  rgb"), std::string::npos) << images;
  EXPECT_NE(images.find("smask"), std::string::npos) << images;
  // 10 pixels per mm: the picture's opaque half is red, its transparent half shows the blue box.
  const QImage page(QString::fromStdString(report_test::RenderPng(pdf.FileName, 1, dir.path + "p", 254)));
  ASSERT_FALSE(page.isNull());
  // The picture covers 10 to 50 mm across, opaque up to 30. Pixel 200 is at 20 mm, in the red
  // half; 400 is at 40 mm, in the transparent half; 550 is at 55 mm, past the picture but still on
  // the box, which ends at 60. These sums rely on the zero margins.
  EXPECT_EQ(page.pixelColor(200, 150), QColor(Qt::red));
  EXPECT_EQ(page.pixelColor(400, 150), QColor(Qt::blue));
  EXPECT_EQ(page.pixelColor(550, 150), QColor(Qt::blue)) << "beside the picture";
  EXPECT_NE(report_test::PdfText(pdf.FileName).find("SUBLINHADO"), std::string::npos);
  // The underline: a dark row below the baseline across the whole word.
  int dark = 0;
  // Looks through the 8 mm of the text box, which starts at 40 mm. Letters leave gaps between
  // their strokes, while the underline fills its row, so more than 250 dark pixels, 25 mm, mark
  // it.
  for (int y = 400; y < 480 && dark == 0; ++y) {
    int run = 0;
    for (int x = 0; x < 1000; ++x) run += page.pixelColor(x, y).lightness() < 100;
    if (run > 250) dark = y;
  }
  EXPECT_GT(dark, 0) << "no underline";

  // A picture kept compressed from an earlier document never stands in for another one.
  logo.fill(Qt::green);
  ASSERT_TRUE(logo.save(QString::fromStdString(dir.path + "outro.png")));
  TReport outro;
  // Object name, place and size equal those of the first report; only the file and its pixels
  // differ.
  outro.LoadFromString(Wrap("<Band type=\"ReportTitle\" name=\"T\" height=\"60\"><Picture name=\"Logo\" left=\"10\" "
                            "top=\"5\" width=\"40\" height=\"20\" file=\"" + dir.path + "outro.png\"/></Band>",
                            "left=\"0\" top=\"0\" right=\"0\" bottom=\"0\""));
  ASSERT_TRUE(outro.PrepareReport());
  // The second round exports a picture that was already exported once, so a kept copy is checked
  // as well as a fresh one.
  for (int vez = 0; vez < 2; ++vez) {
    outro.Export(pdf);
    const QImage verde(QString::fromStdString(report_test::RenderPng(pdf.FileName, 1, dir.path + "v", 254)));
    EXPECT_EQ(verde.pixelColor(400, 150), QColor(Qt::green));
  }
  // Going back to the first report must bring back its red picture after the green one was
  // written.
  r.Export(pdf);
  const QImage de_novo(QString::fromStdString(report_test::RenderPng(pdf.FileName, 1, dir.path + "n", 254)));
  EXPECT_EQ(de_novo.pixelColor(200, 150), QColor(Qt::red));
}

// On a 1366 × 768 screen the preview fits inside it, the page as wide as the
// window; "save as PDF" proposes the name the printer gave, else the template's.
TEST(ReportOutput, PreviewFitsTheScreenAndProposesTheDocumentsName) {
  TempDir dir;
  rtl::TClientDataSet ds;
  FillRows(ds, 3);
  const std::string modelo = dir.path + "Modelo.fr3";
  rtl::WriteFileBytes(modelo, Wrap(
      "<Band type=\"MasterData\" name=\"M\" dataset=\"Itens\" height=\"10\"><Text name=\"N\" width=\"60\" height=\"10\" style=\"n\">[Itens.\"NOME\"]</Text></Band>"));
  TReport r;
  r.LoadFromFile(modelo);
  r.AddDataSet("Itens", &ds);
  ASSERT_TRUE(r.PrepareReport());
  std::vector<std::string> propostas;
  // An empty answer means that no file was chosen: the proposal is recorded and nothing is saved.
  r.OnSelectFile = [&](const std::string& sugerido) {
    propostas.push_back(sugerido);
    return std::string();
  };
  const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
  // The limits below mean something only on this screen, so another size ends the test here.
  ASSERT_EQ(tela.size(), QSize(1366, 768));
  QRect janela;
  QSize pagina, vista;
  r.OnPreview = [&](QDialog& d) {
    // Runs once the event loop of the dialog does, when the window has been laid out and its sizes
    // are real.
    QTimer::singleShot(0, &d, [&] {
      janela = d.frameGeometry();
      pagina = d.findChild<QLabel*>("imgPagina")->size();
      vista = d.findChild<QScrollArea*>()->viewport()->size();
      d.grab().save(QString::fromStdString(dir.path + "previa.png"));
      report_test::Keep(dir.path + "previa.png");
      d.findChild<QToolButton*>("btnSalvarPDF")->click();
      // Set between two clicks, so the proposal must be worked out at each click and not when the
      // window opens.
      r.SaveName = "/notas/35240311222333000181550010000012341000012340-nfe.pdf";
      d.findChild<QToolButton*>("btnSalvarPDF")->click();
      // Closes the dialog so that ShowPreparedReport can return and the recorded values can be
      // checked.
      d.findChild<QToolButton*>("btnFechar")->click();
    });
  };
  r.ShowPreparedReport();
  EXPECT_TRUE(tela.contains(janela)) << janela.x() << "," << janela.y() << " " << janela.width() << "x"
                                     << janela.height();
  EXPECT_LE(pagina.width(), vista.width()) << "the page's width is seen whole";
  EXPECT_EQ(propostas, (std::vector<std::string>{"Modelo.pdf",
                                                 "/notas/35240311222333000181550010000012341000012340-nfe.pdf"}));
  // Loading a template again forgets the name of the last document.
  r.LoadFromFile(modelo);
  EXPECT_EQ(r.SaveName, "");
}

TEST(ReportOutput, PreviewAndPrintingRunOffscreen) {
  TempDir dir;
  rtl::TClientDataSet ds;
  FillRows(ds, 60);
  TReport r;
  r.LoadFromString(Wrap(
      "<Band type=\"MasterData\" name=\"M\" dataset=\"Itens\" height=\"10\"><Text name=\"N\" width=\"60\" height=\"10\" style=\"n\">[Itens.\"NOME\"]</Text></Band>"));
  r.AddDataSet("Itens", &ds);
  ASSERT_TRUE(r.PrepareReport());
  const int pages = r.PreparedPages().Count();
  // 27 rows of 10 mm fit into 277 mm, so 60 rows need three pages. With three, the next page and
  // the last page are different ones.
  ASSERT_GE(pages, 3);

  bool opened = false;
  r.OnSelectFile = [&](const std::string&) { return dir.path + "preview.pdf"; };
  r.OnPreview = [&](QDialog& d) {
    opened = true;
    // An unchecked cast to reach PageIndex and SetZoom; it holds as long as the report opens its
    // preview with this class.
    auto& preview = static_cast<TPreviewDialog&>(d);
    QTimer::singleShot(0, &d, [&] {
      preview.findChild<QToolButton*>("btnProxima")->click();
      // Pages count from 0, so one step forward from the first page gives 1.
      EXPECT_EQ(preview.PageIndex(), 1);
      preview.findChild<QToolButton*>("btnUltima")->click();
      EXPECT_EQ(preview.PageIndex(), pages - 1);
      // Zoom concerns the screen; the PDF saved next must still have one page per prepared page.
      preview.SetZoom(2);
      preview.findChild<QToolButton*>("btnSalvarPDF")->click();
      preview.findChild<QToolButton*>("btnFechar")->click();
    });
  };
  r.ShowPreparedReport();
  // The checks inside the handler count only if it ran, which this confirms.
  EXPECT_TRUE(opened);
  EXPECT_EQ(report_test::PdfPages(dir.path + "preview.pdf"), pages);

  r.PrintOptions.OutputFile = dir.path + "impresso.pdf";
  r.PrintOptions.Copies = 2;
  ASSERT_TRUE(r.Print());
  // Both copies end up in the one output file, so three pages become six.
  EXPECT_EQ(report_test::PdfPages(dir.path + "impresso.pdf"), 2 * pages);
  EXPECT_NE(report_test::PdfText(dir.path + "impresso.pdf", 1).find("Item 1"), std::string::npos);

  r.PrintOptions.ShowDialog = true;
  r.PrintOptions.OutputFile = dir.path + "cancelado.pdf";
  // Refusing the printer stands for a cancelled dialog: Print returns false without an exception
  // and leaves no file.
  r.OnSelectPrinter = [](QPrinter&) { return false; };
  EXPECT_FALSE(r.Print());
  EXPECT_FALSE(rtl::FileExists(dir.path + "cancelado.pdf"));

  // Fresh options drop the output file and the dialog request, which would otherwise still apply
  // to this run.
  r.PrintOptions = TPrintOptions{};
  r.PrintOptions.Printer = "Impressora Que Nao Existe";
  try {
    r.Print();
    FAIL();
  } catch (const EReportError& e) {
    EXPECT_STREQ(e.what(), "Impressora \"Impressora Que Nao Existe\" não encontrada.");
  }
}
