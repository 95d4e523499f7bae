// The summaries of the issued-invoice page on the demo database: invoices of
// several product lines, states, customer kinds and tax codes; the sums
// checked against isql-fb on the same rows and the PDFs read with pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QProcess>
#include <filesystem>
#include <string>

#include "lista_nfe_teste.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/tests/nfe_builder.h"
#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "plugin/issued_invoices/nfe_emitidas.h"
#include "plugin/issued_invoices/reports/form_gnre.h"
#include "plugin/issued_invoices/reports/resumo_faturamento.h"
#include "report/pdf_export.h"
#include "report/report.h"

namespace {

namespace fs = std::filesystem;
using plugin::TTipoPrompt;
using rtl::Currency;

// One product line of a test invoice, filled by position from the constructor's brace lists.
// Amounts are text with a decimal point, such as "117.60", which Xml parses into Currency.
struct Item {
  const char* cProd;
  const char* xProd;
  const char* CFOP;
  const char* vProd;
  const char* vIPI;
  foundation::TfisOrigemMercadoria orig;
  foundation::TfisCSTIcms cst;
  const char* pICMS;
  const char* vBC;
  const char* vICMS;
  foundation::TfisCstPis pis;
  const char* vBCPis;
};

// Returns what the program wrote to standard output. Neither exit code nor wait result is looked
// at: a program that is missing or exceeds 30 seconds gives empty or partial text, seen as a
// failed search in the caller.
std::string Texto(const QString& programa, const QStringList& args) {
  QProcess p;
  p.start(programa, args);
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

// -layout keeps what stands side by side on the page on one text line, so a label and its amount
// can be searched as one string.
std::string PdfTexto(const std::string& pdf) {
  return Texto(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
}

// Holds March's authorised invoices of the main issuer twice, as rows with ready-made columns and
// as XML files with the items. The two must agree, since the summaries sum the rows while the
// subtotals read the files.
class RelatoriosNFeTest : public vst_test::ListaNFeTeste {
protected:
  RelatoriosNFeTest() {
    fs::create_directories(host / "Report");
    for (const char* t : {"ResumoFaturamentoPB.fr3", "ResumoFaturamentoRN.fr3"})
      fs::copy_file(std::string(VST_SOURCE_DIR) + "/share/Report/" + t, host / "Report/" + t);
    // The quotes are part of the string; Xml cuts the first and last character before storing the
    // text.
    const std::string obs = "'OBS:ICMS DESTACADO PARA FINS DE CREDITO DO ADQUIRENTE'";
    // Customer 1 is a wholesaler in RN, 2 a retailer in CE, 3 a natural person in PB.
    Nota(401, "AUTORIZADA", "J", "45678901000175", "RN", "1308.00",
         {{"CFOP", "6102"}, {"JBIKEFUF", "1078.00"}, {"JMOTOFUF", "230.00"}, {"TOTAL606102", "1308.00"},
          {"TOTALBASE606102", "1210.00"}, {"TOTALICMS606102", "129.20"}});
    Nota(402, "AUTORIZADA", "J", "98765432000198", "CE", "392.00",
         {{"CFOP", "5405"}, {"TOTAL_15405_PNEU", "300.00"}, {"TOTAL_15405_CAMARA", "50.00"},
          {"TOTAL_15405_PECAS", "42.00"}, {"JMOTOFUF", "392.00"}});
    Nota(403, "AUTORIZADA", "F", "11144477735", "PB", "250.00", {{"CFOP", "5102"}, {"FMOTODUF", "250.00"}});
    // The cancelled 404 and rejected 405 still take up numbers, and 406 is never created: a gap of
    // one number with both listed, of three once they are filtered out.
    Nota(404, "CANCELADA", "J", "98765432000198", "CE", "999.00", {{"CFOP", "5102"}});
    Nota(405, "REJEITADA", "F", "11144477735", "PB", "888.00", {{"CFOP", "5102"}});
    Nota(407, "AUTORIZADA", "F", "11144477735", "SP", "80.00",
         {{"CFOP", "6108"}, {"TOTAL_ORIGEM_1", "80.00"}, {"FBIKEFUF", "80.00"}});
    Nota(408, "AUTORIZADA", "J", "45678901000175", "RN", "700.00", {{"CFOP", "5102"}, {"JBIKEFUF", "700.00"}});
    // Outside the period, and of the other issuer: counted nowhere.
    Nota(409, "AUTORIZADA", "J", "98765432000198", "CE", "5000.00", {{"CFOP", "5102"}}, "2024-04-02");
    NotaDoOutroEmitente(410);

    // The items add up to the row of 401: 980 + 30 + 200 = 1210 of base, plus 98 of IPI makes
    // 1308; ICMS is 117.60 + 3.60 + 8 = 129.20.
    Xml(401, "AUTO PECAS POTIGUAR LTDA", obs,
        {{"107", "BICICLETA ARO 29 21 MARCHAS", "6102", "980", "98", foundation::oeNacional, foundation::cst00, "12",
          "980", "117.60", foundation::pis01, "980"},
         {"106", "KIT REPARO CAMARA", "6102", "30", "0", foundation::oeNacional, foundation::cst00, "12", "30", "3.60",
          foundation::pis04, "0"},
         {"105", "PNEU TRASEIRO 90/90-18", "6102", "200", "0", foundation::oeEstrangeiraImportacaoDireta,
          foundation::cst00, "4", "200", "8", foundation::pis04, "0"}});
    Xml(402, "BICICLETARIA CEARÁ ME", "",
        {{"105", "PNEU TRASEIRO 90/90-18", "5405", "300", "0", foundation::oeEstrangeiraImportacaoDireta,
          foundation::cst60, "0", "0", "0", foundation::pis04, "300"},
         {"106", "CAMARA DE AR ARO 18", "5405", "50", "0", foundation::oeEstrangeiraImportacaoDireta,
          foundation::cst60, "0", "0", "0", foundation::pis04, "50"},
         {"101", "PASTILHA DE FREIO DIANTEIRA", "5405", "40", "2", foundation::oeEstrangeiraImportacaoDireta,
          foundation::cst60, "0", "0", "0", foundation::pis01, "40"}});
    Xml(403, "MARIA JOSÉ DA CONCEIÇÃO", "",
        {{"101", "PASTILHA DE FREIO DIANTEIRA", "5102", "250", "0", foundation::oeNacional, foundation::cst00, "18",
          "250", "45", foundation::pis01, "250"}});
    // PIS code 49 keeps this invoice out of both PIS totals, 01 and 04, of the subtotals message.
    Xml(407, "MARIA JOSÉ DA CONCEIÇÃO", "",
        {{"108", "KIT RELAÇÃO CORRENTE COROA PINHÃO", "6108", "80", "0", foundation::oeNacional, foundation::cst00,
          "12", "80", "9.60", foundation::pis49, "0"}});
    Xml(408, "AUTO PEÇAS POTIGUAR LTDA", "",
        {{"108", "KIT RELAÇÃO CORRENTE COROA PINHÃO", "5102", "700", "0", foundation::oeNacional,
          foundation::cst00, "18", "700", "126", foundation::pis01, "700"}});
    // Each summary goes to the same resumo.pdf, so a test must read it before running another.
    // With VST_REPORT_KEEP set, a copy named after the report stays in the system's temporary
    // folder.
    c.MostrarResumo = [this](report::TReport& r) {
      report::TPdfExport pdf;
      pdf.FileName = host / "resumo.pdf";
      r.Export(pdf);
      if (qEnvironmentVariableIsSet("VST_REPORT_KEEP"))
        fs::copy_file(pdf.FileName, fs::temp_directory_path() / fs::path(r.FileName).filename().replace_extension(".pdf"),
                      fs::copy_options::overwrite_existing);
    };
  }

  // Adds an authorised invoice, numero, and a cancelled one, numero + 1, while emitenteNotas names
  // the other issuer; clearing it afterwards returns later Nota calls to the usual one. The large
  // amounts make a sum that let them in plainly wrong.
  void NotaDoOutroEmitente(int numero) {
    emitenteNotas = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";
    Nota(numero, "AUTORIZADA", "F", "11144477735", "RN", "7000",
         {{"CFOP", "5102"}, {"TOTAL_15405_PNEU", "7000"}, {"FBIKEDUF", "7000"}}, "2024-03-10");
    Nota(numero + 1, "CANCELADA", "F", "11144477735", "RN", "7000", {{"CFOP", "5102"}}, "2024-03-10");
    emitenteNotas.clear();
  }

  // Starts from MakeNFe55's sample, replaces its items with the given ones and stores the
  // generated XML through Arquivo.
  void Xml(int numero, const char* dest, const std::string& obs, std::vector<Item> itens) {
    nfe::TNFe n = nfe::testing::MakeNFe55();
    n.Det.Clear();
    n.Ide.tpAmb = foundation::taProducao;
    n.Dest.xNome = dest;
    n.InfAdic.infCpl = obs.empty() ? "" : obs.substr(1, obs.size() - 2);
    for (const Item& i : itens) {
      auto& d = nfe::testing::detail::NovoItem(
          n, {i.cProd, i.xProd, "87120010", i.CFOP, "UN", Currency(1), 1.0, Currency::Parse(i.vProd), Currency(0)});
      d.Imposto.ICMS.orig = i.orig;
      d.Imposto.ICMS.CST = i.cst;
      d.Imposto.ICMS.modBC = foundation::dbiValorOperacao;
      d.Imposto.ICMS.pICMS = Currency::Parse(i.pICMS);
      d.Imposto.ICMS.vBC = Currency::Parse(i.vBC);
      d.Imposto.ICMS.vICMS = Currency::Parse(i.vICMS);
      d.Imposto.IPI.vIPI = Currency::Parse(i.vIPI);
      d.Imposto.PIS.CST = i.pis;
      d.Imposto.PIS.vBC = Currency::Parse(i.vBCPis);
    }
    nfe::TNFeW escritor(n);
    escritor.GerarXML();
    // Odd numbers go to the NFe subfolder, even ones to the output folder itself, so files have to
    // be found in both. Tests that delete a file follow the same split: 403 under NFe/, 402 not.
    Arquivo(numero, numero % 2 ? "NFe/" : "", escritor.Gerador().ArquivoFormatoXML);
  }

  // The first column of isql-fb's answer, the database read from outside.
  std::string Isql(const std::string& sql) {
    // The window's connection is closed while isql-fb has the database and reopened before
    // returning, because tests go on using it after a sum.
    w.AIBZendro->Close();
    QProcess p;
    p.start(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-user", "SYSDBA", QString::fromStdString(bancos.Host())});
    p.write(QByteArray::fromStdString("SET HEADING OFF;\n" + sql + ";\n"));
    // End of input makes isql-fb finish; with the channel left open the wait would run its full 60
    // seconds.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    w.AIBZendro->Open();
    return rtl::Trim(p.readAllStandardOutput().toStdString());
  }
  // A sum over the PB issuer's authorised invoices of March, shown the way the summaries show amounts.
  std::string Soma(const std::string& expressao, const std::string& juncao, const std::string& condicao) {
    // COALESCE turns the NULL of a sum over no rows into 0, so std::stod gets a number. juncao and
    // condicao are pasted in unchanged: a condition must bring its own leading AND.
    const std::string v =
        Isql("SELECT COALESCE(SUM(" + expressao + "), 0) FROM NFE N " + juncao +
             " WHERE N.DATA_EMISSAO >= DATE '2024-03-01' AND N.DATA_EMISSAO <= DATE '2024-03-31'"
             " AND N.EMITENTE = 'DEMO PARAÍBA DISTRIBUIDORA LTDA' AND N.STATUS STARTING WITH 'AUTO' " + condicao);
    return plugin::FormatarValorNFe(std::stod(v));
  }

  plugin::TComandosNFeEmitidas& c = *w.ComandosNFe;
};

TEST_F(RelatoriosNFeTest, SaltosNamesTheFirstMissingNumberOfEachGap) {
  Listar();
  // The answer is scripted before the command because the prompt is raised inside it. The list
  // holds 401 to 405, 407 and 408, so 406 alone is missing.
  prompter->Espera(TTipoPrompt::Erro, "Há um salto de notas: \n406");
  w.PaginaNFe->Saltos2->trigger();  // the file menu's entry
  EXPECT_EQ(1, w.PaginaNFe->Qry_NFe->RecNo());
  w.PaginaNFe->CRejeitadas->setChecked(false);
  w.PaginaNFe->CCanceladas->setChecked(false);
  Listar();  // 401 402 403 407 408
  // 404 to 406 now form one gap between 403 and 407, and just its first number is named.
  prompter->Espera(TTipoPrompt::Erro, "Há um salto de notas: \n404");
  c.Saltos2Click();
  w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 4, 1));
  w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 4, 30));
  Listar();  // 409 alone: no gap, no message
  ASSERT_EQ(1, w.PaginaNFe->Qry_NFe->RecordCount());
  c.Saltos2Click();
}

