// E-mail of an issued invoice to the customer: an order of the demo database
// sent to the local authority, then its XML and DANFE mailed through a local
// SMTP server with STARTTLS.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "dfe/secret_store.h"
#include "envio_nfe_test_util.h"
#include "hostdb/controles_xp.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "plugin/issued_invoices/events/form_carta_correcao.h"
#include "plugin/issued_invoices/events/form_eventos.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/orders/emitir_nfe.h"
#include "plugin/orders/form_nfe.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_principal.h"
#include "prompter_roteirizado.h"
#include "rtl/ini.h"
#include "servidor_smtp_local.h"

namespace {

namespace fs = std::filesystem;
using plugin::TTipoPrompt;

// Runs the mail commands of the main window against a local authority and a local SMTP server. The
// constructor writes the mail account into the settings file, Emitir produces and lists one
// authorised invoice, and the tests then trigger a command and read the message the server
// received.
class EmailNFeTest : public vst_test::EnvioNFeTeste {
protected:
  EmailNFeTest() {
    AbrirJanelaRN(w);
    // The reject is queued and not called inside the handler, so it takes effect once the
    // preview's event loop runs. Without it the preview would wait for a user.
    plugin::ImpressoraDANFE().dmDanfe().frxReport().OnPreview = [](QDialog& d) {
      QTimer::singleShot(0, &d, &QDialog::reject);
    };
    // The key file must be in place before ProtegerSenhaEmail is called below.
    dfe::SetArquivoChaveSegredos(host_ / "segredos.chave");
    rtl::TMemIniFile ini(host_ / "Zendro.ini", rtl::TextEncoding::Win1252);
    ini.WriteString("Email", "Servidor", "127.0.0.1");
    // The port is known only once the server runs; smtp_ is a member, so it is already built when
    // this body starts.
    ini.WriteInteger("Email", "Porta", smtp_.Porta());
    ini.WriteString("Email", "Usuario", vst_test::kUsuarioSmtp);
    ini.WriteString("Email", "Senha", plugin::ProtegerSenhaEmail(vst_test::kSenhaSmtp));
    ini.WriteString("Email", "Remetente", vst_test::kUsuarioSmtp);
    ini.WriteString("Email", "CertificadosCA", vst_test::ServidorSmtpLocal::CA());
    ini.WriteString("Email", "CopiaPara", "arquivo@empresa.com.br");
    ini.UpdateFile();
  }
  // The DANFE printer is shared by the process and outlives this fixture. Its handler and its
  // component are detached here, in the destructor body, because w is destroyed right after it.
  ~EmailNFeTest() override {
    plugin::ImpressoraDANFE().dmDanfe().frxReport().OnPreview = nullptr;
    plugin::ImpressoraDANFE().SetVstNFe(nullptr);
    dfe::SetArquivoChaveSegredos("");
  }

  // Order 5001 issued as invoice 1001 through the dialog, then listed on the page.
  void Emitir() {
    // The ASSERTs in this method only leave the method itself, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    vst_test::PrompterNoEscopo p;
    std::unique_ptr<plugin::TFormNFe> f = DialogoPedido(w, 5001);
    ASSERT_TRUE(f);
    f->BtCriarClick();
    ASSERT_EQ(f->result(), QDialog::Accepted);
    w.ConfigurarNFe(*w.NfeConsulta);
    Apontar(*w.NfeConsulta);
    // Both ends of the period are the same day, so the single record expected below also shows
    // that the invoice carries the date 10 May 2024.
    w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 5, 10));
    w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 5, 10));
    w.PaginaNFe->Consultar1Click();
    ASSERT_EQ(1, w.PaginaNFe->Qry_NFe->RecordCount());
  }

  // `acao` on the first modal dialog of type D that the command opens.
  template <class D>
  void QuandoAbrir(std::function<void(D&)> acao) {
    // Owned by the window, so a timer whose dialog never appears goes away with it.
    auto* t = new QTimer(&w);
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, t, [t, acao] {
      if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
        // Stopped before the action runs, because a click in it may open further dialogs whose
        // event loop would fire this timer again. deleteLater keeps the timer and its captured
        // action alive until the action returns.
        t->deleteLater();
        t->stop();
        acao(*d);
      }
    });
    t->start();
  }

  vst_test::ServidorSmtpLocal smtp_{true};
  plugin::TFormPrincipal w{nullptr};
};

