// Manifests on the demo database and the local authority: invoices selected
// on the issued-invoice page become a road manifest through the dialog,
// which is authorised, saved, written into MDFE and numbered; then the
// page's commands close it (by the list and by a chosen file), cancel
// another, and import a file.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "dfe/tests/test_certs.h"
#include "foundation/chave_acesso.h"
#include "foundation/time_zone.h"
#include "gravacao_teste.h"
#include "hostdb/utils.h"
#include "hostdb/zendro_consts.h"
#include "mdfe/damdfe/damdfe_fr.h"
#include "mdfe/manifestos.h"
#include "mdfe/tests/autoridade_mdfe.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe/web_services_mdfe.h"
#include "plugin/issued_invoices/manifest/emitir_mdfe.h"
#include "plugin/issued_invoices/manifest/form_mdfe.h"
#include "plugin/issued_invoices/nfe_emitidas.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/issued_manifests/pagina_mdfe.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/salvar_mdfe.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/tratar_excecao.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "report/report.h"
#include "report/tests/pdf_tools.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/text.h"
#include "web_server_double.h"

namespace {

using plugin::TTipoPrompt;

const char* const kRazaoRN = "DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA";
// Used both as the expected tree node and as the answer to the closing prompt, so it has to match
// the "code | name" text exactly.
const char* const kNatal = "2408102 | Natal";

// Each test gets its own temporary host folder, demo database, local authority and main window,
// under a fixed clock. The time zone settings, the DAMDFE printer's preview hook and the invoice
// selection are shared more widely, so the constructor sets them and the destructor puts them back
// or clears them.
class MDFeEmissaoTest : public ::testing::Test {
protected:
  MDFeEmissaoTest() {
    // The current mode and text are read before the switch to tzPCN, because the destructor
    // restores the global configuration from them.
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);
    std::filesystem::create_directory_symlink(VST_SCHEMAS_DIR, host_ / "Schemas");
    saida_ = host_ / "Saida/";
    w.ConectarBancos(bancos_.Host(), "SYSDBA", "");
    // Written before the issuers are loaded and the component is configured, so that both see the
    // certificate and the output folder. Invoices 301, 302 and 304 are authorised and add up to
    // 1200000.50 + 100 + 50.25 = 1200150.75, with weight 1500.5 + 10 + 2 = 1512.5. The cancelled
    // 303 has its own 70 and 7, which would show in the sums if it were counted.
    Executar({"update emitente_nfe set certificado_caminho = '" + vst_test::TestCerts::Get().Pfx("ecnpj") +
                  "', certificado_senha = '" + vst_test::kSenhaCertificados + "', caminho_resposta = '" + saida_ +
                  "' where cd = 'CORVAN'",
              Nota(301, "AUTORIZADA", "45678901000175", "1200000.50", "1500.5"),
              Nota(302, "AUTORIZADA", "45678901000175", "100", "10"),
              Nota(303, "CANCELADA", "45678901000175", "70", "7"),
              Nota(304, "AUTORIZADA", "13579246000101", "50.25", "2")});
    // The process's printer as the start-up links it, with the shipped templates;
    // a preview is counted and closed at once.
    std::filesystem::create_directory(host_ / "Report");
    for (const char* t : {"DAMDFe_Retrato.fr3", "EVENTOS_MDFE.fr3"})
      std::filesystem::copy_file(std::string(VST_SOURCE_DIR "/share/Report/") + t, host_ / ("Report/" + std::string(t)));
    plugin::VincularImpressoraDAMDFE(*w.MDFeConsulta);
    plugin::ImpressoraDAMDFE().frxReport().OnPreview = [this](QDialog& d) {
      ++previas;
      marcas.push_back({plugin::ImpressoraDAMDFE().MDFeCancelada, plugin::ImpressoraDAMDFE().MDFeEncerrado});
      // The zero timer fires once the dialog's event loop runs, so the preview opens normally and
      // then closes without a user.
      QTimer::singleShot(0, &d, &QDialog::reject);
    };
    w.AtualizarCaches();
    w.CarregarEmitentes();
    w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(kRazaoRN), Qt::MatchEndsWith));
    w.ConfigurarMDFe(*w.MDFeConsulta);
    Apontar(*w.MDFeConsulta);
    // The period covers 2025-03-05, the issue date Nota gives to every invoice.
    w.PaginaNFe->DConsultaNFe1->setDate(QDate(2025, 3, 1));
    w.PaginaNFe->DConsultaNFe2->setDate(QDate(2025, 3, 31));
    hostdb::utils::IniciarSelecao("NFE");
    hostdb::utils::LimparSelecao();
  }
  ~MDFeEmissaoTest() override {
    // The hook captures this fixture, and the printer outlives it; left in place, the next preview
    // would call into a destroyed object.
    plugin::ImpressoraDAMDFE().frxReport().OnPreview = nullptr;
    hostdb::utils::LimparSelecao();
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
  }
  // Checked here and not in the constructor because a fatal failure in SetUp stops the test body
  // from running.
  void SetUp() override { ASSERT_TRUE(autoridade_.Iniciada()); }

  static std::string Chave(int numero) {
    // The invoice number also serves as the last argument, so the key depends on the number alone.
    // A test can recompute the key of invoice 304 without reading the database.
    return foundation::GerarChaveAcesso(24, rtl::EncodeDate(2025, 3, 5), "11222333000181", 1, numero, 1, numero);
  }
  static std::string Nota(int numero, const char* status, const char* cnpj, const char* total, const char* peso) {
    return "INSERT INTO NFE (NUMERO, STATUS, PESSOA_F_J, CNPJ, UF_DESTINO, TOTAL_NFE, PESO_TOTAL, E_S, "
           "DATA_EMISSAO, EMITENTE, CHAVE) VALUES (" + std::to_string(numero) + ", '" + status + "', 'J', '" + cnpj +
           "', 'RN', " + total + ", " + peso + ", 'S', '2025-03-05', '" + kRazaoRN + "', '" + Chave(numero) + "')";
  }

  void Executar(const std::vector<std::string>& comandos) {
    vst_test::GravacaoTeste g(*w.AIBZendro);
    for (const std::string& c : comandos) g.Executar(c);
    // Without the commit neither the window's own queries nor isql, which connects separately,
    // would see the changes.
    g.tr.Commit();
  }

  // The component trusts the test CA and does not wait between its receipt queries.
  static void Apontar(mdfe::TVstMDFe& c) {
    c.Configuracoes().WebServices().SetArquivoCAs(vst_test::TestCerts::Get().Pem("ca"));
    c.Configuracoes().WebServices().SetTimeOut(15000);
    c.WebServices().RetRecepcao.Dormir = [](uint32_t) {};
  }

  // The issued-invoice page lists the period, every invoice is selected, and
  // the manifest dialog is prepared for them.
  std::unique_ptr<plugin::TFormMDFe> Preparar() {
    plugin::TPaginaNFeEmitidas& p = *w.PaginaNFe;
    // PrepararMDFe leaves this box ticked, as the first test checks. It is unticked here so that a
    // second call within one test starts from the same state as the first.
    p.CSelecao->setChecked(false);
    p.Consultar1Click();
    hostdb::utils::LimparSelecao();
    plugin::SelecaoTodosNFe(*p.Qry_NFe);
    auto f = plugin::PrepararMDFe(*w.PaginaNFe);
    // The dialog has a component of its own, apart from the page's MDFeConsulta, so it needs the
    // test settings as well. PrepararMDFe may also return null, which is why the pointer is
    // tested.
    if (f) Apontar(*f->MDFeEmissao);
    return f;
  }

  // A manifest sent through the dialog with the first driver and vehicle; its key.
  std::string Emitir() {
    // The button handlers are called directly, so an exception from them reaches the test instead
    // of becoming a prompt. An empty return means that no manifest was built; callers check for 44
    // characters.
    auto f = Preparar();
    f->CMotoristas->setCurrentIndex(0);
    f->BtAdicionarCondutorClick();
    f->CVeiculos->setCurrentIndex(0);
    f->BtEnviarClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    return f->MDFeEmissao->Manifestos().Count() > 0 ? f->MDFeEmissao->Manifestos()[0].NumID() : "";
  }

  std::string Arquivo(const std::string& chave) { return saida_ + "MDFe/" + chave + "-mdfe.xml"; }

  // isql-fb on the host database, the main window's connection closed meanwhile.
  std::map<std::string, std::string> Linha(const std::string& sql) {
    w.AIBZendro->SetConnected(false);
    QProcess p;
    p.start(QStringLiteral("isql-fb"),
            {"-q", "-ch", "UTF8", "-user", "SYSDBA", QString::fromStdString(bancos_.Host())});
    p.write(QByteArray::fromStdString("SET LIST ON;\n" + sql + ";\n"));
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    std::map<std::string, std::string> r;
    // With SET LIST ON, isql prints one column per line, the name first and then the padded value,
    // so "NUMERO    11" becomes r["NUMERO"] = "11". Rows are not kept apart: a second row would
    // overwrite the first, so queries must return a single row.
    for (const std::string& l : rtl::Split(p.readAllStandardOutput().toStdString(), '\n')) {
      const size_t esp = l.find(' ');
      if (esp != std::string::npos) r[l.substr(0, esp)] = rtl::Trim(l.substr(esp));
    }
    w.AIBZendro->SetConnected(true);
    return r;
  }

  // The manifest's row listed on the page, the list on it.
  bool NaLista(const std::string& chave) {
    // The list is queried again on each call, so it reflects what was just written. When the key
    // is found, Locate also leaves the cursor on that row, and the page's commands act on it;
    // tests therefore call this to select a manifest as well as to look for it.
    w.PaginaMDFe->BtConsultarMDFeClick();
    return w.PaginaMDFe->Qry_MDFe->Locate("CHAVE", rtl::Variant(chave));
  }

  std::vector<std::string> NaoEncerrados() {
    // Asks the authority, not the database, which manifests of the issuer are still open.
    // Comparing this with the rows shows whether the two sides agree.
    auto& naoEnc = w.MDFeConsulta->WebServices().ConsMDFeNaoEnc;
    naoEnc.CNPJ = "11222333000181";
    EXPECT_TRUE(naoEnc.Executar()) << naoEnc.MsgNaoEnc;
    std::vector<std::string> r;
    for (int i = 0; i < naoEnc.InfMDFe().Count(); ++i) r.push_back(naoEnc.InfMDFe()[i].chMDFe);
    return r;
  }

  // The member order matters. The clock comes first so that everything after it is built under the
  // fixed time, host_ precedes the database and the authority that are built from it, and the
  // window comes last so that it is destroyed before what it uses. The offset of -180 minutes is
  // UTC-3.
  rtl::ScopedClock relogio_{std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2025, 3, 10, 5, 30, 0), -180)};
  vst_test::HostTemporario host_;
  vst_test::BancosDemo bancos_{host_};
  mdfe::testing::AutoridadeMDFe autoridade_{host_.Path()};
  foundation::TTimeZoneModoDeteccao modo_;
  std::string texto_, saida_;
  int previas = 0;
  std::vector<std::pair<bool, bool>> marcas;  // cancelled and closed, as each preview saw them
  plugin::TFormPrincipal w{nullptr};
};