TEST_F(RelatoriosNFeTest, SubTotaisAddsTheItemsOfEveryListedInvoiceFile) {
  w.PaginaNFe->CRejeitadas->setChecked(false);
  w.PaginaNFe->CCanceladas->setChecked(false);
  Listar();
  // PIS 01 is 980 + 40 + 250 + 700 = 1970, and product value 04 is 30 + 200 + 300 + 50 = 580. The
  // 60/6404 block is 401 alone; the imported block is 402, its parts being 40 + 2 of IPI.
  prompter->Espera(TTipoPrompt::Aviso,
                   "BICICLETAS:\r"
                   "Dentro UF(CPF): 0,00\rDentro UF(CNPJ): 1.778,00\rFora UF(CPF): 80,00\rFora UF(CNPJ): 0,00\r"
                   "----------------------------\r"
                   "MOTOS:\r"
                   "Dentro UF(CPF): 0,00\rDentro UF(CNPJ): 230,00\rFora UF(CPF): 250,00\rFora UF(CNPJ): 392,00\r"
                   "\r----------------------------\r"
                   "Base PIS/COFINS 01: 1.970,00\rBase PIS/COFINS 04: 0,00\r"
                   "Valor Produto 01: 1.970,00\rValor Produto 04: 580,00\r"
                   "----------------------------\r"
                   "Venda 60/6404 como 00/6102: 1.308,00\r"
                   "Base de Cálculo 60/6404 como 00/6102: 1.210,00\r"
                   "ICMS 60/6404 como 00/6102: 129,20\r"
                   "----------------------------\r"
                   "Vendas Internas (Importados): 392,00\r   PNEUS: 300,00\r  CAMARA: 50,00\r   PEÇAS: 42,00");
  c.SubTotais2Click();
  EXPECT_FALSE(c.ProgressBar1->isVisible());

  // A listed invoice without its file stops the command with the reader's error.
  fs::remove(Saida() + "NFe/" + Chave(403) + "-nfe.xml");
  EXPECT_THROW(c.SubTotais2Click(), rtl::EInOutError);
  // The bar must be hidden on the error path too.
  EXPECT_FALSE(c.ProgressBar1->isVisible());
}