TEST_F(EmailNFeTest, InvoiceGoesToTheCustomerWithItsXmlAndDanfe) {
  ASSERT_NO_FATAL_FAILURE(Emitir());
  const std::string chave = w.PaginaNFe->Qry_NFe->FieldByName("CHAVE").AsString();
  w.ComandosNFe->EnviarporEmail1Click();

  ASSERT_EQ(1u, smtp_.Mensagens().size());
  EXPECT_EQ(1u, autoridade_.Pedidos("NFeConsultaProtocolo4").size()) << "the invoice is queried before it is sent";
  // The received attachments go into a folder of their own, apart from the files the application
  // writes.
  fs::create_directories(host_ / "recebido");
  const vst_test::EmailRecebido e = vst_test::LerEmail(smtp_.Mensagens()[0], host_ / "recebido");
  EXPECT_EQ("compras@potiguar.example", e.cabecalhos.at("To"));
  EXPECT_EQ("arquivo@empresa.com.br", e.cabecalhos.at("Cc"));
  EXPECT_EQ(0u, e.cabecalhos.at("Subject").find("NF-e Emitida por ")) << e.cabecalhos.at("Subject");
  const std::string corpo = e.cabecalhos.at("Corpo");
  // The protocol number is not known beforehand, so only the text up to its label is compared, and
  // it must start the body.
  EXPECT_EQ(0u, corpo.find("Segue Anexo Arquivo XML da NF-e e Danfe|Chave: " + chave + "|Protocolo :")) << corpo;
  EXPECT_NE(std::string::npos, corpo.find("|Mensagem automática. Não retornar|")) << corpo;
  ASSERT_EQ((std::vector<std::string>{chave + "-nfe.xml", chave + "-nfe.pdf"}), e.anexos);
  // The protNFe element shows that the customer gets the authorised document with its protocol,
  // not just the signed invoice.
  EXPECT_NE(std::string::npos, rtl::ReadFileBytes(host_ / ("recebido/" + chave + "-nfe.xml")).find("<protNFe"));
  QProcess pdftotext;
  // The last argument, a dash, makes pdftotext write to standard output, which is read below.
  pdftotext.start(QStringLiteral("pdftotext"), {QString::fromStdString(host_ / ("recebido/" + chave + "-nfe.pdf")),
                                                QStringLiteral("-")});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  EXPECT_NE(std::string::npos, pdftotext.readAllStandardOutput().toStdString().find("DANFE"));
  // The backup copy beside the invoice's file.
  const std::string arquivo = w.NfeConsulta->LocalizarArquivoNFe(chave);
  EXPECT_TRUE(rtl::FileExists(fs::path(arquivo).parent_path().string() + "/" + chave + "-Bck.xml"));
}

TEST_F(EmailNFeTest, ACustomerWithoutAnAddressIsToldSo) {
  ASSERT_NO_FATAL_FAILURE(Emitir());
  // Two blanks, not an empty value: an address of spaces must count as none.
  Executar({"UPDATE CLIENTES SET E_MAIL = '  ' WHERE CPF_CNPJ = '45678901000175'"});
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Erro, "E-mail não cadastrado");
    w.ComandosNFe->EnviarporEmail1Click();
    w.PaginaNFe->EnviarporEmail2->trigger();  // the event command stops without a word
  }
  // This address is filled in but has no dot in its domain, so it gets the other message, which
  // quotes it.
  Executar({"UPDATE CLIENTES SET E_MAIL = 'compras@potiguar' WHERE CPF_CNPJ = '45678901000175'"});
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Erro, "E-mail do cliente inválido: compras@potiguar");
    w.ComandosNFe->EnviarporEmail1Click();
  }
  EXPECT_TRUE(smtp_.Mensagens().empty());
}

