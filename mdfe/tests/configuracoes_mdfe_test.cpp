// The MDF-e configuration: defaults, the settings file in the "MDFe"
// section (the certificate password only encrypted) and the folders of
// manifests, events and downloads.
#include <gtest/gtest.h>

#include <string>

#include "dfe/secret_store.h"
#include "mdfe/configuracoes_mdfe.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "ssl_test_util.h"

namespace mdfe {
namespace {

using vst_test::TempDir;

class ConfiguracoesMDFeTest : public ::testing::Test {
protected:
  void SetUp() override {
    dfe::SetArquivoChaveSegredos(dir / "chave");
    c.Arquivos().SetPathSalvar(dir / "docs");
  }
  void TearDown() override { dfe::SetArquivoChaveSegredos(""); }

  TempDir dir;
  TConfiguracoesMDFe c{nullptr};
};

TEST_F(ConfiguracoesMDFeTest, NewConfigurationHasTheDefaultsAndBuildsOnTheSaveFolder) {
  TConfiguracoesMDFe d(nullptr);
  EXPECT_EQ(d.SecaoIni, "MDFe");
  EXPECT_EQ(d.WebServices().NomeRecurso, "VstMDFeServicos");
  EXPECT_EQ(d.Geral().VersaoDF, ve100);
  const TArquivosConfMDFe& a = d.Arquivos();
  EXPECT_FALSE(a.EmissaoPathMDFe || a.SalvarApenasMDFeProcessados || a.NormatizarMunicipios ||
               a.DownloadMDFe().SepararPorNome);
  EXPECT_TRUE(a.PathMDFe.empty() && a.PathEvento.empty() && a.PathArquivoMunicipios.empty() &&
              a.DownloadMDFe().PathDownload.empty());

  EXPECT_EQ(c.Arquivos().GetPathMDFe(), c.Arquivos().PathSalvar());
  EXPECT_TRUE(rtl::DirectoryExists(c.Arquivos().PathSalvar()));
}

// In the "MDFe" section the file group's keys follow the general group's, in their order.
TEST_F(ConfiguracoesMDFeTest, SettingsFileListsTheFileGroupKeysInTheirOrder) {
  rtl::TMemIniFile ini;
  c.SalvarIni(ini);
  const std::string texto = ini.GetText();
  size_t p = texto.find("[MDFe]");
  ASSERT_NE(p, std::string::npos) << texto;
  for (const char* chave : {"VersaoDF=", "SalvarApenasMDFeProcessados=", "EmissaoPathMDFe=", "NormatizarMunicipios=",
                            "PathMDFe=", "PathEvento=", "PathArquivoMunicipios=", "Download.PathDownload=",
                            "Download.SepararPorNome="}) {
    p = texto.find(std::string("\n") + chave, p);
    ASSERT_NE(p, std::string::npos) << chave << "\n" << texto;
  }
}

TEST_F(ConfiguracoesMDFeTest, SettingsFileRoundTripKeepsThePasswordEncrypted) {
  c.Geral().VersaoDF = ve300;
  c.Certificados().SetSenha("Senha-Do-Certificado-42");
  c.WebServices().SetUF("RS");
  TArquivosConfMDFe& a = c.Arquivos();
  a.EmissaoPathMDFe = a.SalvarApenasMDFeProcessados = a.NormatizarMunicipios = true;
  a.PathMDFe = dir / "mdfe";
  a.PathEvento = dir / "evento";
  a.PathArquivoMunicipios = dir / "mun";
  a.DownloadMDFe().PathDownload = dir / "down";
  a.DownloadMDFe().SepararPorNome = true;

  rtl::TMemIniFile ini;
  c.SalvarIni(ini);
  const std::string texto = ini.GetText();
  EXPECT_EQ(texto.find("Senha-Do-Certificado"), std::string::npos) << texto;
  EXPECT_TRUE(dfe::EhSegredoCifrado(ini.ReadString("DFe", "Senha", "")));
  EXPECT_EQ(ini.ReadInteger("MDFe", "VersaoDF", -1), 1);
  EXPECT_EQ(ini.ReadString("MDFe", "Download.PathDownload", ""), dir / "down");

  TConfiguracoesMDFe o(nullptr);
  o.CarregarIni(ini);
  EXPECT_EQ(o.Geral().VersaoDF, ve300);
  EXPECT_EQ(o.Certificados().Senha(), "Senha-Do-Certificado-42");
  EXPECT_EQ(o.WebServices().UF(), "RS");
  const TArquivosConfMDFe& b = o.Arquivos();
  EXPECT_TRUE(b.EmissaoPathMDFe && b.SalvarApenasMDFeProcessados && b.NormatizarMunicipios);
  EXPECT_EQ(b.PathMDFe, dir / "mdfe");
  EXPECT_EQ(b.PathEvento, dir / "evento");
  EXPECT_EQ(b.PathArquivoMunicipios, dir / "mun");
  EXPECT_EQ(b.DownloadMDFe().PathDownload, dir / "down");
  EXPECT_TRUE(b.DownloadMDFe().SepararPorNome);

  // A file without the MDF-e keys leaves every MDF-e value as it was; an
  // ordinal out of range is not taken.
  rtl::TMemIniFile vazio;
  vazio.WriteInteger("MDFe", "VersaoDF", 7);
  o.CarregarIni(vazio);
  EXPECT_EQ(o.Geral().VersaoDF, ve300);
  EXPECT_EQ(o.Arquivos().PathMDFe, dir / "mdfe");
  EXPECT_TRUE(o.Arquivos().DownloadMDFe().SepararPorNome);
}

TEST_F(ConfiguracoesMDFeTest, FoldersOfManifestsEventsAndDownloads) {
  TArquivosConfMDFe& a = c.Arquivos();
  a.SepararPorModelo = true;
  a.AdicionarLiteral = true;
  a.PathMDFe = dir / "mdfe";
  a.PathEvento = dir / "eve";
  EXPECT_EQ(a.GetPathMDFe(0, ""), dir / "mdfe/MDFe");
  EXPECT_TRUE(rtl::DirectoryExists(dir / "mdfe/MDFe"));
  // Without an owner the model level is left out; the event type's folder
  // goes below the "Evento" literal.
  EXPECT_EQ(a.GetPathEvento(foundation::teEncerramento, "", 0), dir / "eve/Evento/Encerramento");
  EXPECT_TRUE(rtl::DirectoryExists(dir / "eve/Evento/Encerramento"));

  EXPECT_EQ(a.DownloadMDFe().PathDownload, "");
  EXPECT_EQ(a.GetPathDownload("", "", 0), a.PathSalvar() + "Down");
  EXPECT_EQ(a.DownloadMDFe().PathDownload, a.PathSalvar());
  a.DownloadMDFe().SepararPorNome = true;
  // Accented letters are dropped, not folded; blanks and signs too.
  EXPECT_EQ(a.GetPathDownload("../Transportes São João & Cia 2", "", 0),
            a.PathSalvar() + "TransportesSoJooCia2/Down");
}

}  // namespace
}  // namespace mdfe
