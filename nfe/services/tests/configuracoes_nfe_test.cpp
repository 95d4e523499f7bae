// The NF-e configuration: its setters, the settings file (the CSC only
// encrypted) and the folders of invoices, events, voidings and downloads.
#include <gtest/gtest.h>

#include <string>

#include "dfe/secret_store.h"
#include "nfe_services_test_util.h"
#include "rtl/files.h"
#include "rtl/ini.h"

namespace {

using nfe::testing::ComponenteNFeTeste;

// Keeps the key that encrypts secrets in a file of the test folder. That path is a process-wide
// setting, so TearDown clears it for the tests that follow.
class ConfiguracoesNFeTest : public ComponenteNFeTeste {
protected:
  void SetUp() override { dfe::SetArquivoChaveSegredos(dir_ / "chave"); }
  void TearDown() override { dfe::SetArquivoChaveSegredos(""); }
  nfe::TConfiguracoesNFe& c() { return nfe_.Configuracoes(); }
};

TEST_F(ConfiguracoesNFeTest, DefaultsAndSetters) {
  // A new component, because the fixture's own may already have been configured.
  nfe::TVstNFe limpo;
  nfe::TConfiguracoesNFe& d = limpo.Configuracoes();
  EXPECT_EQ(d.SecaoIni, "NFe");
  EXPECT_EQ(d.WebServices().NomeRecurso, "VstNFeServicos");
  EXPECT_EQ(d.Geral().ModeloDF(), nfe::moNFe);
  EXPECT_EQ(d.Geral().ModeloDFCodigo(), 55);
  EXPECT_EQ(d.Geral().VersaoDF, nfe::ve310);
  EXPECT_TRUE(d.Geral().CamposFatObrigatorios);
  EXPECT_EQ(d.Geral().VersaoQRCode, nfe::veqr000);
  EXPECT_EQ(limpo.About(), "VstNFe Ver: 2.0.0a");

  d.Geral().SetModeloDF(nfe::moNFCe);
  EXPECT_EQ(d.Geral().ModeloDFCodigo(), 65);
  EXPECT_EQ(limpo.NomeModelo(), "NFCe");

  // A text equal to the stored one is not normalised.
  d.Geral().SetIdCSC("");
  EXPECT_EQ(d.Geral().IdCSC(), "");
  struct Caso {
    const char* dado;
    const char* lido;
  };
  // The order matters, as a text equal to the stored one is skipped. The stored id changes at each
  // step, so the empty text, kept as it was above, now becomes 000000. Numbers are padded to six
  // digits, and text that is no number counts as zero.
  for (const Caso& k : {Caso{"1", "000001"}, Caso{"abc", "000000"}, Caso{"1", "000001"},
                        Caso{"", "000000"}, Caso{"123456", "123456"}}) {
    d.Geral().SetIdCSC(k.dado);
    EXPECT_EQ(d.Geral().IdCSC(), k.lido) << k.dado;
  }
  // Outer spaces are removed, inner ones stay.
  d.Geral().SetCSC("  ABC def 123 ");
  EXPECT_EQ(d.Geral().CSC(), "ABC def 123");
}

// In the "NFe" section the file group's keys follow the general group's, in their order.
TEST_F(ConfiguracoesNFeTest, SettingsFileListsTheFileGroupKeysInTheirOrder) {
  rtl::TMemIniFile ini;
  c().SalvarIni(ini);
  const std::string texto = ini.GetText();
  size_t p = texto.find("[NFe]");
  ASSERT_NE(p, std::string::npos) << texto;
  for (const char* chave : {"CamposFatObrigatorios=", "SalvarEvento=", "SalvarApenasNFeProcessadas=",
                            "EmissaoPathNFe=", "NormatizarMunicipios=", "PathNFe=", "PathInu=", "PathEvento=",
                            "PathArquivoMunicipios=", "Download.PathDownload=", "Download.SepararPorNome="}) {
    // Each search starts where the previous key was found, which is what enforces the order. The
    // line break in front ties the match to the start of a line, so "PathNFe=" is not found inside
    // "EmissaoPathNFe=".
    p = texto.find(std::string("\n") + chave, p);
    ASSERT_NE(p, std::string::npos) << chave << "\n" << texto;
  }
}

// Writes the settings to a file in memory and reads them back under the same key, under another
// key, and with the code replaced by clear text.
TEST_F(ConfiguracoesNFeTest, SettingsFileKeepsTheCSCEncryptedAndReadsBack) {
  c().Geral().SetIdCSC("7");
  c().Geral().SetCSC("SEGREDO-DO-CSC-0123456789");
  c().Geral().SetModeloDF(nfe::moNFCe);
  c().Geral().VersaoQRCode = nfe::veqr200;
  c().Geral().AtualizarXMLCancelado = true;
  c().Arquivos().PathNFe = dir_ / "nfe";
  c().Arquivos().SalvarEvento = true;
  c().Arquivos().DownloadNFe().PathDownload = dir_ / "down";
  c().Arquivos().DownloadNFe().SepararPorNome = true;

  rtl::TMemIniFile ini;
  c().SalvarIni(ini);
  const std::string texto = ini.GetText();
  EXPECT_EQ(texto.find("SEGREDO-DO-CSC"), std::string::npos) << texto;
  // Absence of the clear text alone would also hold if the code had been dropped; this shows that
  // an encrypted value was stored.
  EXPECT_TRUE(dfe::EhSegredoCifrado(ini.ReadString("NFe", "CSC", "")));

  // A second component reads the file, so the values below can come from nowhere but the file.
  nfe::TVstNFe outro;
  outro.Configuracoes().CarregarIni(ini);
  const nfe::TConfiguracoesNFe& o = outro.Configuracoes();
  EXPECT_EQ(o.Geral().CSC(), "SEGREDO-DO-CSC-0123456789");
  EXPECT_EQ(o.Geral().IdCSC(), "000007");
  EXPECT_EQ(o.Geral().ModeloDFCodigo(), 65);
  EXPECT_EQ(o.Geral().VersaoQRCode, nfe::veqr200);
  EXPECT_TRUE(o.Geral().AtualizarXMLCancelado);
  EXPECT_EQ(o.Arquivos().PathNFe, dir_ / "nfe");
  EXPECT_TRUE(o.Arquivos().SalvarEvento);
  EXPECT_EQ(o.Arquivos().DownloadNFe().PathDownload, dir_ / "down");
  EXPECT_TRUE(o.Arquivos().DownloadNFe().SepararPorNome);

  // Under another user's key the code is not readable: left empty and named.
  dfe::SetArquivoChaveSegredos(dir_ / "outra-chave");
  nfe::TVstNFe alheio;
  // Loading raises an error that names section and key, but the id checked below has been read all
  // the same: one unreadable code does not cost the other settings.
  EXPECT_NE(vst_test::Msg([&] { alheio.Configuracoes().CarregarIni(ini); }).find("NFe/CSC"), std::string::npos);
  EXPECT_EQ(alheio.Configuracoes().Geral().CSC(), "");
  EXPECT_EQ(alheio.Configuracoes().Geral().IdCSC(), "000007");
  // Back to the first key, so that the next result cannot be blamed on a wrong one.
  dfe::SetArquivoChaveSegredos(dir_ / "chave");

  // A code written in clear by hand is not taken.
  ini.WriteString("NFe", "CSC", "EMCLARO");
  nfe::TVstNFe terceiro;
  // Unlike the unreadable code, this one raises nothing: the load runs unguarded here, and the CSC
  // just stays empty.
  terceiro.Configuracoes().CarregarIni(ini);
  EXPECT_EQ(terceiro.Configuracoes().Geral().CSC(), "");
}

TEST_F(ConfiguracoesNFeTest, FoldersOfInvoicesEventsVoidingsAndDownloads) {
  nfe::TArquivosConfNFe& a = c().Arquivos();
  a.SepararPorModelo = true;
  a.AdicionarLiteral = true;
  a.PathNFe = dir_ / "nfe";
  a.PathEvento = dir_ / "eve";
  a.PathInu = dir_ / "inu";
  // Model 65 gives the folder NFCe, and model 0 gives NFe. The call also creates the folder, as
  // the existence check below shows.
  EXPECT_EQ(a.MontarPastaNFe(0, "", 65), dir_ / "nfe/NFCe");
  EXPECT_EQ(a.MontarPastaNFe(0, "", 0), dir_ / "nfe/NFe");
  EXPECT_TRUE(rtl::DirectoryExists(dir_ / "nfe/NFCe"));
  // An event folder has two more levels after the model: Evento and the kind of event.
  EXPECT_EQ(a.MontarPastaEvento(foundation::teCCe, "", 0), dir_ / "eve/NFe/Evento/CCe");
  EXPECT_TRUE(rtl::DirectoryExists(dir_ / "eve/NFe/Evento/CCe"));
  EXPECT_EQ(a.MontarPastaInutilizacao(""), dir_ / "inu/NFe/Inu");

  // The first download folder request stores the save folder.
  EXPECT_EQ(a.DownloadNFe().PathDownload, "");
  // The expected text is joined without a separator, so PathSalvar has to end in one.
  EXPECT_EQ(a.MontarPastaDownload("", "", 0), a.PathSalvar() + "NFe/Down");
  EXPECT_EQ(a.DownloadNFe().PathDownload, a.PathSalvar());
  a.DownloadNFe().SepararPorNome = true;
  // Dots, slashes and spaces are dropped from the name, so "../Empresa S/A" becomes the single
  // folder EmpresaSA and cannot lead out of the download folder or add a level.
  EXPECT_EQ(a.MontarPastaDownload("../Empresa S/A", "", 0), a.PathSalvar() + "EmpresaSA/NFe/Down");
}

}  // namespace