TEST_F(MDFeEmissaoTest, SelectedInvoicesBecomeAnAuthorisedRoadManifestThatIsThenClosed) {
  vst_test::PrompterNoEscopo prompter;
  auto f = Preparar();
  ASSERT_TRUE(f);
  EXPECT_TRUE(w.PaginaNFe->CSelecao->isChecked());

  // By municipality, the cancelled invoice left out, with the values the generator reads.
  QTreeWidget* arvore = f->LNFe;
  // Natal holds invoices 301 and 302, and Mossoró holds 304.
  ASSERT_EQ(arvore->topLevelItemCount(), 2);
  EXPECT_EQ(arvore->topLevelItem(0)->text(0).toStdString(), kNatal);
  ASSERT_EQ(arvore->topLevelItem(0)->childCount(), 2);
  const QTreeWidgetItem* primeira = arvore->topLevelItem(0)->child(0);
  EXPECT_EQ(primeira->text(0).toStdString(), Chave(301));
  // The stored 1200000.50 appears in Brazilian format, with dots for thousands and a comma for
  // decimals.
  EXPECT_EQ(primeira->child(0)->text(0).toStdString(), "TOTAL = 1.200.000,50");
  EXPECT_EQ(primeira->child(1)->text(0).toStdString(), "PESO = 1.500,50");
  EXPECT_EQ(arvore->topLevelItem(1)->text(0).toStdString(), "2408003 | Mossoró");
  EXPECT_EQ(f->CUFDest->count(), 1);
  EXPECT_EQ(f->CUFDest->currentText().toStdString(), "RN");
  // The issuer's last number in the demo data is 10, so the dialog proposes 10 + 1.
  EXPECT_EQ(f->ENumero->text().toStdString(), "11");
  // The remembered drivers (the active ones) and vehicles.
  EXPECT_EQ(f->CMotoristas->count(), 2);
  // Two drivers are offered but none is preselected, so the tests that send must pick one first.
  EXPECT_EQ(f->CMotoristas->currentIndex(), -1);
  EXPECT_EQ(f->CVeiculos->count(), 2);

  f->CMotoristas->setCurrentIndex(f->CMotoristas->findText(QString::fromUtf8("JOSÉ CARLOS MOTORISTA")));
  EXPECT_EQ(f->ECPF->text().toStdString(), "52998224725");
  f->BtAdicionarCondutorClick();
  // The second press with the same driver warns and leaves the list at one entry.
  prompter->Espera(TTipoPrompt::Aviso, "CPF/Motorista já inserido");
  f->BtAdicionarCondutorClick();
  EXPECT_EQ(f->LCondutores->count(), 1);
  f->CVeiculos->setCurrentIndex(f->CVeiculos->findText("QGH4C56"));
  EXPECT_EQ(f->Veiculo.proprietario, "TRANSPORTES SERTÃO LTDA");
  EXPECT_EQ(f->Veiculo.capacidadeKg, 5000);

  f->MInfo->setPlainText("CARGA FRÁGIL\n\nENTREGA PELA MANHÃ\n");
  f->BtEnviarClick();
  ASSERT_EQ(f->result(), QDialog::Accepted);
  // Each line break of the editor becomes CR LF, and the empty line and the final break are kept.
  EXPECT_EQ(f->MDFeEmissao->Manifestos()[0].MDFe().infAdic.infCpl, "CARGA FRÁGIL\r\n\r\nENTREGA PELA MANHÃ\r\n");
  const std::string chave = f->MDFeEmissao->Manifestos()[0].NumID();
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(f->MDFeEmissao->Manifestos()[0].cStat(), 100);
  EXPECT_EQ(previas, 1) << "the authorised manifest's DAMDFE is shown";

  // The processed manifest, valid against the official schema, for the configured environment.
  const std::string arquivo = Arquivo(chave);
  ASSERT_TRUE(rtl::FileExists(arquivo)) << arquivo;
  QProcess xmllint;
  // An external validator is used, so the check does not depend on the component's own reading of
  // the schema; exit code 0 means valid.
  xmllint.start("xmllint", {"--noout", "--schema", VST_SCHEMAS_DIR "/procMDFe_v3.00.xsd",
                            QString::fromStdString(arquivo)});
  ASSERT_TRUE(xmllint.waitForFinished(60000));
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
  const std::string xml = rtl::ReadFileBytes(arquivo);
  // In this standard, 2 is the test environment and 1 is production.
  EXPECT_NE(xml.find("<tpAmb>2</tpAmb>"), std::string::npos);
  EXPECT_NE(xml.find("<nMDF>11</nMDF>"), std::string::npos);
  EXPECT_NE(xml.find("<placa>QGH4C56</placa>"), std::string::npos);

  // The row and the issuer's number, read by isql.
  std::map<std::string, std::string> linha = Linha("select * from mdfe");
  EXPECT_EQ(linha["NUMERO"], "11");
  EXPECT_EQ(linha["CHAVE"], chave);
  EXPECT_EQ(linha["STATUS"], "AUTORIZADO");
  EXPECT_EQ(linha["PROTOCOLO"], f->MDFeEmissao->Manifestos()[0].MDFe().procMDFe.nProt);
  EXPECT_EQ(linha["MOTORISTA"], "JOSÉ CARLOS MOTORISTA");
  EXPECT_EQ(linha["CPF_MOTORISTA"], "52998224725");
  EXPECT_EQ(linha["UF_DESCARREGAMENTO"], "RN");
  EXPECT_EQ(linha["EMITENTE"], kRazaoRN);
  EXPECT_EQ(linha["CPF_CNPJ_EMITENTE"], "11222333000181");
  // The sums over invoices 301, 302 and 304: 1200150.75 in value and 1512.5 in weight.
  EXPECT_EQ(rtl::StrToFloat(linha["TOTAL"]), 1200150.75);
  EXPECT_EQ(rtl::StrToFloat(linha["PESO"]), 1512.5);
  EXPECT_EQ(Linha("select numero_mdfe from emitente_nfe where cd = 'CORVAN'")["NUMERO_MDFE"], "11");
  // The dialog is gone before the page's commands run, so what follows works from the saved file
  // and the database.
  f.reset();

  // "Imprimir" shows the row's DAMDFE; as a PDF it carries the key as text and as its bar code.
  ASSERT_TRUE(NaLista(chave));
  w.PaginaMDFe->MenuItem6Click();
  EXPECT_EQ(previas, 2);
  EXPECT_EQ(w.MDFeConsulta->Manifestos().Count(), 0);
  // Printing left the component's list empty, as checked just above, so the file is loaded again
  // for the PDF.
  ASSERT_TRUE(w.MDFeConsulta->Manifestos().LoadFromFile(arquivo));
  plugin::ImpressoraDAMDFE().ImprimirPDF();
  w.MDFeConsulta->Manifestos().Clear();
  const std::string pdf = host_ / ("Report/" + chave + "-mdfe.pdf");
  ASSERT_TRUE(rtl::FileExists(pdf)) << pdf;
  report_test::Keep(pdf);
  const std::string texto = report_test::PdfText(pdf);
  // The driver's name is expected without its accent, because the manifest carries plain letters.
  // The last item, the key of invoice 304, shows that the second municipality's invoice is printed
  // too.
  for (const std::string& s : {foundation::FormatarChaveAcesso(chave), std::string("JOSE CARLOS MOTORISTA"),
                               std::string("QGH4C56"), std::string("SEM VALOR FISCAL"),
                               foundation::FormatarChaveAcesso(Chave(304))})
    EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;
  const std::vector<std::string> codigos = report_test::ReadBarcodes(pdf, 1, host_.Path());
  EXPECT_NE(std::find(codigos.begin(), codigos.end(), "CODE-128:" + chave), codigos.end()) << rtl::Join(codigos, "\n");

  // Closed from the list: the unloading municipalities of its final state are offered.
  ASSERT_TRUE(NaLista(chave));
  EXPECT_EQ(NaoEncerrados(), std::vector<std::string>{chave});
  // The script follows the order of the prompts: first the municipality, then the result of the
  // event.
  prompter->Espera(TTipoPrompt::Escolha, "Informe o município de encerramento:", {true, kNatal});
  prompter->EsperaComeco(TTipoPrompt::Aviso, "Motivo: ");
  w.PaginaMDFe->Encerrar1Click();
  const std::vector<plugin::TPrompt>& vistos = prompter->vistos;
  // The three prompts are the duplicate driver warning, the choice of municipality and the event's
  // result, so the choice is the last but one.
  ASSERT_GE(vistos.size(), 3u);
  // As the manifest carries the names.
  EXPECT_EQ(vistos[vistos.size() - 2].itens, (std::vector<std::string>{kNatal, "2408003 | Mossoro"}));
  EXPECT_NE(vistos.back().texto.find("Tipo de Evento: 110112"), std::string::npos) << vistos.back().texto;
  EXPECT_NE(vistos.back().texto.find("Chave: " + chave), std::string::npos);
  // The closing must show in three places: the row leaves the list, the authority has nothing
  // open, and the status changes in the database.
  EXPECT_FALSE(NaLista(chave));
  EXPECT_TRUE(NaoEncerrados().empty());
  EXPECT_EQ(Linha("select status from mdfe")["STATUS"], "ENCERRADO");
}

