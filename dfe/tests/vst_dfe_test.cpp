// The component base: saving files, the log and error path, the e-mail slot
// and the links to mail and integrator components.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dfe/vst_dfe.h"
#include "family_doubles.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "ssl_test_util.h"

namespace {

using foundation::EVstDFeException;

// Gives each test a fresh folder and component. The handler keeps every line it receives and
// answers with tratar_; while that is false an error is logged and then thrown, once it is true
// the error counts as handled and nothing is thrown.
class VstDFeTest : public ::testing::Test {
protected:
  void SetUp() override {
    nfe_.Configuracoes().Arquivos().SetPathSalvar(dir_ / "docs");
    nfe_.OnGerarLog = [this](const std::string& linha, bool& tratado) {
      log_.push_back(linha);
      tratado = tratar_;
    };
  }
  std::string Ler(const std::string& f) { return rtl::ReadFileBytes(f); }

  vst_test::TempDir dir_;
  vst_test::TVstNFeTeste nfe_;
  std::vector<std::string> log_;
  bool tratar_ = false;
};

// What SalvarArquivo puts in front of a text that does not already declare UTF-8. No line break
// follows it, so the checks can simply join it to the content.
constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST_F(VstDFeTest, SalvarArquivoChoosesTheFolderAndDeclaresUTF8) {
  // A name with a folder ignores the folder argument and PathSalvar.
  EXPECT_TRUE(nfe_.SalvarArquivo(dir_ / "proprio/a.xml", "<a>ção</a>", dir_ / "ignorada"));
  EXPECT_EQ(Ler(dir_ / "proprio/a.xml"), std::string(kDecl) + "<a>ção</a>");
  // The folder argument is not merely unused, it must not be created either.
  EXPECT_FALSE(rtl::DirectoryExists(dir_ / "ignorada"));

  // A bare name goes to the folder argument, which wins over PathSalvar and is created on demand:
  // nothing made "arg" before this call.
  EXPECT_TRUE(nfe_.SalvarArquivo("b.xml", "<b/>", dir_ / "arg"));
  EXPECT_TRUE(rtl::FileExists(dir_ / "arg/b.xml"));
  // Without a folder argument PathSalvar decides. The content also shows that each "<->" is taken
  // out before saving, so "<c><-><-></c>" is stored as "<c></c>".
  EXPECT_TRUE(nfe_.SalvarArquivo("c.xml", "<c><-><-></c>"));
  EXPECT_EQ(Ler(dir_ / "docs/c.xml"), std::string(kDecl) + "<c></c>");

  // Already UTF-8: unchanged; another declaration stays after the new one.
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><d/>";
  nfe_.SalvarArquivo("d.xml", utf8);
  EXPECT_EQ(Ler(dir_ / "docs/d.xml"), utf8);
  const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><e/>";
  nfe_.SalvarArquivo("e.xml", latin, "", true);
  EXPECT_EQ(Ler(dir_ / "docs/e.xml"), kDecl + latin);
  EXPECT_TRUE(log_.empty());
}

TEST_F(VstDFeTest, FailuresToSaveGoThroughTheErrorPath) {
  try {
    // The folder's own path carries no file name. The reason is joined to the general message with
    // a CRLF, and the log line is the same text after "ERRO: ".
    nfe_.SalvarArquivo(dir_.Path(), "<a/>");
    FAIL() << "sem erro";
  } catch (const EVstDFeException& e) {
    EXPECT_EQ(e.Message(), "Erro ao salvar.\r\nNome de arquivo não informado");
  }
  // Must stop the test when it fails, because the next line indexes the log.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "ERRO: Erro ao salvar.\r\nNome de arquivo não informado");

  // Handled by the log: no exception, false.
  tratar_ = true;
  // A plain file stands where a folder is needed, so creating "arquivo/sub" fails whatever rights
  // the user running the test has.
  rtl::WriteFileBytes(dir_ / "arquivo", "x");
  EXPECT_FALSE(nfe_.SalvarArquivo(dir_ / "arquivo/sub/f.xml", "<a/>"));
  EXPECT_EQ(log_.size(), 2u);
  // Only the start is compared, since the rest depends on the underlying error.
  EXPECT_TRUE(log_[1].starts_with("ERRO: Erro ao salvar.\r\n"));
}

TEST_F(VstDFeTest, LancarErroAndGravarLog) {
  // Starts as true so that the false below proves GravarLog resets it. An empty line does not
  // reach the handler at all, which would otherwise have recorded it.
  bool tratado = true;
  nfe_.GravarLog("", tratado);
  EXPECT_FALSE(tratado);
  EXPECT_TRUE(log_.empty());
  const rtl::Exception causa("causa");
  try {
    nfe_.LancarErro("Falhou", &causa);
    FAIL() << "sem erro";
  } catch (const EVstDFeException& e) {
    EXPECT_EQ(e.Message(), "Falhou\r\ncausa");
  }
  tratar_ = true;
  // Without a cause the message stands alone, with no trailing CRLF. The log holds both errors,
  // because being handled only suppresses the exception, not the line.
  EXPECT_NO_THROW(nfe_.LancarErro("Falhou"));
  EXPECT_EQ(log_, (std::vector<std::string>{"ERRO: Falhou\r\ncausa", "ERRO: Falhou"}));
}

// A mail component that records what it is asked to do.
class MailTeste : public dfe::TVstMail {
public:
  // One entry per call, in call order, so a test can compare the whole conversation at once.
  std::vector<std::string> Passos;
  void LimparMensagem() override { Passos.push_back("limpar"); }
  void AdicionarDestinatario(const std::string& e) override { Passos.push_back("para " + e); }
  void SetAssunto(const std::string& a) override { Passos.push_back("assunto " + a); }
  void SetCorpo(const std::string& c) override { Passos.push_back("corpo " + c); }
  void SetCorpoAlternativo(const std::string& c) override { Passos.push_back("texto " + c); }
  void LimparAnexos() override { Passos.push_back("limpar anexos"); }
  void AnexarStream(std::istream& s, const std::string& n) override {
    // Reads the stream to its end, so the entry shows the content that was handed over. The extra
    // parentheses keep the compiler from taking this line for a function declaration.
    std::string d((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    Passos.push_back("stream " + n + " " + d);
  }
  void AnexarArquivo(const std::string& a) override { Passos.push_back("anexo " + a); }
  void AdicionarCC(const std::string& e) override { Passos.push_back("cc " + e); }
  void AdicionarResponderPara(const std::string& e) override { Passos.push_back("responder " + e); }
  void Enviar() override { Passos.push_back("enviar"); }
};

// Does nothing when used; the link tests need only an object whose lifetime they control.
class IntegradorTeste : public dfe::TVstIntegrador {
public:
  void Limpar() override {}
  std::string Enviar(bool) override { return ""; }
};

TEST_F(VstDFeTest, EnviarEmailNeedsALinkedMailComponent) {
  std::vector<vst_test::TStatusTeste> status;
  nfe_.OnStatusChange = [&](dfe::TVstDFe*) { status.push_back(nfe_.Status()); };
  try {
    nfe_.EnviarEmail("a@b.com", "Assunto");
    FAIL() << "sem erro";
  } catch (const EVstDFeException& e) {
    EXPECT_EQ(e.Message(), "Componente VstMail não associado");
  }
  // The status goes back to stIdle even though the call ended in an exception. A component left in
  // stEmail would look busy for good.
  EXPECT_EQ(status, (std::vector<vst_test::TStatusTeste>{vst_test::stEmail, vst_test::stIdle}));

  MailTeste mail;
  nfe_.SetMAIL(&mail);
  rtl::TStringList msg, cc, anexos, resp;
  msg.Add("<b>Olá</b>");
  cc.Add("c@d.com");
  anexos.Add("/x/nfe.pdf");
  resp.Add("r@d.com");
  std::istringstream xml("<nfe/>");
  nfe_.EnviarEmail("a@b.com", "NF-e", &msg, &cc, &anexos, &xml, "nfe.xml", &resp);
  // The order matters as much as the entries: the old message is cleared before anything is added,
  // and sending comes last. The plain text is the HTML body without its tags, and both end in the
  // CRLF that the string list puts after its line.
  EXPECT_EQ(mail.Passos,
            (std::vector<std::string>{"limpar", "para a@b.com", "assunto NF-e", "corpo <b>Olá</b>\r\n",
                                      "texto Olá\r\n", "limpar anexos", "stream nfe.xml <nfe/>",
                                      "anexo /x/nfe.pdf", "cc c@d.com", "responder r@d.com", "enviar"}));
}

TEST_F(VstDFeTest, LinksAreDroppedWhenTheLinkedComponentGoesAway) {
  {
    auto integrador = std::make_unique<IntegradorTeste>();
    auto mail = std::make_unique<MailTeste>();
    nfe_.SetIntegrador(integrador.get());
    nfe_.SetMAIL(mail.get());
    // The dying component clears the pointer held by nfe_. The mail link must survive this, as the
    // two links are independent.
    integrador.reset();
    EXPECT_EQ(nfe_.Integrador(), nullptr);
    EXPECT_EQ(nfe_.MAIL(), mail.get());
    mail.reset();
    EXPECT_EQ(nfe_.MAIL(), nullptr);
  }
  // And the other way round: a component destroyed first unlinks itself.
  IntegradorTeste integrador;
  {
    // Destroyed at the end of this block while integrador lives on. If it stayed registered there,
    // the later destruction of integrador would reach for a dead object.
    vst_test::TVstMDFeTeste mdfe;
    mdfe.SetIntegrador(&integrador);
  }
  nfe_.SetIntegrador(&integrador);
  nfe_.SetIntegrador(nullptr);
  EXPECT_EQ(nfe_.Integrador(), nullptr);
}

// A plain TEST, as these texts need neither folder nor log.
TEST(VstDFeBase, AboutTexts) {
  dfe::TVstDFe base;
  EXPECT_EQ(base.About(), "VstDFe Ver: 0.1.0a");
  EXPECT_EQ(base.NomeModelo(), "");
  EXPECT_EQ(base.Configuracoes().SecaoIni, "");
  EXPECT_EQ(base.Configuracoes().WebServices().NomeRecurso, "VstServicos");
  vst_test::TVstNFeTeste nfe;
  EXPECT_EQ(nfe.About(), "VstNFe Ver: 2.0.0a");
  EXPECT_EQ(nfe.Configuracoes().SecaoIni, "NFe");
  // NomeModelo follows the current flag, so switching it after construction is enough.
  nfe.NFCe = true;
  EXPECT_EQ(nfe.NomeModelo(), "NFCe");
}

}  // namespace
