/*
 * Sends mail with plugin::TCorreioSmtp to an SMTP server run by the test and reads back what
 * arrived. Conta points an account at that server and its CA, Preparar fills a message with two
 * recipients and two attachments, and each test then changes one thing before Enviar. The other
 * tests cover refused connections, address and header checks, and reading the account from the
 * settings file.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dfe/secret_store.h"
#include "foundation/vst_dfe_exception.h"
#include "plugin/services/correio_smtp.h"
#include "plugin_test_util.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "servidor_smtp_local.h"

namespace {

using vst_test::ServidorSmtpLocal;

plugin::TContaEmail Conta(int porta) {
  plugin::TContaEmail c;
  c.servidor = "127.0.0.1";
  c.porta = porta;
  c.usuario = vst_test::kUsuarioSmtp;
  c.senha = vst_test::kSenhaSmtp;
  c.remetente = vst_test::kUsuarioSmtp;
  c.nomeRemetente = "Faturação Demo";
  c.certificadosCA = ServidorSmtpLocal::CA();
  return c;
}

class CorreioSmtpTest : public ::testing::Test {
protected:
  void Preparar(plugin::TCorreioSmtp& m, int porta) {
    m.Conta = Conta(porta);
    m.AdicionarDestinatario("contador@escritorio.com.br");
    m.AdicionarCC("copia@empresa.com.br");
    m.SetAssunto("NF-e Emitida por DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA");
    m.SetCorpo("Segue Anexo Arquivo XML da NF-e e Danfe\r\nMensagem automática. Não retornar\r\n");
    // This stream dies when Preparar returns, before Enviar runs, so the message has to hold the
    // content itself by then.
    std::stringstream xml("<nfeProc>ç</nfeProc>");
    m.AnexarStream(xml, "2403-nfe.xml");
    // The length 12 is given because the content has a zero byte, which would end a plain C
    // string: 9 characters up to the line break plus 3 binary bytes.
    rtl::WriteFileBytes(host / "relatório.pdf", std::string("%PDF-1.4\n\x00\x01\xff", 12));
    m.AnexarArquivo(host / "relatório.pdf");
  }
  vst_test::HostTemporario host;
};

TEST_F(CorreioSmtpTest, MessageArrivesOverStartTlsWithItsAttachments) {
  ServidorSmtpLocal servidor(true);
  plugin::TCorreioSmtp m;
  Preparar(m, servidor.Porta());
  m.Prioridade = 2;
  m.Enviar();

  ASSERT_EQ(1u, servidor.Mensagens().size());
  EXPECT_EQ("LOGIN faturamento@empresa.com.br ok tls\n", servidor.LogAutenticacao());
  const std::string envelope = rtl::ReadFileBytes(servidor.Mensagens()[0]);
  // The envelope must name the Cc address too, since a Cc header alone delivers nothing.
  EXPECT_NE(std::string::npos,
            envelope.find("X-Envelope-To: contador@escritorio.com.br,copia@empresa.com.br"));
  const vst_test::EmailRecebido e = vst_test::LerEmail(servidor.Mensagens()[0], host.Path());
  EXPECT_EQ("NF-e Emitida por DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA", e.cabecalhos.at("Subject"));
  EXPECT_EQ("Faturação Demo <faturamento@empresa.com.br>", e.cabecalhos.at("From"));
  EXPECT_EQ("contador@escritorio.com.br", e.cabecalhos.at("To"));
  EXPECT_EQ("copia@empresa.com.br", e.cabecalhos.at("Cc"));
  EXPECT_EQ("2 (High)", e.cabecalhos.at("X-Priority"));
  // The reader shows each line break of the body as a bar.
  EXPECT_EQ("Segue Anexo Arquivo XML da NF-e e Danfe|Mensagem automática. Não retornar|", e.cabecalhos.at("Corpo"));
  ASSERT_EQ((std::vector<std::string>{"2403-nfe.xml", "relatório.pdf"}), e.anexos);
  EXPECT_EQ("<nfeProc>ç</nfeProc>", rtl::ReadFileBytes(host / "2403-nfe.xml"));
  EXPECT_EQ(std::string("%PDF-1.4\n\x00\x01\xff", 12), rtl::ReadFileBytes(host / "relatório.pdf"));
}

TEST_F(CorreioSmtpTest, NothingIsSentWithoutTlsOrTrustOrTheRightPassword) {
  {
    ServidorSmtpLocal claro(false);  // offers no STARTTLS
    plugin::TCorreioSmtp m;
    Preparar(m, claro.Porta());
    EXPECT_THROW(m.Enviar(), foundation::EVstDFeException);
    EXPECT_TRUE(claro.Mensagens().empty());
    EXPECT_EQ("", claro.LogAutenticacao()) << "the password never goes out in clear";
  }
  ServidorSmtpLocal servidor(true);
  plugin::TCorreioSmtp semConfianca;
  Preparar(semConfianca, servidor.Porta());
  semConfianca.Conta.certificadosCA = "";  // the system's roots do not know the test CA
  EXPECT_THROW(semConfianca.Enviar(), foundation::EVstDFeException);
  plugin::TCorreioSmtp senhaErrada;
  Preparar(senhaErrada, servidor.Porta());
  senhaErrada.Conta.senha = "outra";
  EXPECT_THROW(senhaErrada.Enviar(), foundation::EVstDFeException);
  EXPECT_TRUE(servidor.Mensagens().empty());
  // The one login line comes from the wrong password. The attempt without a trusted CA left none,
  // so it ended before the password was offered.
  EXPECT_EQ("LOGIN faturamento@empresa.com.br falha tls\n", servidor.LogAutenticacao());
}

TEST_F(CorreioSmtpTest, AddressesAndSettingsAreCheckedBeforeConnecting) {
  // The line break and the angle brackets matter most here: either could add a command or a header
  // to the SMTP dialogue if it got through.
  struct Caso {
    const char* endereco;
    bool valido;
  } casos[] = {
      {"cliente@loja.com.br", true},   {"joao.silva+nfe@loja-a.com", true}, {"", false},
      {"semarroba.com", false},        {"a@b", false},                       {"a@@b.com", false},
      {"a b@c.com", false},            {"a@c.com\r\nBcc: x@y.com", false},  {"<a@c.com>", false},
      {".a@c.com", false},             {"a@-c.com", false},                  {"joão@c.com", false},
  };
  for (const Caso& c : casos) EXPECT_EQ(c.valido, plugin::EnderecoEmailValido(c.endereco)) << c.endereco;

  plugin::TCorreioSmtp m;
  Preparar(m, 1);
  // Adding a bad address raises nothing; the error comes from Enviar.
  m.AdicionarDestinatario("x@y.com\r\nRCPT TO:<z@w.com>");
  EXPECT_THROW(m.Enviar(), foundation::EVstDFeException);
  m.LimparMensagem();
  m.AdicionarDestinatario("a@b.com");
  // A subject or sender name taken from a document stays one header.
  m.SetAssunto("NF-e Emitida por LOJA\r\nBcc: x@y.com");
  m.Conta.nomeRemetente = "Loja \"A\", <filial>\r\nBcc: z@w.com";
  const std::string texto = m.MontarMensagem();
  EXPECT_EQ(std::string::npos, texto.find("\r\nBcc:")) << texto;
  // CR and LF each turn into one space, hence the two spaces before Bcc, and the text stays inside
  // the subject.
  EXPECT_NE(std::string::npos, texto.find("Subject: NF-e Emitida por LOJA  Bcc: x@y.com\r\n")) << texto;
  // The name holds quotes, a comma, angle brackets and a line break, so it travels as a base64
  // encoded word in which none of them can act as header syntax.
  EXPECT_NE(std::string::npos, texto.find("From: =?UTF-8?B?")) << texto;
  m.Conta.servidor = "smtp.exemplo.com/../x";
  EXPECT_THROW(m.Enviar(), foundation::EVstDFeException);
  // A missing file is reported when it is attached, with the file error and not the mail one.
  EXPECT_THROW(m.AnexarArquivo(host / "nao-existe.pdf"), rtl::EInOutError);
}

TEST_F(CorreioSmtpTest, AccountIsReadFromTheSettingsWithItsPasswordProtected) {
  // The key file has to be set before ProtegerSenhaEmail encrypts with it, and LerContaEmail needs
  // the same key to decrypt.
  dfe::SetArquivoChaveSegredos(host / "segredos.chave");
  {
    rtl::TMemIniFile ini(host / "Zendro.ini", rtl::TextEncoding::Win1252);
    ini.WriteString("Email", "Servidor", "smtp.empresa.com.br");
    ini.WriteString("Email", "Usuario", "faturamento@empresa.com.br");
    ini.WriteString("Email", "Senha", plugin::ProtegerSenhaEmail("segredo"));
    ini.WriteString("Email", "Remetente", "faturamento@empresa.com.br");
    ini.WriteString("Email", "NomeRemetente", "Faturamento");
    ini.UpdateFile();
  }
  EXPECT_EQ(std::string::npos, rtl::ReadFileBytes(host / "Zendro.ini").find("segredo"));
  const plugin::TContaEmail c = plugin::LerContaEmail();
  EXPECT_EQ("smtp.empresa.com.br", c.servidor);
  // The settings above hold no port, so this is the default; the copy address likewise comes back
  // empty.
  EXPECT_EQ(587, c.porta);
  EXPECT_EQ("segredo", c.senha);
  EXPECT_EQ("Faturamento", c.nomeRemetente);
  EXPECT_EQ("", c.copiaPara);
  // The key path outlives the test object, so it is put back for the tests that follow.
  dfe::SetArquivoChaveSegredos("");
}

}  // namespace