// The protocol query after the authorisation answers an HTML page, and the
// issuer's number is refused once: nothing is written, the user is told which
// manifest and what was not recorded; the next press writes the row (from the
// authorisation's protocol) and the number together, without sending again.
TEST_F(MDFeEmissaoTest, AnAuthorisedManifestIsWrittenOnceWhateverTheQueryAndTheDatabaseSay) {
  // This scenario stays until ClearScenarios at the end, so the query answers HTML on the second
  // press as well.
  ASSERT_TRUE(autoridade_.Processo().Scenario("html 200 path=/SVRS/MDFeConsulta"));
  // The exception is created and committed first because the trigger's body names it.
  Executar({"CREATE EXCEPTION E_RECUSA 'emitente bloqueado'"});
  Executar({"CREATE TRIGGER T_RECUSA FOR EMITENTE_NFE BEFORE UPDATE AS BEGIN EXCEPTION E_RECUSA; END"});
  vst_test::PrompterNoEscopo prompter;
  auto f = Preparar();
  ASSERT_TRUE(f);
  f->CMotoristas->setCurrentIndex(0);
  f->BtAdicionarCondutorClick();
  f->CVeiculos->setCurrentIndex(0);
  prompter->EsperaComeco(TTipoPrompt::Erro, "O MDF-e 11 (chave ");
  f->BtEnviarClick();
  ASSERT_EQ(prompter->vistos.size(), 1u);
  const std::string& texto = prompter->vistos[0].texto;
  EXPECT_NE(texto.find("foi autorizado, mas o banco de dados não gravou a linha do MDF-e e o último número de "
                       "MDF-e do emitente."),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("emitente bloqueado"), std::string::npos) << texto;
  EXPECT_NE(f->result(), QDialog::Accepted);
  // The trigger refuses only the update of the issuer, yet the manifest's row is missing as well.
  // This is how the test sees that row and number stand or fall together: no row, and the number
  // still 10.
  EXPECT_TRUE(Linha("select count(*) as n from mdfe")["N"] == "0");
  EXPECT_EQ(Linha("select numero_mdfe from emitente_nfe where cd = 'CORVAN'")["NUMERO_MDFE"], "10");

  Executar({"DROP TRIGGER T_RECUSA"});
  // The same dialog is used again, still holding the authorised manifest; only the trigger has
  // gone.
  f->BtEnviarClick();
  ASSERT_EQ(f->result(), QDialog::Accepted);
  const std::string chave = f->MDFeEmissao->Manifestos()[0].NumID();
  std::map<std::string, std::string> linha = Linha("select * from mdfe");
  EXPECT_EQ(linha["CHAVE"], chave);
  EXPECT_EQ(linha["STATUS"], "AUTORIZADO");
  // The protocol can only come from the authorisation answer, since the query still returns HTML.
  EXPECT_EQ(linha["PROTOCOLO"], f->MDFeEmissao->Manifestos()[0].MDFe().procMDFe.nProt);
  EXPECT_EQ(Linha("select numero_mdfe from emitente_nfe where cd = 'CORVAN'")["NUMERO_MDFE"], "11");
  int envios = 0;
  // Each comparison adds 0 or 1, so this counts the posts to the reception service: one, although
  // the button was pressed twice.
  for (const auto& l : autoridade_.Processo().Log()) envios += l.path.ends_with("/MDFeRecepcao");
  EXPECT_EQ(envios, 1);
  // The log is written in Windows-1252, so it is converted before its accented text is compared.
  const std::string log = vst_test::LerWin1252(plugin::ArquivoLogErro());
  EXPECT_NE(log.find("O MDF-e 11 (chave " + chave + ") foi autorizado, mas o banco de dados"), std::string::npos);
  EXPECT_NE(log.find("a linha foi gravada pelo protocolo da autorização"), std::string::npos);
  ASSERT_TRUE(autoridade_.Processo().ClearScenarios());
}

