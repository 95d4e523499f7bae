/*
 * Runs the XML export commands of the issued invoices page: a month archive, a copy to a folder
 * and an archive sent by e-mail. The fixture lists three invoices and gives two of them a file, so
 * the tests compare what comes out with those two. Prompts are answered by a script, queued before
 * the click that raises them and in the order they appear. Archives are read back with bsdtar and
 * 7z, and mail goes to a local SMTP server whose stored message is parsed again.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProgressBar>
#include <filesystem>
#include <string>

#include "dfe/secret_store.h"
#include "lista_nfe_teste.h"
#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "rtl/exception.h"
#include "rtl/ini.h"
#include "servidor_smtp_local.h"

namespace {

namespace fs = std::filesystem;
using plugin::TTipoPrompt;

// Waits at most 30 seconds and returns standard output followed by standard error. A warning from
// the tool therefore ends up in the text too and breaks an exact comparison of a listing.
std::string Rodar(const QString& programa, const QStringList& args, int* codigo = nullptr) {
  QProcess p;
  p.start(programa, args);
  p.waitForFinished(30000);
  if (codigo) *codigo = p.exitCode();
  return (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
}

class ExportarNFeTest : public vst_test::ListaNFeTeste {
protected:
  // The invoices and their files must be in place before Listar, since the tests work on the list
  // as it stands after this constructor.
  ExportarNFeTest() {
    Nota(301, "AUTORIZADA", "J", "45678901000175", "RN", "100");
    Nota(302, "CANCELADA", "J", "98765432000198", "CE", "200");
    Nota(303, "AUTORIZADA", "F", "11144477735", "PB", "300");
    arquivos = {Arquivo(301, "NFe/"), Arquivo(302, "")};  // 303 has no file
    Listar();
  }
  std::string Lista(const std::string& rar) {
    return Rodar(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), QString::fromStdString(rar)});
  }
  std::vector<std::string> arquivos;
  // Bound before the constructor body runs: the base class that supplies w is already built by
  // then.
  plugin::TComandosNFeEmitidas& c = *w.ComandosNFe;
};

TEST_F(ExportarNFeTest, MonthArchiveHoldsEveryListedFileAndIsReplacedNextTime) {
  prompter->Espera(TTipoPrompt::Entrada, "Mês:", {true, "março"});
  prompter->Espera(TTipoPrompt::Aviso, "Exportação concluída com êxito.");
  c.ParaAquivo1Click();
  const std::string rar = Saida() + "MARçO.rar";  // only a to z are upper-cased
  ASSERT_TRUE(rtl::FileExists(rar));
  // Entries carry bare file names, although the file of 301 lies under NFe/ and that of 302 does
  // not. The cancelled 302 is packed like the authorised 301, and 303 is passed over without an
  // error. The exact text also fixes the order of the entries.
  EXPECT_EQ(Chave(301) + "-nfe.xml\n" + Chave(302) + "-nfe.xml\n", Lista(rar));
  int codigo = -1;
  // A listing only reads the names; 7z t also unpacks the data and checks it. Its output becomes
  // the message if the exit code is not 0.
  const std::string teste = Rodar(QStringLiteral("7z"), {QStringLiteral("t"), QString::fromStdString(rar)}, &codigo);
  EXPECT_EQ(0, codigo) << teste;
  // The user finds the list on its first record again, with the progress bar hidden.
  EXPECT_EQ(1, w.PaginaNFe->Qry_NFe->RecNo());
  EXPECT_FALSE(c.ProgressBar1->isVisible());

  // The second export of the month replaces the archive.
  fs::remove(arquivos[1]);
  prompter->Espera(TTipoPrompt::Entrada, "Mês:", {true, "março"});
  prompter->Espera(TTipoPrompt::Aviso, "Exportação concluída com êxito.");
  c.ParaAquivo1Click();
  // An archive that was added to instead of rebuilt would still list 302.
  EXPECT_EQ(Chave(301) + "-nfe.xml\n", Lista(rar));

  // A name that already ends in .rar gets no second extension; with no file
  // to pack the archive goes and success is still reported.
  fs::remove(arquivos[0]);
  // Março.Rar becomes MARçO.RAR: the extension is upper-cased with the rest, and as the name then
  // ends in .rar in any case, nothing is appended.
  prompter->Espera(TTipoPrompt::Entrada, "Mês:", {true, "Março.Rar"});
  prompter->Espera(TTipoPrompt::Aviso, "Exportação concluída com êxito.");
  c.ParaAquivo1Click();
  EXPECT_FALSE(rtl::FileExists(Saida() + "MARçO.RAR"));
  EXPECT_FALSE(rtl::FileExists(Saida() + "MARçO.RAR.rar"));
}

TEST_F(ExportarNFeTest, AFailedExportKeepsTheEarlierArchiveAndTheNameIsTheTrimmedMonth) {
  prompter->Espera(TTipoPrompt::Entrada, "Mês:", {true, " abril "});
  prompter->Espera(TTipoPrompt::Aviso, "Exportação concluída com êxito.");
  c.ParaAquivo1Click();
  const std::string rar = Saida() + "ABRIL.rar";
  ASSERT_TRUE(rtl::FileExists(rar));
  // Upper-casing alone would turn " abril " into " ABRIL .rar"; the loop looks for that blank
  // before the extension.
  for (const auto& e : fs::directory_iterator(Saida()))
    EXPECT_FALSE(rtl::EndsText(" .rar", e.path().string())) << e.path();
  // The bytes are taken before the failing run, so the comparison at the end shows any change to
  // the old archive, not just its loss.
  const std::string antes = rtl::ReadFileBytes(rar);

  // A listed file that cannot be read fails the export after the list was read.
  fs::remove(arquivos[1]);
  // The link exists and can be opened, but reading it from the start gives an I/O error on Linux.
  // Removed permissions would not do, as root reads past them.
  fs::create_symlink("/proc/self/mem", arquivos[1]);
  // No success notice is queued: the error leaves the click as an exception, and its text must
  // name the path of the link, not its target.
  prompter->Espera(TTipoPrompt::Entrada, "Mês:", {true, "abril"});
  try {
    c.ParaAquivo1Click();
    ADD_FAILURE() << "the export did not fail";
  } catch (const rtl::EInOutError& e) {
    EXPECT_EQ("Não foi possível ler o arquivo: " + arquivos[1], e.what());
  }
  EXPECT_EQ(antes, rtl::ReadFileBytes(rar));
}

TEST_F(ExportarNFeTest, MonthIsCheckedAndCancelEndsTheCommand) {
  // The two blanks are empty once trimmed; the others hold a path separator or a character that
  // Windows file names forbid. Each round queues a single error, as the command ends there.
  for (const char* mes : {"  ", "../abril", "a:b", "x|y", "a*", "a\"b"}) {
    prompter->Espera(TTipoPrompt::Entrada, "Mês:", {true, mes});
    prompter->Espera(TTipoPrompt::Erro, "Mês inválido");
    c.ParaAquivo1Click();
  }
  // The false flag is the cancel. No "E-Mail:" prompt is queued, because cancelling the month ends
  // the command before the address is asked for.
  prompter->Espera(TTipoPrompt::Entrada, "Mês:", {false, ""});
  c.PorEmail1Click();
  // The search starts at the host folder and not at the output folder, so an archive that
  // "../abril" had put one level up is found as well.
  for (const auto& e : fs::recursive_directory_iterator(host.Path()))
    EXPECT_FALSE(rtl::EndsText(".rar", e.path().string())) << e.path();
  EXPECT_EQ("ABRIL.rar", plugin::NomeArquivoExportacao("abril"));
  EXPECT_EQ("ABRIL.RAR", plugin::NomeArquivoExportacao("abril.rar"));
  // "raro" starts with rar but does not end in .rar, so it gets the extension.
  EXPECT_EQ("RARO.rar", plugin::NomeArquivoExportacao("raro"));
  EXPECT_EQ("A.RAR.X.rar", plugin::NomeArquivoExportacao("a.rar.x")) << "only the end of the name counts";
}

TEST_F(ExportarNFeTest, CopyToAFolderHoldsTheSameFiles) {
  const std::string destino = host / "copia";
  fs::create_directories(destino);
  // An older file of the same name lies in the folder first; the comparison below holds only if
  // the copy overwrites it.
  rtl::WriteFileBytes(destino + "/" + Chave(301) + "-nfe.xml", "antigo");
  prompter->Espera(TTipoPrompt::EscolherPasta, "Selecione a Pasta", {true, destino});
  c.ParaPasta1Click();
  for (const std::string& a : arquivos)
    EXPECT_EQ(rtl::ReadFileBytes(a), rtl::ReadFileBytes(destino + "/" + fs::path(a).filename().string()));
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(destino)) ++n;
  // Two files in all: the one overwritten and the one added, nothing besides.
  EXPECT_EQ(2, n);
  prompter->Espera(TTipoPrompt::EscolherPasta, "Selecione a Pasta", {false, ""});
  c.ParaPasta1Click();
  // A folder that cannot hold the files: the user is told which are missing.
  prompter->Espera(TTipoPrompt::EscolherPasta, "Selecione a Pasta", {true, arquivos[0] + "/sub"});
  // A path below a regular file can never be a folder, so this fails for root as well. Only the
  // start of the message is compared, up to the key of 301, the first file in the list.
  prompter->EsperaComeco(TTipoPrompt::Erro, "Não foi possível copiar os arquivos:\r\n" + Chave(301));
  c.ParaPasta1Click();
}

TEST_F(ExportarNFeTest, ByEmailTheArchiveArrivesAttached) {
  vst_test::ServidorSmtpLocal servidor(true);
  // The key file has to be set before ProtegerSenhaEmail is called below. The setting outlives the
  // fixture's objects, so the test clears it at the end.
  dfe::SetArquivoChaveSegredos(host / "segredos.chave");
  {
    rtl::TMemIniFile ini(host / "Zendro.ini", rtl::TextEncoding::Win1252);
    ini.WriteString("Email", "Servidor", "127.0.0.1");
    ini.WriteInteger("Email", "Porta", servidor.Porta());
    ini.WriteString("Email", "Usuario", vst_test::kUsuarioSmtp);
    ini.WriteString("Email", "Senha", plugin::ProtegerSenhaEmail(vst_test::kSenhaSmtp));
    ini.WriteString("Email", "Remetente", vst_test::kUsuarioSmtp);
    ini.WriteString("Email", "NomeRemetente", "Faturamento");
    ini.WriteString("Email", "CertificadosCA", vst_test::ServidorSmtpLocal::CA());
    // The settings must be on disk before the e-mail command runs. They carry the port and CA of
    // the local server, so the message goes there.
    ini.UpdateFile();
  }
  prompter->Espera(TTipoPrompt::Entrada, "Mês:", {true, "Abril"});
  // The line break would let the text after it pass as a header of its own, here a Bcc. The
  // address is refused and nothing reaches the server.
  prompter->Espera(TTipoPrompt::Entrada, "E-Mail:", {true, "contador@escritorio.com.br\r\nBcc: x@y.com"});
  prompter->Espera(TTipoPrompt::Erro, "E-mail inválido");
  c.PorEmail1Click();
  EXPECT_TRUE(servidor.Mensagens().empty());

  prompter->Espera(TTipoPrompt::Entrada, "Mês:", {true, "Abril"});
  prompter->Espera(TTipoPrompt::Entrada, "E-Mail:", {true, " Contador@Escritorio.com.br "});
  prompter->Espera(TTipoPrompt::Aviso, "Exportação concluída com êxito.");
  c.PorEmail1Click();
  ASSERT_EQ(1u, servidor.Mensagens().size());
  fs::create_directories(host / "recebido");
  const vst_test::EmailRecebido e = vst_test::LerEmail(servidor.Mensagens()[0], host / "recebido");
  // The subject keeps the month as typed, while the attachment is named ABRIL.rar. The address is
  // trimmed and lower-cased.
  EXPECT_EQ("Nf-e Abril", e.cabecalhos.at("Subject"));
  EXPECT_EQ("contador@escritorio.com.br", e.cabecalhos.at("To"));
  EXPECT_EQ("2 (High)", e.cabecalhos.at("X-Priority"));
  EXPECT_EQ("Segue anexo NF-e(XML).|", e.cabecalhos.at("Corpo"));
  ASSERT_EQ(std::vector<std::string>{"ABRIL.rar"}, e.anexos);
  // The archive also stays in the output folder after the mail has gone, byte for byte the one
  // attached.
  EXPECT_EQ(rtl::ReadFileBytes(Saida() + "ABRIL.rar"), rtl::ReadFileBytes(host / "recebido/ABRIL.rar"));
  EXPECT_EQ(Chave(301) + "-nfe.xml\n" + Chave(302) + "-nfe.xml\n", Lista(host / "recebido/ABRIL.rar"));
  dfe::SetArquivoChaveSegredos("");
}

}  // namespace