TEST_F(RelatoriosNFeTest, ResumoPBSumsTheIssuersAuthorisedInvoicesAsTheDatabaseDoes) {
  // The command sets the status boxes itself and lists 401, 402, 403, 407 and 408.
  c.ResumodeFaturamentoPB1Click();
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  EXPECT_TRUE(p.CAutorizadas->isChecked());
  EXPECT_FALSE(p.CRejeitadas->isChecked() || p.CCanceladas->isChecked() || p.COutro->isChecked());
  EXPECT_EQ(5, p.Qry_NFe->RecordCount());

  const std::string clientes = "JOIN CLIENTES C ON C.CPF_CNPJ = N.CNPJ";
  const std::string texto = PdfTexto(host / "resumo.pdf");
  // Each pair holds the text to find in the PDF, built from isql-fb's sum, and a fixed amount it
  // must contain, such as 1308 + 392 + 250 + 80 + 700 = 2730. The fixed amount catches a report
  // and a query that agree on a wrong figure; an empty one skips that check.
  const std::pair<std::string, std::string> esperados[] = {
      {"01/03/2024 - 31/03/2024", ""},
      {"404, 405,", ""},  // the rejected invoice among the cancelled ones, the other issuer's not
      {"VENDA TOTAL: " + Soma("N.TOTAL_NFE", "", ""), "2.730,00"},
      {"Venda: " + Soma("N.TOTAL_NFE", clientes, "AND C.TIPO_ESTABELECIMENTO = 'VAREJISTA' AND N.CFOP BETWEEN 5000 AND 5999"), "392,00"},
      {"Venda: " + Soma("N.TOTAL_NFE", clientes, "AND C.TIPO_ESTABELECIMENTO = 'ATACADISTA' AND N.CFOP BETWEEN 5000 AND 5999"), "700,00"},
      {"Venda: " + Soma("N.TOTAL_NFE", "", "AND N.PESSOA_F_J = 'F'"), "330,00"},
      {"Venda: " + Soma("N.TOTAL_ORIGEM_1", "", "AND N.PESSOA_F_J = 'F' AND N.CFOP BETWEEN 6000 AND 6999"), "80,00"},
      {"Venda de Importados: " + Soma("N.TOTAL_15405_PNEU + N.TOTAL_15405_CAMARA + N.TOTAL_15405_PECAS", "", ""), "392,00"},
      {"Pneus : " + Soma("N.TOTAL_15405_PNEU", "", ""), "300,00"},
      {"Câmaras: " + Soma("N.TOTAL_15405_CAMARA", "", ""), "50,00"},
      {"Peças : " + Soma("N.TOTAL_15405_PECAS", "", ""), "42,00"},
  };
  size_t pos = 0;
  for (const auto& [linha, valor] : esperados) {
    if (!valor.empty()) {
      EXPECT_NE(std::string::npos, linha.find(valor)) << linha;
    }
    // Searching from the last match checks the order of the lines as well; a missing line leaves
    // pos alone, so the following ones can still be found.
    const size_t achado = texto.find(linha, pos);
    EXPECT_NE(std::string::npos, achado) << linha << "\n" << texto;
    if (achado != std::string::npos) pos = achado;
  }
  EXPECT_NE(std::string::npos, texto.find("1. Vendas internas para estabelecimento varejista 7% o montante;"));
  EXPECT_EQ(std::string::npos, texto.find("410")) << "the other issuer's invoices stay out";
  EXPECT_NE(std::string::npos, texto.find("Página 1"));
}