// On the web-server road the row is replaced by one statement: a write the
// database refuses keeps the old row.
TEST_F(MDFeEmissaoTest, OnTheWebRoadARefusedRowKeepsTheOldOne) {
  vst_test::PrompterNoEscopo prompter;
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  Executar({"CREATE EXCEPTION E_RECUSA 'linha recusada'"});
  // Created only after Emitir has written the row, since it refuses inserts and updates alike.
  Executar({"CREATE TRIGGER T_RECUSA FOR MDFE BEFORE INSERT OR UPDATE AS BEGIN EXCEPTION E_RECUSA; END"});
  hostdb::test::WebServerDouble servidor;
  servidor.LoginPassword = "";
  // Switches the web road on and off through the plugin's settings file. The changes are held in
  // memory until UpdateFile writes them.
  const auto modoWeb = [&](const char* ativo) {
    rtl::TMemIniFile ini(hostdb::ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
    ini.WriteString(hostdb::kSecaoGeral, hostdb::kChaveWebServerActive, ativo);
    ini.WriteString(hostdb::kSecaoGeral, hostdb::kChaveURLBase, servidor.BaseUrl());
    ini.UpdateFile();
  };
  modoWeb("1");
  mdfe::TVstMDFe& c = *w.MDFeConsulta;
  c.Manifestos().Clear();
  ASSERT_TRUE(c.Manifestos().LoadFromFile(Arquivo(chave)));
  try {
    plugin::SalvarMDFe(*w.AIBZendro, c, false, true);
    ADD_FAILURE() << "the refused row looked written";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("linha recusada"), std::string::npos) << e.what();
  }
  c.Manifestos().Clear();
  std::vector<std::string> comandos;
  for (const auto& r : servidor.Requests())
    if (r.form.count("q")) comandos.push_back(r.form.at("q"));
  // A delete followed by an insert would be two commands, and a refusal of the second would lose
  // the old row. A single UPDATE OR INSERT either replaces the row or leaves it alone.
  ASSERT_EQ(comandos.size(), 1u);
  EXPECT_EQ(comandos[0].rfind("UPDATE OR INSERT INTO MDFE(", 0), 0u) << comandos[0];
  modoWeb("0");
  std::map<std::string, std::string> linha = Linha("select * from mdfe");
  EXPECT_EQ(linha["CHAVE"], chave);
  EXPECT_EQ(linha["STATUS"], "AUTORIZADO");
}