TEST_F(EmailNFeTest, AnEventGoesWithItsFileAndItsPrint) {
  ASSERT_NO_FATAL_FAILURE(Emitir());
  const std::string chave = w.PaginaNFe->Qry_NFe->FieldByName("CHAVE").AsString();
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, "Deseja realmente criar Carta de Correção para essa NFe?");
    // Only the beginning is matched, since the date and time that follow change with each run.
    p->EsperaComeco(TTipoPrompt::Aviso, "Data/Hora: ");
    QuandoAbrir<plugin::TFormCartaCorrecao>([](plugin::TFormCartaCorrecao& f) {
      QTest::keyClicks(f.MCorrecao, QStringLiteral("peso bruto: onde se le 10 kg, leia-se 12 kg"));
      f.BtEnviar->click();
    });
    w.PaginaNFe->CartadeCorreo1->trigger();
  }
  QStringList itens;
  QuandoAbrir<plugin::TFormEventos>([&itens](plugin::TFormEventos& f) {
    // The entries are collected before the click, while the dialog is still open, and compared
    // after the command ends.
    for (int i = 0; i < f.CEventos->count(); ++i) itens << f.CEventos->itemText(i);
    f.BtImprimir->click();
  });
  w.PaginaNFe->EnviarporEmail2->trigger();
  EXPECT_EQ(QStringList{QStringLiteral("110110 - Carta de Correcao NS:1")}, itens);

  ASSERT_EQ(1u, smtp_.Mensagens().size());
  fs::create_directories(host_ / "recebido");
  const vst_test::EmailRecebido e = vst_test::LerEmail(smtp_.Mensagens()[0], host_ / "recebido");
  EXPECT_EQ("compras@potiguar.example", e.cabecalhos.at("To"));
  EXPECT_EQ("arquivo@empresa.com.br", e.cabecalhos.at("Cc"));
  EXPECT_EQ(0u, e.cabecalhos.at("Corpo").find("Chave: " + chave + "|Protocolo :")) << e.cabecalhos.at("Corpo");
  // The file name is built from the event type, the access key and the sequence in two digits, 6 +
  // 44 + 2 = 52 characters; the 01 is the NS:1 of the list.
  const std::string id = "110110" + chave + "01";
  ASSERT_EQ((std::vector<std::string>{id + "-procEventoNFe.xml", id + "-procEventoNFe.pdf"}), e.anexos);
  // Lowercased first, so the check does not depend on the case in which the correction is stored.
  EXPECT_NE(std::string::npos,
            rtl::LowerCase(rtl::ReadFileBytes(host_ / ("recebido/" + id + "-procEventoNFe.xml"))).find("leia-se 12 kg"));
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"),
                  {QString::fromStdString(host_ / ("recebido/" + id + "-procEventoNFe.pdf")), QStringLiteral("-")});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  EXPECT_NE(std::string::npos, pdftotext.readAllStandardOutput().toStdString().find("LEIA-SE 12 KG"));

  // An event whose file is not there.
  fs::remove(host_ / ("docs/Evento/CCe/" + id + "-procEventoNFe.xml"));
  vst_test::PrompterNoEscopo p;
  p->Espera(TTipoPrompt::Aviso, "Arquivo de evento não encontrado");
  QuandoAbrir<plugin::TFormEventos>([](plugin::TFormEventos& f) { f.BtImprimir->click(); });
  w.PaginaNFe->EnviarporEmail2->trigger();
  // Still the one message from the first send: the missing file ended the command with a warning
  // and no mail.
  EXPECT_EQ(1u, smtp_.Mensagens().size());
}

}  // namespace
#endif
