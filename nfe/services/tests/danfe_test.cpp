/*
 * Checks the printed invoice documents end to end: builds an invoice in memory, prints it to a PDF
 * in a temporary folder, then reads that file back with command line tools and looks for texts,
 * barcodes, page counts and word heights. A few tests stop earlier and look at the text helpers,
 * the data sets or the prepared pages instead. Most prints go through one small fixture that owns
 * the folder and the printing component. Event and voiding prints take their data from a linked
 * component, which has to be filled before the print is called.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <ctime>

#include "foundation/calc_digito.h"
#include "foundation/chave_acesso.h"
#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/tests/nfe_builder.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/inut_nfe.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "pdf_tools.h"
#include "report/fonts.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

using namespace nfe;
using report_test::TempDir;

namespace {

// Built from the source directory set at compile time, so the templates are found whatever
// directory the tests run from.
std::string Modelo(const char* nome) { return std::string(VST_SOURCE_DIR) + "/share/Report/" + nome; }

// An authorised invoice as the authority returned it.
TNFe Autorizada(int itens = 3) {
  TNFe nfe = nfe::testing::MakeNFe55();
  nfe.Ide.tpAmb = foundation::taProducao;
  // Only adds items: an invoice that already has `itens` or more keeps them all. The count is read
  // after Add, so the second item becomes P2, while the first keeps the code and name the builder
  // gave it.
  while (nfe.Det.Count() < itens) {
    auto& d = nfe.Det.Add();
    // Copies the whole first item, taxes included, so the added ones differ from it only in code
    // and name. The totals of the invoice are not recalculated.
    d = nfe.Det[0];
    d.Prod.cProd = "P" + rtl::IntToStr(nfe.Det.Count());
    d.Prod.xProd = "PRODUTO DE TESTE NÚMERO " + rtl::IntToStr(nfe.Det.Count());
  }
  nfe.procNFe.nProt = "135240000123456";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.dhRecbto = rtl::EncodeDateTime(2024, 3, 15, 10, 31, 12);
  // The ID is the key behind the three letters \"NFe\"; substr(3) leaves the bare key.
  nfe.procNFe.chNFe = nfe.infNFe.ID.substr(3);
  return nfe;
}

// Holds a printing component already set up for the portrait template, with its PDF folder inside
// a temporary directory. The directory is declared first, so it is destroyed after the component
// that writes into it.
struct Danfe {
  TempDir dir;
  TVstNFeDANFEFR danfe;
  Danfe() {
    danfe.FastFile = Modelo("DANFeRetrato.fr3");
    danfe.SetPathPDF(dir.path + "pdf");
    danfe.Sistema = "Vestrel Teste";
  }
  // Returns the path the component reports after printing. The file name comes from the key, so
  // two invoices with the same key printed by one fixture share a path: read the first PDF before
  // printing the second.
  std::string Pdf(TNFe& nfe) {
    danfe.ImprimirDANFEPDF(&nfe);
    report_test::Keep(danfe.ArquivoPDF());
    return danfe.ArquivoPDF();
  }
};

// Turns each run of spaces, line breaks and form feeds into one space, so that a phrase the layout
// splits over lines can be found whole. The space is written only when another character follows,
// which drops blanks at both ends: \" A \\n\\n B \" becomes \"A B\". Tabs are kept.
std::string Squash(const std::string& s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\f') { blank = true; continue; }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The words of a page with the height of their boxes in points, as pdftotext -bbox gives them.
struct Palavra {
  std::string texto;
  double altura;
};
std::vector<Palavra> Palavras(const std::string& pdf, int pagina) {
  const std::string html = report_test::Capture(
      {"pdftotext", "-bbox", "-f", std::to_string(pagina), "-l", std::to_string(pagina), pdf, "-"});
  std::vector<Palavra> out;
  // Reads a numeric attribute of the tag, or 0 when it is absent. The added 2 steps over the
  // equals sign and the opening quote, and stod stops by itself at the closing quote:
  // yMin=\"10.5\" gives 10.5.
  auto attr = [](const std::string& s, const std::string& nome) {
    size_t at = s.find(nome + "=\"");
    return at == std::string::npos ? 0.0 : std::stod(s.substr(at + nome.size() + 2));
  };
  // Each round starts one character after the last match, so the search moves on to the next word
  // and ends when none is left.
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t fim = html.find('>', at), fecha = html.find("</word>", at);
    const std::string tag = html.substr(at, fim - at);
    // The word's text is taken as it stands in the markup, so escaped characters stay escaped; the
    // tests compare plain words only.
    out.push_back({html.substr(fim + 1, fecha - fim - 1), attr(tag, "yMax") - attr(tag, "yMin")});
  }
  return out;
}
// The box of a Liberation Serif word is about 1.1 times its size: below this, the type is under `pontos`.
double AlturaMinima(double pontos) { return pontos * 1.05; }

}  // namespace

// Exercises the text helpers directly, without printing. The settings on `d` build up as the test
// goes on, so the order of the steps matters.
TEST(DanfeFormatos, CasasDecimaisMasksKeysAndReferences) {
  TVstNFeDANFEFR d;
  TCasasDecimais& c = d.CasasDecimais();
  c.SetqCom(5);
  EXPECT_EQ(c.qCom(), 2);
  c.SetqCom(-1);
  EXPECT_EQ(c.qCom(), 2);
  c.SetvUnCom(10);
  EXPECT_EQ(c.vUnCom(), 10);
  // The value before this was 10, so the expected 2 shows that a refused number of decimals goes
  // back to the default rather than leaving the earlier setting in place.
  c.SetvUnCom(11);
  EXPECT_EQ(c.vUnCom(), 2);
  EXPECT_EQ(d.TextoQuantidade(3), "3,00");
  EXPECT_EQ(d.TextoQuantidade(1234.5), "1.234,50");
  // With the mask format the mask decides the decimals, and 3 prints as 3,000. Back in the integer
  // format below, the stored counts apply again: four decimals for the unit price and two for the
  // quantity.
  c.Formato = foundation::tdetMascara;
  c.Mask_qCom = ",0.000";
  EXPECT_EQ(d.TextoQuantidade(3), "3,000");
  c.Formato = foundation::tdetInteger;
  c.SetvUnCom(4);
  EXPECT_EQ(d.TextoValorUnitario(12.5), "12,5000");
  // A second quantity of zero is left out together with its line break; 24 gets a line of its own.
  EXPECT_EQ(d.JuntarQuantidades(2, 0), "2,00");
  EXPECT_EQ(d.JuntarQuantidades(2, 24), "2,00\r\n24,00");
  EXPECT_EQ(d.JuntarUnidades("CX ", " UN"), "CX\r\nUN");
  // With the barcode number preferred, both an empty one and the \"sem gtin\" placeholder,
  // whatever its case or outer blanks, fall back to the product's own code, trimmed.
  d.UsaCodigoEanImpressao = true;
  EXPECT_EQ(d.EscolherCodigoProduto(" sem gtin ", " P1 "), "P1");
  EXPECT_EQ(d.EscolherCodigoProduto("7891234567895", "P1"), "7891234567895");
  EXPECT_EQ(d.EscolherCodigoProduto("", " P1"), "P1");
  d.ImprimeNomeFantasia = true;
  EXPECT_EQ(d.EscolherNomeEmitente("RAZAO", "FANTASIA"), "FANTASIA");
  EXPECT_EQ(d.EscolherNomeEmitente("RAZAO", ""), "RAZAO");

  // The 21st and 22nd digits of a key tell the document's model: 65 in the first two and 55 in the
  // third. The 22-digit text checked below ends in 59 at that same place and gets the CFe-SAT
  // label, while \"xx\" is too short to hold a model and gets the NFe one.
  const std::string nfce1 = "35240312345678000195650010000000011000000017";
  const std::string nfce2 = "35240312345678000195650010000000021000000022";
  const std::string nfe55 = "35240312345678000195550010000000571000000575";
  EXPECT_EQ(TVstNFeDANFEClass::RotuloChaveReferenciada(nfce1), "NFCe Ref.:");
  EXPECT_EQ(TVstNFeDANFEClass::RotuloChaveReferenciada("3524031234567800019559"), "CFe-SAT Ref.:");
  EXPECT_EQ(TVstNFeDANFEClass::RotuloChaveReferenciada("xx"), "NFe Ref.:");
  TNFe n;
  for (const auto& k : {nfce1, nfce2, nfe55}) n.Ide.NFref.Add().refNFe = k;
  // Neighbouring keys of one kind share a single label: the two NFC-e keys follow one \"NFCe
  // Ref.:\", and the NF-e key opens a new group. The terminator passed in closes the text once, at
  // its end.
  EXPECT_EQ(TVstNFeDANFEClass::TextoDocumentosReferenciados(n, true, ";"),
            "NFCe Ref.:(" + foundation::FormatarChaveAcesso(nfce1) + "), (" + foundation::FormatarChaveAcesso(nfce2) +
                "), NFe Ref.:(" + foundation::FormatarChaveAcesso(nfe55) + ");");
  EXPECT_EQ(TVstNFeDANFEClass::TextoDocumentosReferenciados(n, false, ";"), "");

  // Accents and the full stop go and letters become capitals, but the apostrophe stays.
  EXPECT_EQ(TVstNFeFRClass::NormalizarTexto("SÃO JOÃO D'ALIANÇA"), "SAO JOAO D'ALIANCA");
  EXPECT_EQ(TVstNFeFRClass::NormalizarTexto("Sta. Rita"), "STA RITA");

  // Item details: medicine batches and traceability, one labelled value per line.
  TVstNFeDANFEFR p;
  TNFe m = Autorizada(1);
  auto& med = m.Det[0].Prod.med.Add();
  med.cProdANVISA = "1234567890123";
  med.vPMC = rtl::Currency::Parse("12.5");
  auto& lote = m.Det[0].Prod.rastro.Add();
  lote.nLote = "L42";
  lote.qLote = m.Det[0].Prod.qCom;
  lote.dFab = rtl::EncodeDate(2024, 1, 2);
  lote.dVal = rtl::EncodeDate(2026, 1, 2);
  // Cleared so that the text compared below comes only from the medicine and batch data.
  m.Det[0].infAdProd = "";
  p.dmDanfe().NFe = &m;
  p.dmDanfe().QuebraLinhaEmDetalhamentoEspecifico = true;
  // The comparison is exact, line breaks included: the block opens with a lone carriage return,
  // while the lines after it are parted by a carriage return and a line feed. Dates print as day,
  // month and year.
  EXPECT_EQ(p.dmDanfe().TextoAdicionalItem(0, ""),
            "\rC.P. ANVISA: 1234567890123\r\nPMC: 12,50\r\nLOTE: L42\r\nFAB: 02/01/2024\r\nVAL: 02/01/2026");
  p.ImprimirDetalhamentoEspecifico = false;
  EXPECT_EQ(p.dmDanfe().TextoAdicionalItem(0, ""), "");
}

// Templates reach these fields by name, so a renamed field would break a print without breaking
// the build. The table pins the names, their spelling and the number of fields per set; a new
// field has to be added here as well, or the count fails.
TEST(DanfeDados, EveryDataSetHasTheFieldsTheTemplatesBindTo) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> esperados = {
      {"Parametros", {"poscanhoto", "ResumoCanhoto", "Mensagem0", "Imagem", "Sistema", "Usuario", "Fax", "Site", "Email",
                      "Desconto", "TotalLiquido", "ChaveAcesso_Descricao", "Contingencia_ID", "Contingencia_Descricao",
                      "Contingencia_Valor", "LinhasPorPagina", "LogoExpandido", "DESCR_CST", "ConsultaAutenticidade",
                      "sDisplayFormat", "iFormato", "Casas_qCom", "Casas_vUnCom", "Mask_qCom", "Mask_vUnCom",
                      "LogoCarregado", "QrCodeCarregado", "DescricaoViaEstabelec", "QtdeItens",
                      "ExpandirDadosAdicionaisAuto", "ImprimeDescAcrescItem", "nProt", "dhRecbto"}},
      {"Identificacao", {"Id", "Chave", "cUF", "cNF", "NatOp", "IndPag", "Mod_", "Serie", "NNF", "DEmi", "DSaiEnt", "TpNF",
                         "CMunFG", "TpImp", "TpEmis", "CDV", "TpAmb", "FinNFe", "ProcEmi", "VerProc", "HoraSaida",
                         "MensagemFiscal", "URL"}},
      {"Emitente", {"CNPJ", "XNome", "XFant", "XLgr", "Nro", "XCpl", "XBairro", "CMun", "XMun", "UF", "CEP", "CPais",
                    "XPais", "Fone", "IE", "IM", "IEST", "CRT", "DESCR_CST", "DADOS_ENDERECO"}},
      {"Destinatario", {"CNPJCPF", "XNome", "XLgr", "Nro", "XCpl", "XBairro", "CMun", "XMun", "UF", "CEP", "CPais", "XPais",
                        "Fone", "IE", "Consumidor"}},
      {"LocalRetirada", {"CNPJ", "XLgr", "Nro", "XCpl", "XBairro", "CMun", "XMun", "UF"}},
      {"LocalEntrega", {"CNPJ", "XLgr", "Nro", "XCpl", "XBairro", "CMun", "XMun", "UF"}},
      {"Transportador", {"ModFrete", "CNPJCPF", "XNome", "IE", "XEnder", "XMun", "UF"}},
      {"Veiculo", {"PLACA", "UF", "RNTC"}},
      {"Volumes", {"QVol", "Esp", "Marca", "NVol", "PesoL", "PesoB"}},
      {"DadosProdutos", {"CProd", "cEAN", "XProd", "infAdProd", "NCM", "EXTIPI", "genero", "CFOP", "UCom", "QCom", "VUnCom",
                         "VProd", "cEANTrib", "UTrib", "QTrib", "vUnTrib", "vFrete", "vOutro", "vSeg", "vDesc", "ORIGEM",
                         "CST", "vBC", "pICMS", "vICMS", "vIPI", "pIPI", "VTotTrib", "ChaveNFe", "vISSQN", "vBcISSQN",
                         "vBcST", "vICMSST", "nLote", "qLote", "dFab", "dVal", "DescricaoProduto", "Unidade",
                         "Quantidade", "ValorUnitario", "Valorliquido", "ValorAcrescimos"}},
      {"CalculoImposto", {"VBC", "VICMS", "VBCST", "VST", "VProd", "VFrete", "VSeg", "VDesc", "VII", "VIPI", "VPIS",
                          "VCOFINS", "VOutro", "VNF", "VTotTrib", "VTribPerc", "VTribFonte", "vTotPago", "vTroco",
                          "ValorApagar"}},
      {"ISSQN", {"vSERV", "vBC", "vISS", "vDescIncond", "vISSRet"}},
      {"Fatura", {"iForma", "Pagamento", "nFat", "vOrig", "vDesc", "vLiq"}},
      {"Duplicatas", {"NDup", "DVenc", "VDup", "ChaveNFe"}},
      {"Pagamento", {"tPag", "vPag", "vTroco", "CNPJ", "tBand", "cAut"}},
      {"InformacoesAdicionais", {"OBS", "LinhasOBS"}},
  };
  TVstNFeDANFEFR d;
  TNFe nfe = Autorizada();
  d.dmDanfe().NFe = &nfe;
  d.dmDanfe().ExibeCampoFatura = true;
  d.dmDanfe().PreencherDadosNFe();
  // The table above lists 16 of these 18 sets; the other two are covered by this count alone.
  EXPECT_EQ(TVstNFeFRClass::NomesDataSets().size(), 18u);
  for (const auto& [ds, campos] : esperados) {
    rtl::TClientDataSet* set = d.dmDanfe().DataSet(ds);
    // A fatal assertion, because the lines below use the pointer.
    ASSERT_NE(set, nullptr) << ds;
    EXPECT_EQ(set->FieldCount(), static_cast<int>(campos.size())) << ds;
    for (const auto& c : campos) {
      ASSERT_NE(set->FindField(c), nullptr) << ds << "." << c;
      // Finding a field shows only that the lookup accepts the name; comparing the stored name
      // also pins its capitals, as in \"Mod_\" or \"cEAN\".
      EXPECT_EQ(set->FindField(c)->FieldName(), c) << "spelled exactly";
    }
  }
  auto v = [&](const char* ds, const char* f) { return d.dmDanfe().DataSet(ds)->FieldByName(f).AsString(); };
  EXPECT_EQ(v("Identificacao", "Id"), nfe.infNFe.ID.substr(3));
  EXPECT_EQ(v("Identificacao", "NNF"), "000.001.234");
  EXPECT_EQ(v("Parametros", "Contingencia_Descricao"), "PROTOCOLO DE AUTORIZAÇÃO DE USO");
  // The protocol number and the receipt time set by Autorizada, joined by one space.
  EXPECT_EQ(v("Parametros", "Contingencia_Valor"), "135240000123456 15/03/2024 10:31:12");
  EXPECT_EQ(v("Parametros", "Mensagem0"), "");
  EXPECT_EQ(v("Identificacao", "MensagemFiscal"), "");  // NF-e: no NFC-e fields
  EXPECT_EQ(v("Destinatario", "Consumidor"), "");
  EXPECT_EQ(d.dmDanfe().DataSet("DadosProdutos")->RecordCount(), nfe.Det.Count());
}

TEST(DanfePdf, OneItemInvoiceCarriesItsKeyNumbersPartiesTotalsAndProtocol) {
  Danfe t;
  TNFe nfe = Autorizada(1);
  const std::string chave = nfe.infNFe.ID.substr(3);
  const std::string pdf = t.Pdf(nfe);
  EXPECT_EQ(pdf, t.dir.path + "pdf/" + chave + "-nfe.pdf");
  ASSERT_TRUE(rtl::FileExists(pdf));
  std::string info = report_test::PdfInfo(pdf);
  EXPECT_EQ(report_test::InfoField(info, "Title"), "Nota Fiscal Eletrônica");
  // The document's author is the system name the fixture sets in Sistema.
  EXPECT_EQ(report_test::InfoField(info, "Author"), "Vestrel Teste");
  EXPECT_EQ(report_test::PdfPages(pdf), 1);
  // The key is searched in its printed form, in groups, and the total with a decimal comma and
  // points between thousands, as they appear on paper. Squashing lets \"FOLHA 1/1\" match even if
  // the two parts come out on different lines.
  const std::string text = Squash(report_test::PdfText(pdf));
  for (const std::string& s : {foundation::FormatarChaveAcesso(chave), std::string("000.001.234"),
                               std::string(nfe.Emit.xNome), std::string(nfe.Dest.xNome), std::string("FOLHA 1/1"),
                               std::string("135240000123456 15/03/2024 10:31:12"), std::string("15/03/2024"),
                               std::string("SÉRIE 1"), rtl::FormatFloat("#,##0.00", nfe.Total.ICMSTot.vNF.ToDouble(), ',', '.'),
                               std::string("DANFE"), std::string("PROTOCOLO DE AUTORIZAÇÃO DE USO")})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  // Each reading is the symbol type, a colon and the decoded data. The barcode carries the bare
  // key, without the blanks of its printed form.
  auto codes = report_test::ReadBarcodes(pdf, 1, t.dir.path);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "CODE-128:" + chave), codes.end()) << rtl::Join(codes, "\n");
}

TEST(DanfePdf, SixtyItemsContinueOnANumberedSecondSheet) {
  Danfe t;
  TNFe nfe = Autorizada(60);
  const std::string pdf = t.Pdf(nfe);
  const int pages = report_test::PdfPages(pdf);
  ASSERT_GE(pages, 2);
  // `p2` is the last sheet, which is the second only when there are two. The checks below follow
  // the real page count, so they hold if the layout comes to need a third.
  const std::string p1 = Squash(report_test::PdfText(pdf, 1)), p2 = Squash(report_test::PdfText(pdf, pages));
  EXPECT_NE(p1.find("FOLHA 1/" + rtl::IntToStr(pages)), std::string::npos);
  EXPECT_NE(p2.find("FOLHA " + rtl::IntToStr(pages) + "/" + rtl::IntToStr(pages)), std::string::npos);
  EXPECT_NE(p2.find("DADOS DOS PRODUTOS / SERVIÇOS"), std::string::npos);  // the item header repeats
  EXPECT_NE(p2.find("PRODUTO DE TESTE NÚMERO 60"), std::string::npos);
  EXPECT_EQ(p2.find("DADOS ADICIONAIS"), std::string::npos);               // first sheet only
  EXPECT_NE(p1.find("DADOS ADICIONAIS"), std::string::npos);
}

TEST(DanfePdf, TheIssuersLogoPrintsInItsBlockInEveryDocument) {
  Danfe t;
  // A red block inside a transparent margin of 10 pixels. The transparency matters: it is what
  // makes the PDF store a soft mask beside the colours, which the check for \"smask\" relies on.
  QImage logo(120, 60, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  for (int y = 10; y < 50; ++y)
    for (int x = 10; x < 110; ++x) logo.setPixelColor(x, y, QColor(200, 30, 30));
  t.danfe.Logo = t.dir.path + "logo.png";
  ASSERT_TRUE(logo.save(QString::fromStdString(t.danfe.Logo)));
  for (int vez = 0; vez < 2; ++vez) {  // the second document takes the picture already compressed
    TNFe nfe = Autorizada(1);
    const std::string pdf = t.Pdf(nfe);
    const std::string images = report_test::Capture({"pdfimages", "-list", pdf});
    // Matches the width, height and colour columns of the pdfimages listing, spacing included, so
    // the logo must be stored at its own 120 by 60 pixels.
    EXPECT_NE(images.find("  120    60  rgb"), std::string::npos) << images;
    EXPECT_NE(images.find("smask"), std::string::npos) << images;
  }
}

// Prints three invoices through one fixture, each with a different state, so a mark left over from
// one print could show in the next. Each text is read before the next print.
TEST(DanfePdf, HomologationCancelledAndContingencyAreMarked) {
  Danfe t;
  TVstNFe componente;
  t.danfe.SetVstNFe(&componente);
  TNFe h = Autorizada(1);
  h.Ide.tpAmb = foundation::taHomologacao;
  EXPECT_NE(Squash(report_test::PdfText(t.Pdf(h))).find("NFe sem Valor Fiscal - HOMOLOGAÇÃO"), std::string::npos);

  TNFe c = Autorizada(1);
  // Status 101 in place of 100 is all that turns the authorised invoice into a cancelled one; its
  // protocol stays and prints under the cancellation's caption.
  c.procNFe.cStat = 101;
  std::string text = Squash(report_test::PdfText(t.Pdf(c)));
  EXPECT_NE(text.find("NFe Cancelada"), std::string::npos);
  EXPECT_NE(text.find("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"), std::string::npos);

  TNFe k = Autorizada(1);
  k.Ide.tpEmis = foundation::teContingencia;
  // An invoice issued in contingency has no protocol yet. The space for it then shows the
  // contingency data and a second barcode, hence the two codes expected below.
  k.procNFe.nProt.clear();
  const std::string pdf = t.Pdf(k);
  text = Squash(report_test::PdfText(pdf));
  EXPECT_NE(text.find("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS"), std::string::npos);
  EXPECT_NE(text.find("DADOS DA NF-E"), std::string::npos);
  auto codes = report_test::ReadBarcodes(pdf, 1, t.dir.path);
  EXPECT_EQ(codes.size(), 2u) << rtl::Join(codes, "\n");  // the key and the contingency data
}

TEST(DanfePdf, SameTextInEveryTimeZoneAndNoFileForABadId) {
  // The XML is produced once, before the zone changes, so both rounds read the same text and any
  // difference comes from reading or printing.
  TNFe origem = Autorizada(1);
  nfe::TNFeW w(origem);
  w.GerarXML();
  const std::string xml = w.Gerador().ArquivoFormatoXML;
  std::string textos[2];
  const char* zonas[2] = {"UTC", "America/Sao_Paulo"};
  const char* antes = std::getenv("TZ");
  // Copied at once, because setenv may invalidate the pointer getenv gave. From here on `antes`
  // only tells whether the variable was set at all.
  const std::string anterior = antes ? antes : "";
  for (int i = 0; i < 2; ++i) {
    setenv("TZ", zonas[i], 1);
    // Makes the C library take up the new TZ before dates are read.
    tzset();
    TNFe lida;
    nfe::TNFeR r(lida);
    r.Leitor().Arquivo = xml;
    ASSERT_TRUE(r.LerXML());
    Danfe t;
    std::string text = report_test::PdfText(t.Pdf(lida));
    textos[i] = text;
  }
  // Puts the process back in its own zone for the tests that follow. An unset variable is removed
  // again rather than set to an empty text, which is a different setting.
  if (antes) setenv("TZ", anterior.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_EQ(textos[0], textos[1]);
  // Equal texts could both be wrong; this ties them to the expected date.
  EXPECT_NE(textos[0].find("15/03/2024"), std::string::npos);

  Danfe t;
  TNFe ruim = Autorizada(1);
  // The file name is built from the ID, so one holding path parts must be refused before anything
  // is written. The folder listing confirms that no file was left.
  ruim.infNFe.ID = "NFe../../etc/passwd";
  EXPECT_THROW(t.danfe.ImprimirDANFEPDF(&ruim), EVstNFeDANFEFR);
  EXPECT_TRUE(rtl::ListFiles(t.dir.path + "pdf", "*").empty());

  // A name made only of blanks counts as no template. The invoice still has its bad ID, so getting
  // this message shows that the template is checked before the ID.
  t.danfe.FastFile = "   ";
  try {
    t.danfe.ImprimirDANFEPDF(&ruim);
    // Reached only when the print did not throw; it fails the test and leaves it.
    FAIL();
  } catch (const EVstNFeDANFEFR& e) {
    EXPECT_STREQ(e.what(), "Caminho do arquivo de impressão do DANFE não assinalado.");
  }
  t.danfe.FastFile = t.dir.path + "NADA.FR3";
  try {
    t.danfe.ImprimirDANFEPDF(&ruim);
    FAIL();
  } catch (const EVstNFeDANFEFR& e) {
    EXPECT_EQ(std::string(e.what()), "Caminho do arquivo de impressão do DANFE \"" + t.dir.path + "NADA.FR3\" inválido.");
  }
  t.danfe.FastFile = "";
  EXPECT_THROW(t.danfe.ImprimirCancelado(&ruim), EVstNFeException);
}

TEST(DanfePdf, NfceOnItsRollWithCardPaymentAndReadableQrCode) {
  Danfe t;
  t.danfe.FastFile = Modelo("DANFeNFCe.fr3");
  t.danfe.Detalhado = true;
  TNFe nfe = nfe::testing::MakeNFCe65();
  nfe.procNFe.nProt = "135240000999999";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.dhRecbto = rtl::EncodeDateTime(2024, 3, 15, 10, 31, 12);
  // The fixture is the same as for the full page; only the template and the invoice model change.
  const std::string pdf = t.Pdf(nfe);
  const std::string info = report_test::PdfInfo(pdf);
  EXPECT_EQ(report_test::PdfPages(pdf), 1);
  // 80 mm is 80 / 25.4 × 72 = 226.8 points, which is listed as 227. Only the width is checked, not
  // the height.
  EXPECT_NE(report_test::InfoField(info, "Page size").find("227 x"), std::string::npos) << info;  // 80 mm wide
  const std::string text = Squash(report_test::PdfText(pdf));
  for (const std::string& s : {std::string("DANFE NFC-e"), foundation::FormatarChaveAcesso(nfe.infNFe.ID.substr(3)),
                               std::string("Cartão de Crédito"), std::string("Consulte pela Chave de Acesso em"),
                               std::string("CPF: 123.456.789-09"), std::string("135240000999999"),
                               std::string("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  auto codes = report_test::ReadBarcodes(pdf, 1, t.dir.path);
  // The QR code must decode to exactly the address stored in the invoice.
  EXPECT_NE(std::find(codes.begin(), codes.end(), "QR-Code:" + nfe.infNFeSupl.qrCode), codes.end())
      << rtl::Join(codes, "\n");

  // The summary form leaves the items out.
  t.danfe.Detalhado = false;
  // Printed directly, since only the component's data is looked at: the data sets keep the
  // contents of the last print, and here the product set must have no rows.
  t.danfe.ImprimirDANFEPDF(&nfe);
  EXPECT_TRUE(t.danfe.dmDanfe().DataSet("DadosProdutos")->IsEmpty());
}

TEST(DanfePdf, LongComplementaryTextContinuesOnTheNextSheetsAtAReadableSize) {
  Danfe t;
  TNFe nfe = Autorizada(1);
  std::string cpl;
  // Each segment has 113 characters, 4520 in the 40, just over the 4500 asserted below. The
  // two-digit number makes every segment distinct, so a lost one can be named.
  for (int i = 1; i <= 40; ++i)
    cpl += "SEGMENTO " + rtl::Format("%.2d", {i}) + " informacao complementar do pedido com texto corrido para " +
           "ocupar o quadro de dados adicionais inteiro ";
  ASSERT_GT(cpl.size(), 4500u);
  nfe.InfAdic.infCpl = cpl;
  const std::string pdf = t.Pdf(nfe);
  const int folhas = report_test::PdfPages(pdf);
  ASSERT_EQ(folhas, 2);
  // Takes both sheets together, because a segment may stand on either; what counts is that none is
  // dropped where the text breaks.
  const std::string todo = Squash(report_test::PdfText(pdf));
  for (int i = 1; i <= 40; ++i)
    EXPECT_NE(todo.find("SEGMENTO " + rtl::Format("%.2d", {i}) + " informacao"), std::string::npos) << i;
  const std::string p2 = Squash(report_test::PdfText(pdf, 2));
  EXPECT_NE(p2.find("DADOS ADICIONAIS (CONTINUAÇÃO)"), std::string::npos) << p2;
  EXPECT_NE(p2.find("FOLHA 2/2"), std::string::npos);
  EXPECT_NE(p2.find(foundation::FormatarChaveAcesso(nfe.infNFe.ID.substr(3))), std::string::npos);  // the header repeats
  for (int folha = 1; folha <= 2; ++folha)
    for (const Palavra& w : Palavras(pdf, folha)) {
      if (w.texto == "SEGMENTO" || w.texto == "complementar") {
        // The limit is 6 × 1.05 = 6.3 points of box height. Type of 6 points has a box of about
        // 6.6 and passes, while 5.5 points gives about 6.05 and fails.
        EXPECT_GE(w.altura, AlturaMinima(6)) << folha;
      }
    }

  // A text that fits stays in its box on the single sheet.
  nfe.InfAdic.infCpl = "PEDIDO 4521";
  // Uses the same component as the long print, so this also shows that no continuation sheet is
  // carried over.
  const std::string curto = t.Pdf(nfe);
  EXPECT_EQ(report_test::PdfPages(curto), 1);
  EXPECT_EQ(report_test::PdfText(curto).find("CONTINUAÇÃO"), std::string::npos);
}

TEST(DanfePdf, CaptionsAndTheDanfeBoxKeepTheManualsMinimumSizes) {
  Danfe t;
  TNFe nfe = Autorizada(1);
  const std::string pdf = t.Pdf(nfe);
  // The counters keep the loop honest: if the captions changed or the words were not read, no
  // height would be compared and the test would pass without checking anything.
  int grandes = 0, rotulos = 0;
  for (const Palavra& w : Palavras(pdf, 1)) {
    if (w.texto == "FOLHA" || w.texto == "SÉRIE" || w.texto == "Nº") {
      // 10.5 points of box height, against about 11 for type of 10 points.
      EXPECT_GE(w.altura, AlturaMinima(10)) << w.texto;
      ++grandes;
    }
    if (w.texto == "NATUREZA" || w.texto == "INSCRIÇÃO" || w.texto == "MUNICÍPIO" || w.texto == "ESPÉCIE" ||
        w.texto == "INFORMAÇÕES" || w.texto == "RECEBIMENTO") {
      EXPECT_GE(w.altura, AlturaMinima(6)) << w.texto;
      ++rotulos;
    }
  }
  EXPECT_GE(grandes, 5);  // the DANFE box and the stub
  EXPECT_GE(rotulos, 8);
}

TEST(DanfePdf, IssuerDocumentItemColumnEveryVolumeAndTheContingencyNotice) {
  Danfe t;
  TVstNFe componente;
  t.danfe.SetVstNFe(&componente);
  // A rural producer of the Simples issues with its CPF, and its items carry a CSOSN.
  TNFe nfe = nfe::testing::MakeNFe55Simples();
  // Eleven digits, so a CPF. Below it must print in CPF form; the other text searched is what
  // comes out if it is padded with three zeros to fourteen digits and formatted as a CNPJ.
  nfe.Emit.CNPJCPF = "85521507604";
  nfe.Transp.Vol.Clear();
  for (const char* esp : {"CAIXA", "PALETE", "TAMBOR"}) {
    auto& v = nfe.Transp.Vol.Add();
    v.qVol = 2;
    v.esp = esp;
  }
  nfe.Ide.tpEmis = foundation::teFSDA;
  nfe.InfAdic.infCpl = "Contato: fiscal@demo.example";
  // Kept unsquashed as well, since the check on the notice needs the line breaks: the issuer's
  // contact text and the contingency notice must not run together on one line.
  std::string text = report_test::PdfText(t.Pdf(nfe));
  std::string squashed = Squash(text);
  EXPECT_NE(squashed.find("855.215.076-04"), std::string::npos) << squashed;
  EXPECT_EQ(squashed.find("00.085.521/5076-04"), std::string::npos);
  EXPECT_NE(squashed.find("O/CSOSN"), std::string::npos) << squashed;
  for (const char* esp : {"CAIXA", "PALETE", "TAMBOR"}) EXPECT_NE(squashed.find(esp), std::string::npos) << esp;
  for (const auto& linha : rtl::Split(text, '\n'))
    EXPECT_FALSE(linha.find("fiscal@demo.example") != std::string::npos &&
                 linha.find("CONTINGÊNCIA") != std::string::npos) << linha;
  EXPECT_NE(squashed.find("DANFE EM CONTINGÊNCIA"), std::string::npos);

  // A normal issuer: CNPJ and CST, and the volume boxes drawn once, empty, without any volume.
  TNFe normal = Autorizada(1);
  normal.Transp.Vol.Clear();
  squashed = Squash(report_test::PdfText(t.Pdf(normal)));
  EXPECT_NE(squashed.find("O/CST"), std::string::npos);
  EXPECT_NE(squashed.find("PESO LÍQUIDO"), std::string::npos);
  EXPECT_NE(squashed.find(foundation::FormatarCNPJ(normal.Emit.CNPJCPF)), std::string::npos);

  // The simplified print without a logo keeps its whole header.
  normal.Ide.tpImp = foundation::tiSimplificado;
  squashed = Squash(report_test::PdfText(t.Pdf(normal)));
  for (const std::string& s : {std::string("DANFE"), std::string(normal.Emit.xNome), std::string("FOLHA 1/1"),
                               foundation::FormatarChaveAcesso(normal.infNFe.ID.substr(3)),
                               std::string("PROTOCOLO DE AUTORIZAÇÃO DE USO")})
    EXPECT_NE(squashed.find(s), std::string::npos) << s << "\n" << squashed;
}

TEST(DanfePdf, TheItemTableIsClosedAtTheFootOfEverySheet) {
  Danfe t;
  TNFe nfe = Autorizada(60);
  // The returned path is not needed: the call is made for the prepared pages, which stay in the
  // report after the PDF is written.
  t.Pdf(nfe);
  report::TPreparedPages& pages = t.danfe.dmDanfe().frxReport().PreparedPages();
  ASSERT_GE(pages.Count(), 2);
  for (int p = 0; p < pages.Count(); ++p) {
    double fundo = 0;
    // Finds the lowest edge of the \"Item1\" cells on this sheet, which is where the table ends.
    // The assertion after it stops a sheet without items from passing.
    for (const auto& it : pages[p].Items)
      if (it.Name == "Item1") fundo = std::max(fundo, it.Y + it.H);
    ASSERT_GT(fundo, 0) << p;
    bool fechada = false;
    // Looks for a line at that same height, with a small tolerance for rounding. The width above
    // 190 keeps a short rule from being taken for the one that closes the whole table.
    for (const auto& it : pages[p].Items)
      if (it.Kind == report::TPreparedItem::TKind::Line && std::abs(it.Y - fundo) < 0.01 && it.W > 190) fechada = true;
    EXPECT_TRUE(fechada) << "folha " << p + 1;
  }
}

TEST(DanfeEventos, CorrectionLetterCancellationAndVoidingPrintAsPdf) {
  Danfe t;
  t.danfe.FastFileEvento = Modelo("EVENTOS.fr3");
  t.danfe.FastFileInutilizacao = Modelo("INUTILIZACAO.fr3");
  TVstNFe componente;
  t.danfe.SetVstNFe(&componente);
  TNFe nfe = Autorizada(1);
  const std::string chave = nfe.infNFe.ID.substr(3);

  // The prints read the event lot and the voiding answer of the linked component.
  TEventoNFe& lote = componente.EventoNFe();
  auto& cce = lote.Evento.Add();
  // The event type, the key and a two-digit sequence number behind the letters \"ID\". The PDF's
  // name is this text without those letters.
  cce.InfEvento.Id = "ID110110" + chave + "01";
  cce.InfEvento.chNFe = chave;
  cce.InfEvento.tpEvento = foundation::teCCe;
  cce.InfEvento.nSeqEvento = 1;
  cce.InfEvento.versaoEvento = "1.00";
  cce.InfEvento.dhEvento = rtl::EncodeDateTime(2024, 3, 16, 9, 0, 0);
  cce.InfEvento.detEvento.xCorrecao = "ONDE SE LE CFOP 5101;LEIA-SE CFOP 5102";
  cce.RetInfEvento.cStat = 135;
  cce.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
  cce.RetInfEvento.nProt = "135240000777777";
  // Five seconds after the event's own time, so finding 09:00:05 in the print shows that the
  // registration time was used and not the time of issue.
  cce.RetInfEvento.dhRegEvento = rtl::EncodeDateTime(2024, 3, 16, 9, 0, 5);
  t.danfe.ImprimirEVENTOPDF();
  EXPECT_EQ(t.danfe.ArquivoPDF(), t.dir.path + "pdf/110110" + chave + "01-procEventoNFe.pdf");
  report_test::Keep(t.danfe.ArquivoPDF());
  std::string text = Squash(report_test::PdfText(t.danfe.ArquivoPDF()));
  // The two halves of the correction are searched apart, without the semicolon between them.
  for (const std::string& s : {std::string("ONDE SE LE CFOP 5101"), std::string("LEIA-SE CFOP 5102"),
                               std::string("CONDIÇÕES DE USO"), std::string("135240000777777"),
                               foundation::FormatarChaveAcesso(chave), std::string("16/03/2024 09:00:05")})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_EQ(text.find(nfe.Emit.xNome), std::string::npos);  // no invoice in the component: none printed
  auto codes = report_test::ReadBarcodes(t.danfe.ArquivoPDF(), 1, t.dir.path);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "CODE-128:" + chave), codes.end()) << rtl::Join(codes, "\n");

  // A cancellation with the invoice in the component: the invoice's parties print, the letter's text does not.
  componente.NotasFiscais().Add().NFe() = nfe;
  // Ends the life of the event `cce` refers to, so only `can` may be used from here on.
  lote.Evento.Clear();
  auto& can = lote.Evento.Add();
  can.InfEvento.Id = "ID110111" + chave + "01";
  can.InfEvento.chNFe = chave;
  can.InfEvento.tpEvento = foundation::teCancelamento;
  can.InfEvento.nSeqEvento = 1;
  can.InfEvento.detEvento.xJust = "PEDIDO CANCELADO PELO CLIENTE ANTES DA ENTREGA";
  can.RetInfEvento.cStat = 135;
  can.RetInfEvento.nProt = "135240000888888";
  t.danfe.ImprimirEVENTOPDF();
  report_test::Keep(t.danfe.ArquivoPDF());
  text = Squash(report_test::PdfText(t.danfe.ArquivoPDF()));
  EXPECT_NE(text.find("PEDIDO CANCELADO PELO CLIENTE ANTES DA ENTREGA"), std::string::npos) << text;
  EXPECT_NE(text.find(nfe.Emit.xNome), std::string::npos) << text;
  EXPECT_EQ(text.find("LEIA-SE CFOP 5102"), std::string::npos);  // nothing left from the earlier print
  // The variable holds an expression, so the quotes are part of its value.
  EXPECT_EQ(t.danfe.dmDanfe().frxReport().Variables["PossuiNFe"], "'S'");

  // The invoice of the last print is freed with the list: the next print must not read it.
  componente.NotasFiscais().Clear();
  // Also a reference: the later changes to the document number and the Id reach the next prints
  // through it.
  TRetInutNFe& inut = componente.InutNFe().RetInutNFe;
  // The pieces join into one text: state 35, year 24, issuer, model 55, series 1, first number 10
  // and last number 20, the same values as the fields below. The file name uses its digits only.
  inut.Id = "ID35" "24" "47508211000101" "55" "001" "000000010" "000000020";
  inut.CNPJ = "47508211000101";
  inut.cUF = 35;
  inut.ano = 24;
  inut.Modelo = 55;
  inut.Serie = 1;
  inut.nNFIni = 10;
  inut.nNFFin = 20;
  inut.xJust = "FALHA NO SISTEMA PULOU A NUMERACAO";
  inut.cStat = 102;
  inut.xMotivo = "Inutilizacao de numero homologado";
  inut.nProt = "135240000999000";
  t.danfe.ImprimirINUTILIZACAOPDF();
  EXPECT_EQ(t.danfe.ArquivoPDF(), t.dir.path + "pdf/" + rtl::KeepDigits(inut.Id) + "-procInutNFe.pdf");
  report_test::Keep(t.danfe.ArquivoPDF());
  text = Squash(report_test::PdfText(t.danfe.ArquivoPDF()));
  for (const std::string& s : {std::string("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-e"), std::string("FALHA NO SISTEMA PULOU A NUMERACAO"),
                               std::string("47.508.211/0001-01"), std::string("135240000999000")})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

  // A rural producer voids its numbers under its CPF.
  inut.CNPJ = "85521507604";
  // The Id has not changed, so this print goes to the same path as the one before. Its
  // eleven-digit number must come out in CPF form.
  t.danfe.ImprimirINUTILIZACAOPDF();
  EXPECT_NE(Squash(report_test::PdfText(t.danfe.ArquivoPDF())).find("855.215.076-04"), std::string::npos);

  // As with the invoice, the Id goes into the file name. This one differs from the earlier Id in
  // more than its digits: it holds path parts, and the print must refuse it.
  inut.Id = "ID../../x";
  EXPECT_THROW(t.danfe.ImprimirINUTILIZACAOPDF(), EVstNFeDANFEFR);
  // Left for the end, because the event and voiding prints above need the linked component.
  // Without it the print must stop with a clear message instead of reading through a null pointer.
  t.danfe.SetVstNFe(nullptr);
  try {
    t.danfe.ImprimirEVENTOPDF();
    FAIL();
  } catch (const EVstNFeDANFEFR& e) {
    EXPECT_STREQ(e.what(), "Propriedade VstNFe não assinalada.");
  }
}