// "Atualizar" on a query answer that says nothing of the manifest: an error,
// and the authorised row stays as it was (never "OUTRO").
TEST_F(MDFeEmissaoTest, AQueryAnswerWithoutAStatusLeavesTheRowAsItWas) {
  vst_test::PrompterNoEscopo prompter;
  const std::string chave = Emitir();
  ASSERT_EQ(chave.size(), 44u);
  mdfe::TVstMDFe& c = *w.MDFeConsulta;
  // Stands in for the network. The answer is well-formed SOAP with HTTP 200 and no internal error,
  // so the transport succeeds and only the missing status can make the save fail.
  c.OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&, std::string& r,
                    int32_t& http, int32_t& interno) {
    r = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<mdfeConsultaMDFResult>em manutencao</mdfeConsultaMDFResult></soap:Body></soap:Envelope>";
    http = 200;
    interno = 0;
  };
  c.Manifestos().Clear();
  ASSERT_TRUE(c.Manifestos().LoadFromFile(Arquivo(chave)));
  try {
    plugin::SalvarMDFe(*w.AIBZendro, c, true, true);
    ADD_FAILURE() << "a row was written from an answer without status";
  } catch (const std::exception& e) {
    // A search anchored at position 0 returns 0 only when the message starts with this text.
    EXPECT_EQ(std::string(e.what()).rfind("A consulta do MDF-e " + chave + " não trouxe a situação do documento", 0),
              0u)
        << e.what();
  }
  c.OnTransmit = nullptr;
  c.Manifestos().Clear();
  EXPECT_EQ(Linha("select status from mdfe")["STATUS"], "AUTORIZADO");
}