TEST_F(RelatoriosNFeTest, ResumoRNFillsEveryColumnSumAndRefusesAnUnlistedColumn) {
  w.PaginaNFe->ResumodeFaturamentoRN1->trigger();
  const std::string texto = PdfTexto(host / "resumo.pdf");
  EXPECT_NE(std::string::npos, texto.find("DEMO PARAÍBA DISTRIBUIDORA LTDA - 01/03/2024 - 31/03/2024"));
  // The four UF labels occur twice, for the BIKE columns and then the MOTO ones, so the search
  // order is what tells the blocks apart.
  const std::pair<const char*, const char*> colunas[] = {
      {"Dentro UF(CPF): ", "FBIKEDUF"}, {"Dentro UF(CNPJ): ", "JBIKEDUF"}, {"Fora UF(CPF): ", "FBIKEFUF"},
      {"Fora UF(CNPJ): ", "JBIKEFUF"},  {"Dentro UF(CPF): ", "FMOTODUF"}, {"Dentro UF(CNPJ): ", "JMOTODUF"},
      {"Fora UF(CPF): ", "FMOTOFUF"},   {"Fora UF(CNPJ): ", "JMOTOFUF"},
      {"Venda 60/6404 como 00/6102: ", "TOTAL606102"},
      {"Base de Cálculo 60/6404 como 00/6102: ", "TOTALBASE606102"},
      {"ICMS 60/6404 como 00/6102: ", "TOTALICMS606102"}};
  size_t pos = 0;
  for (const auto& [rotulo, coluna] : colunas) {
    const std::string linha = rotulo + Soma(std::string("N.") + coluna, "", "");
    const size_t achado = texto.find(linha, pos);
    EXPECT_NE(std::string::npos, achado) << linha << "\n" << texto;
    if (achado != std::string::npos) pos = achado;
  }
  // Fixed amounts beside the computed ones: 1078 of 401 plus 700 of 408 here, the ICMS of 401
  // below.
  EXPECT_NE(std::string::npos, texto.find("Fora UF(CNPJ): 1.778,00"));
  EXPECT_NE(std::string::npos, texto.find("ICMS 60/6404 como 00/6102: 129,20"));

  plugin::reports::TPeriodoNFe periodo{rtl::EncodeDate(2024, 3, 1), rtl::EncodeDate(2024, 3, 31), w.ChaveEmitente()};
  // A column name cannot be bound as an SQL parameter, so a name with more SQL behind it must be
  // refused before any query.
  EXPECT_THROW(plugin::reports::SomarColunaNFe(*w.AIBZendro, "TOTAL_NFE) FROM RDB$DATABASE --", periodo),
               rtl::EConvertError);
  periodo.data1 = periodo.data2 = rtl::EncodeDate(2023, 1, 1);
  EXPECT_EQ(0.0, plugin::reports::SomarColunaNFe(*w.AIBZendro, "TOTAL_NFE", periodo)) << "an empty period sums 0";
  EXPECT_EQ("", plugin::reports::NotasNaoAutorizadas(*w.AIBZendro, periodo));
}

