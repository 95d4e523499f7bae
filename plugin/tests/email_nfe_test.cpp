// E-mail of an issued invoice to the customer: an order of the demo database
// sent to the local authority, then its XML and DANFE mailed through a local
// SMTP server with STARTTLS.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QTimer>
#include <filesystem>

#include "dfe/secret_store.h"
#include "envio_nfe_test_util.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "plugin/estado.h"
#include "plugin/impressoras.h"
#include "plugin/main/comandos_nfe_emitidas.h"
#include "plugin/main/form_nfe.h"
#include "plugin/main/emitir_nfe.h"
#include "plugin/main/form_principal.h"
#include "plugin/main/pagina_nfe_emitidas.h"
#include "prompter_roteirizado.h"
#include "rtl/ini.h"
#include "servidor_smtp_local.h"

namespace {

namespace fs = std::filesystem;
using plugin::TTipoPrompt;

class EmailNFeTest : public vst_test::EnvioNFeTeste {
protected:
  EmailNFeTest() {
    fs::create_directory_symlink(VST_SCHEMAS_DIR, host_ / "Schemas");
    const auto& c = vst_test::TestCerts::Get();
    Executar({"UPDATE EMITENTE_NFE SET CERTIFICADO_CAMINHO = '" + c.Pfx("ecnpj") + "', CERTIFICADO_SENHA = '" +
              vst_test::kSenhaCertificados + "', CAMINHO_RESPOSTA = '" + host_.Path() + "docs' WHERE CD = 'CORVAN'"});
    plugin::Estado().motoristaPadrao.clear();
    plugin::Estado().veiculoPadrao.clear();
    plugin::Estado().danfeDireto = false;
    fs::create_directory(host_ / "Report");
    for (const char* t : {"DANFeRetrato.fr3", "EVENTOS.fr3"})
      fs::copy_file(std::string(VST_SOURCE_DIR "/share/Report/") + t, host_ / ("Report/" + std::string(t)));
    plugin::ConfigurarImpressoraDANFE(danfe);
    danfe.dmDanfe().frxReport().OnPreview = [](QDialog& d) { QTimer::singleShot(0, &d, &QDialog::reject); };
    dfe::SetArquivoChaveSegredos(host_ / "segredos.chave");
    rtl::TMemIniFile ini(host_ / "Zendro.ini", rtl::TextEncoding::Win1252);
    ini.WriteString("Email", "Servidor", "127.0.0.1");
    ini.WriteInteger("Email", "Porta", smtp_.Porta());
    ini.WriteString("Email", "Usuario", vst_test::kUsuarioSmtp);
    ini.WriteString("Email", "Senha", plugin::ProtegerSenhaEmail(vst_test::kSenhaSmtp));
    ini.WriteString("Email", "Remetente", vst_test::kUsuarioSmtp);
    ini.WriteString("Email", "CertificadosCA", vst_test::ServidorSmtpLocal::CA());
    ini.WriteString("Email", "CopiaPara", "arquivo@empresa.com.br");
    ini.UpdateFile();

    w.ConectarBancos(bancos_.Host(), "SYSDBA", "");
    w.AtualizarCaches();
    w.CarregarEmitentes();
    w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(vst_test::kRazaoRN), Qt::MatchEndsWith));
  }
  ~EmailNFeTest() override {
    danfe.dmDanfe().frxReport().OnPreview = nullptr;
    dfe::SetArquivoChaveSegredos("");
  }

  // Order 5001 issued as invoice 1001 through the dialog, then listed on the page.
  void Emitir() {
    vst_test::PrompterNoEscopo p;
    w.ConsultarPedidos(5001, w.ChaveEmitente());
    w.ConsultarProdutosPedido();
    std::unique_ptr<plugin::TFormNFe> f = plugin::PrepararNFePedido(w);
    ASSERT_TRUE(f);
    autoridade_.Apontar(*f->NfeEmissao);
    f->NfeEmissao->Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
    f->NfeEmissao->WebServices().RetRecepcao.Dormir = [](uint32_t) {};
    f->BtCriarClick();
    ASSERT_EQ(f->result(), QDialog::Accepted);
    w.ConfigurarNFe(*w.NfeConsulta);
    autoridade_.Apontar(*w.NfeConsulta);
    w.NfeConsulta->Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzPCN);
    w.DConsultaNFe1->setDate(QDate(2024, 5, 10));
    w.DConsultaNFe2->setDate(QDate(2024, 5, 10));
    w.PaginaNFe->Consultar1Click();
    ASSERT_EQ(1, w.PaginaNFe->Qry_NFe->RecordCount());
  }

  vst_test::ServidorSmtpLocal smtp_{true};
  plugin::TFormPrincipal w{nullptr};
  nfe::TVstNFeDANFEFR& danfe = plugin::ImpressoraDANFE();
};

TEST_F(EmailNFeTest, InvoiceGoesToTheCustomerWithItsXmlAndDanfe) {
  ASSERT_NO_FATAL_FAILURE(Emitir());
  const std::string chave = w.PaginaNFe->Qry_NFe->FieldByName("CHAVE").AsString();
  w.ComandosNFe->EnviarporEmail1Click();

  ASSERT_EQ(1u, smtp_.Mensagens().size());
  EXPECT_EQ(1u, autoridade_.Pedidos("NFeConsultaProtocolo4").size()) << "the invoice is queried before it is sent";
  fs::create_directories(host_ / "recebido");
  const vst_test::EmailRecebido e = vst_test::LerEmail(smtp_.Mensagens()[0], host_ / "recebido");
  EXPECT_EQ("compras@potiguar.example", e.cabecalhos.at("To"));
  EXPECT_EQ("arquivo@empresa.com.br", e.cabecalhos.at("Cc"));
  EXPECT_EQ(0u, e.cabecalhos.at("Subject").find("NF-e Emitida por ")) << e.cabecalhos.at("Subject");
  const std::string corpo = e.cabecalhos.at("Corpo");
  EXPECT_EQ(0u, corpo.find("Segue Anexo Arquivo XML da NF-e e Danfe|Chave: " + chave + "|Protocolo :")) << corpo;
  EXPECT_NE(std::string::npos, corpo.find("|Mensagem automática. Não retornar|")) << corpo;
  ASSERT_EQ((std::vector<std::string>{chave + "-nfe.xml", chave + "-nfe.pdf"}), e.anexos);
  EXPECT_NE(std::string::npos, rtl::ReadFileBytes(host_ / ("recebido/" + chave + "-nfe.xml")).find("<protNFe"));
  QProcess pdftotext;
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
  Executar({"UPDATE CLIENTES SET E_MAIL = '  ' WHERE CPF_CNPJ = '45678901000175'"});
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Erro, "E-mail não cadastrado");
    w.ComandosNFe->EnviarporEmail1Click();
  }
  Executar({"UPDATE CLIENTES SET E_MAIL = 'compras@potiguar' WHERE CPF_CNPJ = '45678901000175'"});
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Erro, "E-mail do cliente inválido: compras@potiguar");
    w.ComandosNFe->EnviarporEmail1Click();
  }
  EXPECT_TRUE(smtp_.Mensagens().empty());
}

}  // namespace
#endif