TEST_F(MDFeEmissaoTest, ClosingByFileCancellingAndImporting) {
  vst_test::PrompterNoEscopo prompter;
  {
    // The block destroys this dialog before Emitir prepares its own.
    auto f = Preparar();
    prompter->EsperaComeco(TTipoPrompt::Aviso, "Status Serviço\ntpAmb: 2\nverAplic: ");
    f->BtStatusClick();
    // Code 107 means that the service is running. The second check expects dhRetorno to be blank
    // when the answer has no such time, instead of showing a zero date.
    EXPECT_NE(prompter->vistos.back().texto.find("\ncStat: 107\n"), std::string::npos) << prompter->vistos.back().texto;
    EXPECT_NE(prompter->vistos.back().texto.find("\ndhRetorno: \ntMed: "), std::string::npos)
        << prompter->vistos.back().texto;
  }
  const std::string primeira = Emitir();
  const std::string segunda = Emitir();
  ASSERT_EQ(segunda.size(), 44u);
  // The two manifests took the numbers 11 and 12.
  EXPECT_EQ(Linha("select numero_mdfe from emitente_nfe where cd = 'CORVAN'")["NUMERO_MDFE"], "12");

  // "Encerrar (XML)" closes the manifest of the chosen file, with the first one selected in the list.
  ASSERT_TRUE(NaLista(primeira));
  // The prompts are scripted in the order they appear: the file, the municipality, the result. The
  // selected row is the other manifest, so the checks below can tell which of the two was closed.
  prompter->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFe/MDFe", {true, Arquivo(segunda)});
  prompter->Espera(TTipoPrompt::Escolha, "Informe o município de encerramento:", {true, kNatal});
  prompter->EsperaComeco(TTipoPrompt::Aviso, "Motivo: ");
  w.PaginaMDFe->EncerrarXML1Click();
  EXPECT_FALSE(NaLista(segunda));
  EXPECT_TRUE(NaLista(primeira));
  EXPECT_EQ(NaoEncerrados(), std::vector<std::string>{primeira});

  // A justification the authority refuses leaves the row as it was; then the cancellation.
  ASSERT_TRUE(NaLista(primeira));
  prompter->Espera(TTipoPrompt::Entrada, "Justificativa", {true, "curta"});
  // "curta" has five characters and the standard asks for at least 15. The handler is called
  // directly, so the refusal arrives as an exception.
  EXPECT_ANY_THROW(w.PaginaMDFe->MenuItem7Click());
  EXPECT_TRUE(NaLista(primeira));
  prompter->Espera(TTipoPrompt::Entrada, "Justificativa", {true, "  Carga devolvida ao emitente  "});
  prompter->EsperaComeco(TTipoPrompt::Aviso, "Motivo: ");
  w.PaginaMDFe->MenuItem7Click();
  EXPECT_NE(prompter->vistos.back().texto.find("Tipo de Evento: 110111"), std::string::npos);
  EXPECT_FALSE(NaLista(primeira));
  EXPECT_EQ(Linha("select status from mdfe where chave = '" + primeira + "'")["STATUS"], "CANCELADO");
  EXPECT_EQ(Linha("select status from mdfe where chave = '" + segunda + "'")["STATUS"], "ENCERRADO");

  // "Imprimir (XML)" marks each by its saved event, and the marks end with the print.
  marcas.clear();
  for (const std::string& chave : {primeira, segunda}) {
    prompter->EsperaComeco(TTipoPrompt::AbrirArquivo, "", {true, Arquivo(chave)});
    w.PaginaMDFe->ImprimirXML1Click();
  }
  EXPECT_EQ(marcas, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
  // The printer is shared, so a mark left set would also appear on the next manifest printed.
  EXPECT_FALSE(plugin::ImpressoraDAMDFE().MDFeCancelada || plugin::ImpressoraDAMDFE().MDFeEncerrado);

  // Import: a file that is not a manifest is reported with its name; a manifest file writes its row.
  const std::string outro = host_ / "outro.xml";
  rtl::WriteFileBytes(outro, "<?xml version=\"1.0\"?><NFe/>");
  prompter->EsperaComeco(TTipoPrompt::Erro, "Erro:");
  w.PaginaMDFe->ImportarXMLMDFe(outro);
  EXPECT_NE(prompter->vistos.back().texto.find("\n" + outro), std::string::npos);
  // A chosen file with a DTD is refused before its manifest is read.
  rtl::WriteFileBytes(outro, "<?xml version=\"1.0\"?><!DOCTYPE MDFe [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
                             "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">&e;</MDFe>");
  prompter->EsperaComeco(TTipoPrompt::Erro, "Erro:O arquivo não pode ser lido: declaração DOCTYPE");
  w.PaginaMDFe->ImportarXMLMDFe(outro);
  // With the table emptied, the import has to insert the row, and the closed status cannot come
  // from an earlier one.
  Executar({"delete from mdfe"});
  w.PaginaMDFe->ImportarXMLMDFe(Arquivo(segunda));
  EXPECT_EQ(Linha("select status, numero from mdfe")["STATUS"], "ENCERRADO");
}

TEST_F(MDFeEmissaoTest, ALostAnswerIsAdoptedWhenTheDialogIsOpenedAgain) {
  // Each scenario spoils the exchange at a different point, through a closed connection, an
  // unusable answer, a delay or a lot that stays pending, while the authority has already received
  // the manifest.
  const char* const cenarios[] = {
      "after close path=/SVRS/MDFeRecepcao",     "after garbage path=/SVRS/MDFeRecepcao",
      "after truncated path=/SVRS/MDFeRetRecepcao", "after hang 5000 path=/SVRS/MDFeRecepcao",
      "pending forever path=/SVRS/MDFeRecepcao",
  };
  vst_test::PrompterNoEscopo prompter;
  int numero = 10;
  std::vector<std::string> chaves;
  for (const char* cenario : cenarios) {
    SCOPED_TRACE(cenario);
    ++numero;
    // The scenario applies once, so the reopened dialog talks to an authority that answers
    // normally.
    ASSERT_TRUE(autoridade_.Processo().ScenarioOnce(cenario));
    {
      auto f = Preparar();
      // Set after Preparar, which applies a limit of 15000 ms. With 2000 ms the hang of 5000 ms
      // runs past the limit; with 15000 ms the answer would still arrive.
      f->MDFeEmissao->Configuracoes().WebServices().SetTimeOut(2000);
      f->MDFeEmissao->Configuracoes().WebServices().SetTentativas(2);
      EXPECT_EQ(f->ENumero->text().toStdString(), std::to_string(numero));
      f->CMotoristas->setCurrentIndex(0);
      f->BtAdicionarCondutorClick();
      f->CVeiculos->setCurrentIndex(0);
      EXPECT_ANY_THROW(f->BtEnviarClick());  // the guard shows it as the send's error
      EXPECT_NE(f->result(), QDialog::Accepted);
    }
    autoridade_.Processo().ClearScenarios();
    // The dialog opened again (or the host restarted) proposes the same number: nothing is sent again.
    auto g = Preparar();
    prompter->EsperaComeco(TTipoPrompt::Informacao, "A MDF-e nº " + std::to_string(numero) + " (chave ");
    g->BtEnviarClick();
    EXPECT_EQ(g->result(), QDialog::Accepted);
    const std::string texto = prompter->vistos.back().texto;
    // "(chave " is 7 characters long, so the 44 digits of the key start right after it.
    const std::string chave = texto.substr(texto.find("(chave ") + 7, 44);
    chaves.push_back(chave);
    EXPECT_EQ(Linha("select count(*) from mdfe where chave = '" + chave + "'")["COUNT"], "1");
    EXPECT_EQ(Linha("select status from mdfe where chave = '" + chave + "'")["STATUS"], "AUTORIZADO");
    EXPECT_EQ(Linha("select numero_mdfe from emitente_nfe where cd = 'CORVAN'")["NUMERO_MDFE"], std::to_string(numero));
    const std::string arquivo = rtl::ReadFileBytes(Arquivo(chave));
    // The saved file must carry the protocol even though the answer to the first sending was lost.
    EXPECT_NE(arquivo.find("<protMDFe"), std::string::npos);
    EXPECT_NE(arquivo.find("<nProt>"), std::string::npos);
  }
  // One lot per manifest reached the authority; each is open once, with its row.
  size_t lotes = 0;
  for (auto& l : autoridade_.Processo().Log()) lotes += l.path.ends_with("/MDFeRecepcao");
  // Five scenarios give five lots, although the button was pressed ten times. The query for the
  // receipt ends in MDFeRetRecepcao and is not counted.
  EXPECT_EQ(lotes, std::size(cenarios));
  std::vector<std::string> abertos = NaoEncerrados();
  // Both lists are sorted because only their contents are compared, not the order in which the
  // authority reports them.
  std::sort(abertos.begin(), abertos.end());
  std::sort(chaves.begin(), chaves.end());
  EXPECT_EQ(abertos, chaves);
  EXPECT_EQ(Linha("select count(*) from mdfe")["COUNT"], std::to_string(std::size(cenarios)));
}

}  // namespace
#endif