TEST_F(RelatoriosNFeTest, GnreShowsTheBasesByRateOfAnInterstateSaleToACompany) {
  Listar();
  plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
  // Puts the cursor on the row the GNRE command works on. A number that is not listed leaves it at
  // the end, so Listar must run first.
  auto Linha = [&p](int numero) {
    for (p.Qry_NFe->First(); !p.Qry_NFe->Eof(); p.Qry_NFe->Next())
      if (p.Qry_NFe->FieldByName("NUMERO").AsInteger() == numero) return;
  };
  bool mostrado = false;
  // Runs inside the click. It stays installed for the refusals below, where a form that opened all
  // the same would fail the comparison with 401; mostrado proves that the checks ran at all.
  c.MostrarGNRE = [&](plugin::reports::TFormGNRE& f) {
    mostrado = true;
    EXPECT_EQ("401", f.LNumero->text().toStdString());
    EXPECT_EQ("AUTO PECAS POTIGUAR LTDA", f.LRazao->text().toStdString());
    EXPECT_EQ("45678901000175", f.LCNPJ->text().toStdString());
    EXPECT_EQ("RN", f.LUF->text().toStdString());
    EXPECT_EQ("1.308,00", f.LTotal->text().toStdString());
    f.resize(520, 260);
    QPdfWriter pdf(QString::fromStdString(host / "gnre.pdf"));
    QPainter pintor(&pdf);
    // QPdfWriter counts far more units to the inch than a screen, so the unscaled form would come
    // out tiny.
    pintor.scale(8, 8);
    f.render(&pintor);
    pintor.end();
  };
  Linha(401);
  c.RelatrioAcessriodeGNRE1Click();
  ASSERT_TRUE(mostrado);
  const std::string texto = PdfTexto(host / "gnre.pdf");
  for (const char* t : {"Alíquota", "Base Total", "Base Pneus/Câmaras", "Base Peças", "Total NF-e:"})
    EXPECT_NE(std::string::npos, texto.find(t)) << t << "\n" << texto;
  // 12 %: the bicycle in parts, the "KIT REPARO CAMARA" with the tyres and tubes; 4 %: the imported tyre.
  EXPECT_NE(std::string::npos, texto.find("12 %")) << texto;
  // Splits the text at the line starting with 4, so each amount is looked for under its own rate.
  // At 12 % the total base is 980 + 30 = 1010.
  const auto pos12 = texto.find("12 %"), pos4 = texto.find("\n4", pos12);
  ASSERT_NE(std::string::npos, pos4) << texto;
  const std::string linha12 = texto.substr(pos12, pos4 - pos12), linha4 = texto.substr(pos4);
  for (const char* v : {"1.010,00", "30,00", "980,00"}) EXPECT_NE(std::string::npos, linha12.find(v)) << linha12;
  for (const char* v : {"200,00", "200,00", "0,00"}) EXPECT_NE(std::string::npos, linha4.find(v)) << linha4;

  struct Caso {
    int numero;
    const char* aviso;
  } casos[] = {{403, "Informação não permitida para Contribuintes pessoa Física"},
               {402, "Arquivo não encontrado"}};
  // 402 is a company in another state, so the missing file is what is left to refuse it for.
  fs::remove(Saida() + Chave(402) + "-nfe.xml");
  for (const Caso& k : casos) {
    Linha(k.numero);
    prompter->Espera(TTipoPrompt::Aviso, k.aviso);
    c.RelatrioAcessriodeGNRE1Click();
  }
  // A customer of the issuer's own state.
  Nota(420, "AUTORIZADA", "J", "45678901000175", "PB", "10.00");
  // The new row needs a fresh listing. 420 has no XML file, yet the message about the state is
  // expected, so that check has to come before the file is looked for.
  Listar();
  Linha(420);
  prompter->Espera(TTipoPrompt::Aviso, "Informação não permitida para Contribuintes de dentro do estado");
  c.RelatrioAcessriodeGNRE1Click();
}

}  // namespace
