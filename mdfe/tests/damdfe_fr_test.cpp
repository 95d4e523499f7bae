// The DAMDFE template printer: the national layout of each modal as PDF,
// checked from outside with pdftotext and zbarimg; one file per manifest;
// the marks; the event prints; and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/calc_digito.h"
#include "foundation/chave_acesso.h"
#include "mdfe/damdfe/damdfe_fr.h"
#include "mdfe/env_evento_mdfe.h"
#include "mdfe/manifestos.h"
#include "mdfe/mdfe_w.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe_fixtures.h"
#include "mdfe_test_util.h"
#include "pdf_tools.h"
#include "report/report.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace mdfe {
namespace {

using report_test::TempDir;

// The directory is a compile-time macro, so the tests load the templates of the source tree
// whatever the working directory is.
std::string Modelo(const char* nome) { return std::string(VST_SOURCE_DIR) + "/share/Report/" + nome; }

// pdftotext's layout spacing folded to single blanks.
std::string Texto(const std::string& pdf) {
  std::string out;
  bool blank = false;
  for (char c : report_test::PdfText(pdf)) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\f') { blank = true; continue; }
    // The pending blank is written just before the next visible character. Leading and trailing
    // spacing therefore disappears, and "A", two line ends and "B" become "A B", so a phrase is
    // found even where pdftotext wrapped it.
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Skips the four letters MDFe in front of the key. The manifest must have been through the writer
// first: on an empty Id, substr throws out_of_range.
std::string Chave(const TMDFe& m) { return m.infMDFe.Id.substr(4); }

// A written manifest (Id and check digit), authorised in production.
TMDFe Autorizado(TMDFe m) {
  // Works on its own copy, so the caller's manifest keeps its state. The environment is set before
  // the writer runs, so that the written manifest and the later print agree on it.
  m.Ide.tpAmb = foundation::taProducao;
  TMDFeW w(m);
  w.GerarXML();
  // Status 100 is the authorised answer; number and time of receipt are what the print shows as
  // the protocol, 935250000012345 10/03/2025 08:31:05.
  m.procMDFe.cStat = 100;
  m.procMDFe.nProt = "935250000012345";
  m.procMDFe.dhRecbto = rtl::EncodeDateTime(2025, 3, 10, 8, 31, 5);
  return m;
}

class DAMDFeTest : public ::testing::Test {
protected:
  // Gives the printer both templates, an output folder inside the temporary directory and the
  // component whose manifest list and event lot are printed when a call names no manifest.
  DAMDFeTest() {
    damdfe.FastFile = Modelo("DAMDFe_Retrato.fr3");
    damdfe.FastFileEvento = Modelo("EVENTOS_MDFE.fr3");
    damdfe.SetPathPDF(dir.path + "pdf");
    damdfe.Sistema = "Vestrel Teste";
    damdfe.Usuario = "OPERADOR";
    damdfe.SetVstMDFe(&componente);
  }
  // Restates the printer's naming rule, the key followed by -mdfe.pdf. A change to that rule has
  // to be made here as well.
  std::string Arquivo(const std::string& chave) { return dir.path + "pdf/" + chave + "-mdfe.pdf"; }
  // Prints the given manifest alone and returns the path derived from its key. Printing the same
  // key again uses the same path, so text or codes of one print must be read before the next one.
  std::string Pdf(TMDFe& m) {
    damdfe.ImprimirPDF(&m);
    const std::string pdf = Arquivo(Chave(m));
    report_test::Keep(pdf);
    return pdf;
  }
  // Looks at the first page; the test of continued sheets calls the reader itself for a later
  // page.
  std::vector<std::string> Codigos(const std::string& pdf) { return report_test::ReadBarcodes(pdf, 1, dir.path); }
  static bool Tem(const std::vector<std::string>& lista, const std::string& s) {
    return std::find(lista.begin(), lista.end(), s) != lista.end();
  }

  testing::FusoDosEstados fuso;
  TempDir dir;
  // Declared before the printer, which is handed its address in the constructor. Being destroyed
  // in reverse order, the printer goes first and never outlives the component.
  TVstMDFe componente;
  TVstMDFeDAMDFEFR damdfe;
};

TEST_F(DAMDFeTest, EachModalPrintsKeyNumberIssuerPlacesTotalsAndItsOwnBlock) {
  // Row i belongs to fixture i: road, air, waterway, rail. A further fixture needs its row here,
  // because the loop indexes this table without a check of its size.
  const std::vector<std::vector<std::string>> proprios = {
      {"MODAL RODOVIÁRIO DE CARGA", "ABC1D23", "XYZ-1001", "12345678901", "87654321", "11223344", "529.982.247-25",
       "JOSE DA SILVA", "MARIA SOUZA", "123456789012", "5551234", "85,40", "11.444.777/0001-61", "111.444.777-35",
       "RNTRC: 12345678", "CONTRATANTES"},
      {"MODAL AÉREO DE CARGA", "AB1234", "SBGR", "SBCF", "10/03/2025"},
      {"MODAL AQUAVIÁRIO DE CARGA", "NAVIO TESTE", "BRSSZ", "BRRIG", "TERMINAL CARGA 1", "TERMINAL DESCARGA", "CB01",
       "CONT001", "1 - Container", "MDF-e"},
      {"MODAL FERROVIÁRIO DE CARGA", "PX123", "10/03/2025 06:15", "SPO", "BHZ", "1003", "80,000"},
  };
  const auto fixturas = testing::Fixturas();
  for (size_t i = 0; i < fixturas.size(); ++i) {
    SCOPED_TRACE(fixturas[i].nome);
    TMDFe m = fixturas[i].Criar();
    // A 3.00 file fills the old CIOT field from the first infCIOT as well.
    if (!m.rodo.infANTT.infCIOT.Empty()) m.rodo.CIOT = m.rodo.infANTT.infCIOT[0].CIOT;
    m = Autorizado(m);
    // Read after the manifest has been written again, since the key comes from the Id that the
    // writer stores.
    const std::string chave = Chave(m);
    const std::string pdf = Pdf(m);
    // Without the file the tools called next would have nothing to read, so the test stops here.
    ASSERT_TRUE(rtl::FileExists(pdf));
    EXPECT_EQ(report_test::PdfPages(pdf), 1);
    const std::string info = report_test::PdfInfo(pdf);
    // The document properties are part of the contract: the title is the bare key, without the
    // grouping used on the page, and the author is the printer's Sistema.
    EXPECT_EQ(report_test::InfoField(info, "Title"), chave);
    EXPECT_EQ(report_test::InfoField(info, "Author"), "Vestrel Teste");
    const std::string texto = Texto(pdf);
    // These texts are common to the four modals. The number is pieced together for a two-digit
    // nMDF: 46 gives 000.000.046, so a fixture with another number of digits would need a
    // different prefix.
    std::vector<std::string> esperado = {
        foundation::FormatarChaveAcesso(chave), "000.000.0" + rtl::IntToStr(m.Ide.nMDF), "001", "58",
        "EMPRESA TESTE LTDA", "11.222.333/0001-81", "110042490114", "RUA DAS FLORES, 100 SALA 2 - CENTRO",
        "SAO PAULO - SP", "01001-000", "SAO PAULO", "CAMPINAS", "SP", "MG", "10/03/2025 08:30:00",
        "10/03/2025 10:00:00", "15.320,75", "1.250,500", "L001; L002", "935250000012345 10/03/2025 08:31:05",
        "SEGURADORA TESTE", "TOMADOR SERVICO", "AP123456", "AV0001", "AV0002", "ENTREGAR NA DOCA 3",
        "PRODUTOS PERIGOSOS", "ACETONA", "FL", "1/1", "Vestrel Teste OPERADOR",
        "DAMDFE - Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"};
    esperado.insert(esperado.end(), proprios[i].begin(), proprios[i].end());
    // The whole extracted text goes into the failure message, because a missing phrase alone
    // doesn't tell whether the value is absent or laid out differently.
    for (const std::string& s : esperado) EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;
    for (const auto& mun : m.infDoc.infMunDescarga)
      for (const auto& d : mun.infNFe) EXPECT_NE(texto.find(foundation::FormatarChaveAcesso(d.chNFe)), std::string::npos);
    // Production prints must not carry the homologation mark; the marks for cancelled and closed
    // are ruled out below for the same reason.
    EXPECT_EQ(texto.find("SEM VALOR FISCAL"), std::string::npos);
    // The CIOT was copied into both fields above, so a print that joined the two would show the
    // twelve digits twice in a row.
    EXPECT_EQ(texto.find("123456789012123456789012"), std::string::npos);     // one CIOT, not two joined
    EXPECT_EQ(texto.find("ABC-1D23"), std::string::npos);                     // a Mercosul plate takes no hyphen
    // Formats the driver's CPF with the CNPJ routine on purpose: that text would appear if the
    // payer's mask were chosen without looking at the kind of document.
    EXPECT_EQ(texto.find(foundation::FormatarCNPJ(testing::kCPFMotorista)), std::string::npos);  // the CPF payer
    EXPECT_EQ(texto.find("CANCELADO"), std::string::npos);
    EXPECT_EQ(texto.find("ENCERRADO"), std::string::npos);
    const auto codigos = Codigos(pdf);
    // The scanner puts the symbology in front of the content, so this checks the type of code as
    // well as its digits.
    EXPECT_TRUE(Tem(codigos, "CODE-128:" + chave)) << rtl::Join(codigos, "\n");
    EXPECT_TRUE(Tem(codigos, "QR-Code:https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + chave + "&tpAmb=1"))
        << rtl::Join(codigos, "\n");
  }
}

TEST_F(DAMDFeTest, ManyDocumentsContinueOnNumberedSheetsWithTheHeaderRepeated) {
  TMDFe m = testing::MDFeRodoviario();
  auto& mun = m.infDoc.infMunDescarga[0];
  // The added keys carry the numbers 500 to 619, on top of the documents the fixture already has
  // in its first city.
  for (int i = 0; i < 120; ++i) mun.infNFe.Add().chNFe = testing::Chave(55, 500 + i);
  m = Autorizado(m);
  const std::string pdf = Pdf(m);
  const int folhas = report_test::PdfPages(pdf);
  // Three sheets are the least that give a first, a middle and a last one, and the loop below is
  // meant to see a middle sheet too.
  ASSERT_GE(folhas, 3);
  const std::string total = "/" + rtl::IntToStr(folhas);
  for (int f = 1; f <= folhas; ++f) {
    // Takes the text of one page at a time, as a search in the whole file couldn't tell which
    // sheet repeats the header.
    const std::string texto = report_test::PdfText(pdf, f);
    EXPECT_NE(texto.find(rtl::IntToStr(f) + total), std::string::npos) << f;
    EXPECT_NE(texto.find(foundation::FormatarChaveAcesso(Chave(m))), std::string::npos) << f;
    EXPECT_NE(texto.find("CHAVE DE ACESSO / DOCUMENTO"), std::string::npos) << f;
  }
  // 619 is 500 + 119, the last document added. Finding it on the last sheet shows that the
  // continuation doesn't drop the tail of the list.
  EXPECT_NE(report_test::PdfText(pdf, folhas).find(foundation::FormatarChaveAcesso(testing::Chave(55, 619))),
            std::string::npos);
  EXPECT_TRUE(Tem(report_test::ReadBarcodes(pdf, folhas, dir.path), "CODE-128:" + Chave(m)));
}

TEST_F(DAMDFeTest, AListGivesOneReportOfAllAndOneFileEachHoldingOnlyItsOwnManifest) {
  componente.Manifestos().Add().MDFe() = Autorizado(testing::MDFeRodoviario());
  componente.Manifestos().Add().MDFe() = Autorizado(testing::MDFeAereo());
  const std::string a = Chave(componente.Manifestos()[0].MDFe()), b = Chave(componente.Manifestos()[1].MDFe());

  report::TReport* r = damdfe.PreparedReport();
  ASSERT_NE(r, nullptr);
  // One prepared report holds the whole list, here one page for either manifest. The PDF output
  // below splits the same list into a file per manifest.
  EXPECT_EQ(r->PreparedPages().Count(), 2);
  EXPECT_EQ(r->SaveName, Arquivo(a)) << "the preview proposes the first manifest's own file";

  // Without an argument the printer takes the component's list.
  damdfe.ImprimirPDF();
  std::vector<std::string> arquivos;
  for (const auto& e : std::filesystem::directory_iterator(dir.path + "pdf")) arquivos.push_back(e.path().filename());
  // A directory iterator gives no defined order and the keys need not sort as the list does, so
  // both sides are sorted before the comparison.
  std::sort(arquivos.begin(), arquivos.end());
  std::vector<std::string> esperados = {a + "-mdfe.pdf", b + "-mdfe.pdf"};
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(arquivos, esperados);
  // Tries both directions, so a file holding both manifests fails as surely as one holding the
  // wrong one.
  for (const auto& [propria, outra] : {std::pair{a, b}, std::pair{b, a}}) {
    const std::string pdf = Arquivo(propria);
    EXPECT_EQ(report_test::PdfPages(pdf), 1);
    const std::string texto = Texto(pdf);
    EXPECT_NE(texto.find(foundation::FormatarChaveAcesso(propria)), std::string::npos);
    EXPECT_EQ(texto.find(foundation::FormatarChaveAcesso(outra)), std::string::npos);
  }

  // A manifest given alone is printed alone, whatever the list holds.
  TMDFe m = Autorizado(testing::MDFeFerroviario());
  m.Ide.nMDF = 99;
  // The number is part of the key, so the writer has to run again after the change. The Id would
  // otherwise still name the old number, and the file would be named after that.
  TMDFeW(m).GerarXML();
  damdfe.ImprimirPDF(&m);
  // Two files from the list and one more for the new key. The default-constructed iterator is the
  // end of the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path + "pdf"), {}), 3);
  EXPECT_NE(Texto(Arquivo(Chave(m))).find("MODAL FERROVIÁRIO DE CARGA"), std::string::npos);
}

TEST_F(DAMDFeTest, HomologationCancelledClosedAndContingencyAreMarked) {
  TMDFe h = Autorizado(testing::MDFeRodoviario());
  // Autorizado always sets production, so the environment is overridden afterwards and the
  // manifest written once more.
  h.Ide.tpAmb = foundation::taHomologacao;
  TMDFeW(h).GerarXML();
  std::string pdf = Pdf(h);
  std::string texto = Texto(pdf);
  EXPECT_NE(texto.find("SEM VALOR FISCAL"), std::string::npos);
  EXPECT_TRUE(Tem(Codigos(pdf), "QR-Code:https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + Chave(h) + "&tpAmb=2"));
  // The print carries the manifest's own QR text, whatever it holds beyond the key.
  h.infMDFeSupl.qrCodMDFe =
      "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + Chave(h) + "&tpAmb=2&sign=QUJDRA==";
  EXPECT_TRUE(Tem(Codigos(Pdf(h)), "QR-Code:" + h.infMDFeSupl.qrCodMDFe));

  // Cancelled by its answer, with the caller's switch off; closed only when the caller says so.
  TMDFe c = Autorizado(testing::MDFeAereo());
  // Status 101 alone must bring out the cancelled mark; neither switch of the printer has been
  // touched at this point.
  c.procMDFe.cStat = 101;
  texto = Texto(Pdf(c));
  EXPECT_NE(texto.find("MDF-e CANCELADO"), std::string::npos);
  EXPECT_EQ(texto.find("MDF-e ENCERRADO"), std::string::npos);
  // Back to authorised, so that the next mark can come from the caller's switch alone.
  c.procMDFe.cStat = 100;
  damdfe.MDFeEncerrado = true;
  texto = Texto(Pdf(c));
  EXPECT_EQ(texto.find("MDF-e CANCELADO"), std::string::npos);
  EXPECT_NE(texto.find("MDF-e ENCERRADO"), std::string::npos);
  // The switches belong to the printer and stay set from one print to the next, so each is turned
  // off before another case is tried.
  damdfe.MDFeEncerrado = false;
  damdfe.MDFeCancelada = true;
  EXPECT_NE(Texto(Pdf(c)).find("MDF-e CANCELADO"), std::string::npos);
  damdfe.MDFeCancelada = false;

  TMDFe k = Autorizado(testing::MDFeFerroviario());
  k.Ide.tpEmis = foundation::teContingencia;
  // An empty protocol block stands for a manifest that has not been answered yet. The print then
  // shows the contingency notice with its time limit in place of the protocol heading.
  k.procMDFe = TProcMDFe();
  // The changed emission type enters the key, so the Id has to be written anew before the print.
  TMDFeW(k).GerarXML();
  texto = Texto(Pdf(k));
  EXPECT_NE(texto.find("DAMDFE EMITIDO EM CONTINGÊNCIA"), std::string::npos);
  EXPECT_NE(texto.find("Obrigatória a autorização em 168 horas após esta impressão (10/03/2025 08:30:00)"),
            std::string::npos) << texto;
  EXPECT_EQ(texto.find("PROTOCOLO DE AUTORIZAÇÃO DE USO"), std::string::npos);
}

TEST_F(DAMDFeTest, TemplateComponentAndFileNameRefusals) {
  TMDFe m = Autorizado(testing::MDFeAereo());
  // Returns the message of the printer's own exception, or "(nada)" when nothing is thrown, so a
  // missing refusal shows up as a text difference. An exception of another type passes through and
  // fails the test.
  auto mensagem = [](auto&& f) {
    try {
      f();
    } catch (const EVstMDFeDAMDFEFR& e) {
      return std::string(e.what());
    }
    return std::string("(nada)");
  };
  // A setting of blanks counts as unset. Preparing a report answers that with null, while printing
  // throws.
  damdfe.FastFile = "   ";
  EXPECT_EQ(damdfe.PreparedReport(), nullptr);
  EXPECT_EQ(mensagem([&] { damdfe.ImprimirPDF(&m); }), "Caminho do arquivo de impressão do DAMDFe não assinalado.");
  // The ending, even in capitals, makes the setting a path, so a missing file is refused by name
  // and the text isn't tried as a template.
  damdfe.FastFile = dir.path + "nao_existe.FR3";
  EXPECT_EQ(mensagem([&] { damdfe.Imprimir(&m); }),
            "Caminho do arquivo de impressão do DAMDFe \"" + dir.path + "nao_existe.FR3\" inválido.");
  damdfe.FastFileEvento.clear();
  EXPECT_EQ(mensagem([&] { damdfe.ImprimirEVENTOPDF(); }), "Caminho do arquivo de impressão do EVENTO não assinalado.");
  EXPECT_EQ(damdfe.PreparedReportEvento(), nullptr);

  // A setting that is no file name is the template's text itself.
  damdfe.FastFile =
      "<VestrelReport version=\"1\"><Page><Band type=\"MasterData\" height=\"10\" dataset=\"Identificacao\">"
      "<Text width=\"150\" height=\"8\">MDF [Identificacao.\"nMDF\"] [CANCELADO] [ENCERRADO]</Text></Band></Page>"
      "</VestrelReport>";
  // The two variables print as the word False when neither switch is set, and the number keeps its
  // grouped form in an inline template too.
  EXPECT_NE(Texto(Pdf(m)).find("MDF 000.000.046 False False"), std::string::npos);

  // With a usable template in place the next refusal is reached: the lot has no event. The
  // template is thus checked before the event.
  damdfe.FastFileEvento = Modelo("EVENTOS_MDFE.fr3");
  EXPECT_EQ(mensagem([&] { damdfe.ImprimirEVENTOPDF(); }), "Evento não foi assinalado.");
  TVstMDFeDAMDFEFR solto;
  // The detached printer gets working templates, so that the missing component is the one thing
  // left to refuse.
  solto.FastFile = damdfe.FastFile;
  solto.FastFileEvento = damdfe.FastFileEvento;
  EXPECT_EQ(mensagem([&] { solto.ImprimirPDF(); }), "Propriedade VstMDFe não assinalada.");
  EXPECT_EQ(mensagem([&] { solto.Imprimir(); }), "Propriedade VstMDFe não assinalada.");
  EXPECT_EQ(mensagem([&] { solto.ImprimirEVENTO(); }), "Propriedade VstMDFe não assinalada.");

  // No file is named after anything but a well-formed key; the good manifest before it is not written either.
  componente.Manifestos().Add().MDFe() = m;
  componente.Manifestos().Add().MDFe() = m;
  // Keeps the expected prefix and puts path steps where the key belongs, so a check of the prefix
  // alone wouldn't catch it.
  componente.Manifestos()[1].MDFe().infMDFe.Id = "MDFe../../../tmp/x";
  std::error_code ec;
  // The inline template print above created this folder. It is removed so that its absence at the
  // end proves that nothing was written; the error_code form reports a failure without throwing.
  std::filesystem::remove_all(dir.path + "pdf", ec);
  EXPECT_EQ(mensagem([&] { damdfe.ImprimirPDF(); }),
            "Id do MDF-e inválido para o nome do arquivo PDF: \"MDFe../../../tmp/x\"");
  // The first manifest is good and still has no file, so all the Ids of a list are checked before
  // the first output.
  EXPECT_FALSE(rtl::DirectoryExists(dir.path + "pdf"));
}

TEST_F(DAMDFeTest, ClosingAndCancellationEventsPrintTheirData) {
  TMDFe m = Autorizado(testing::MDFeRodoviario());
  // The event itself names no issuer. The manifest in the component supplies it, which is why
  // EMPRESA TESTE LTDA is expected here and must be gone after the list is cleared.
  componente.Manifestos().Add().MDFe() = m;
  const std::string chave = Chave(m);
  TEventoMDFe& lote = componente.EventoMDFe();
  auto& enc = lote.Evento.Add();
  // The Id is "ID", the six-digit event code, the key and a two-digit sequence. The file name
  // below is the same text without the two letters.
  enc.InfEvento.Id = "ID110112" + chave + "01";
  enc.InfEvento.tpAmb = foundation::taHomologacao;
  enc.InfEvento.chMDFe = chave;
  enc.InfEvento.tpEvento = foundation::teEncerramento;
  enc.InfEvento.nSeqEvento = 1;
  enc.InfEvento.versaoEvento = "3.00";
  enc.InfEvento.dhEvento = rtl::EncodeDateTime(2025, 3, 12, 17, 40, 0);
  enc.InfEvento.detEvento.nProt = m.procMDFe.nProt;
  enc.InfEvento.detEvento.dtEnc = rtl::EncodeDate(2025, 3, 12);
  enc.InfEvento.detEvento.cUF = 31;
  // This city code is looked for in the closing print and must be missing from the cancellation
  // print, so it doubles as a marker for leftovers.
  enc.InfEvento.detEvento.cMun = 3170206;
  enc.RetInfEvento.cStat = 135;
  enc.RetInfEvento.xMotivo = "Evento registrado e vinculado a MDF-e";
  enc.RetInfEvento.nProt = "935250000099999";
  enc.RetInfEvento.dhRegEvento = rtl::EncodeDateTime(2025, 3, 12, 17, 40, 9);
  damdfe.ImprimirEVENTOPDF();
  std::string pdf = dir.path + "pdf/110112" + chave + "01-procEventoMDFe.pdf";
  ASSERT_TRUE(rtl::FileExists(pdf));
  report_test::Keep(pdf);
  EXPECT_EQ(report_test::InfoField(report_test::PdfInfo(pdf), "Title"), "Manifesto de Documento Eletrônico - Evento");
  std::string texto = Texto(pdf);
  // Covers both protocols, the manifest's ending in 12345 and the one given to the event ending in
  // 99999, since a print could easily show one in place of the other.
  for (const std::string& s : {std::string("ENCERRAMENTO"), foundation::FormatarChaveAcesso(chave),
                               std::string("935250000012345"), std::string("935250000099999"), std::string("12/03/2025"),
                               std::string("3170206"), std::string("31"), std::string("12/03/2025 17:40:09"),
                               std::string("EMPRESA TESTE LTDA"), std::string("SEM VALOR FISCAL"),
                               std::string("HOMOLOGAÇÃO - SEM VALOR FISCAL"), std::string("135 - Evento registrado")})
    EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;
  EXPECT_TRUE(Tem(Codigos(pdf), "CODE-128:" + chave));
  EXPECT_EQ(damdfe.frxReport().Variables["HOMOLOGACAO"], "True");

  // A production cancellation without a manifest in the component: nothing left of the earlier print.
  componente.Manifestos().Clear();
  // Removes the closing event, so the reference enc must not be used from here on.
  lote.Evento.Clear();
  auto& can = lote.Evento.Add();
  can.InfEvento.Id = "ID110111" + chave + "01";
  // The environment is not assigned for this event; the default value is what the print shows as
  // PRODUÇÃO.
  can.InfEvento.chMDFe = chave;
  can.InfEvento.tpEvento = foundation::teCancelamento;
  can.InfEvento.nSeqEvento = 1;
  lote.Versao = "3.00";  // an event built for sending carries its version only in the lot
  can.InfEvento.detEvento.nProt = m.procMDFe.nProt;
  can.InfEvento.detEvento.xJust = "VIAGEM DESMARCADA PELO CONTRATANTE";
  can.RetInfEvento.cStat = 135;
  can.RetInfEvento.nProt = "935250000088888";
  damdfe.ImprimirEVENTOPDF();
  pdf = dir.path + "pdf/110111" + chave + "01-procEventoMDFe.pdf";
  report_test::Keep(pdf);
  texto = Texto(pdf);
  for (const std::string& s : {std::string("CANCELAMENTO"), std::string("VIAGEM DESMARCADA PELO CONTRATANTE"),
                               std::string("935250000088888"), std::string("PRODUÇÃO"), std::string("3.00")})
    EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;
  // These are the homologation mark, the issuer, the event name and the city of the earlier print.
  // The same printer object is used again, so none of them may survive in its report or data sets.
  for (const std::string& s : {std::string("SEM VALOR FISCAL"), std::string("EMPRESA TESTE LTDA"),
                               std::string("ENCERRAMENTO"), std::string("3170206")})
    EXPECT_EQ(texto.find(s), std::string::npos) << s << "\n" << texto;

  // The event Id names the file as the key does for a manifest, so one with path characters has to
  // be refused.
  can.InfEvento.Id = "ID../../x";
  EXPECT_THROW(damdfe.ImprimirEVENTOPDF(), EVstMDFeDAMDFEFR);
}

}  // namespace
}  // namespace mdfe
