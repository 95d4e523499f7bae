/*
 * Tests the host in two ways: option parsing, settings and cache files are exercised in-process,
 * while the whole program runs as a child process through ExecutarHost. Tests that touch files
 * make their own temporary host folder and read the results back from it. For the child process
 * the exit code, the standard output and the error text are compared as well. The main function
 * creates the QApplication before any test runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "host_app.h"
#include "plugin_test_util.h"
#include "rtl/data_set.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/text.h"

namespace {

using PastaHost = vst_test::HostTemporario;

// codigo stays -1 unless the child finishes in time, so a failed start or a timeout never looks
// like one of the expected exit codes.
struct TSaidaHost {
  int codigo = -1;
  std::string saida, erros;
};

// vst-host run with the host folder `pasta` on the offscreen platform.
TSaidaHost ExecutarHost(const PastaHost& pasta, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child learns its host folder from the environment alone, which keeps it away from the real
  // one of the user who runs the tests.
  env.insert(QStringLiteral("ZENDRO_HOME"), QString::fromStdString(pasta.Path()));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VST_HOST_EXECUTABLE), args);
  TSaidaHost r;
  // After 30 seconds the result goes back with codigo -1 and empty texts, and the QProcess
  // destructor kills the child that is still running.
  if (!p.waitForFinished(30000)) return r;
  r.codigo = p.exitCode();
  r.saida = p.readAllStandardOutput().toStdString();
  r.erros = p.readAllStandardError().toStdString();
  return r;
}

// Covers each option once, then the defaults, the list of centres and the refused forms.
TEST(OpcoesHost, CommandLine) {
  const host::TOpcoesHost o = host::LerOpcoes(
      {"--library", "/x/libvestrel.so", "--caption", "Módulo", "--plugin-number", "12",
       "--database", "/d/Z.FDB", "--user", "ADM", "--password", "s", "--no-open", "--quit-after", "50"});
  EXPECT_EQ("/x/libvestrel.so", o.biblioteca);
  EXPECT_EQ("Módulo", o.caption);
  EXPECT_EQ(12, o.numeroPlugin);
  EXPECT_EQ("/d/Z.FDB", o.banco);
  EXPECT_EQ("ADM", o.usuario);
  EXPECT_EQ("s", o.senha);
  EXPECT_FALSE(o.abrir);
  EXPECT_EQ(50, o.sairApos);

  const host::TOpcoesHost d = host::LerOpcoes({});
  EXPECT_EQ("Emissão NF-e", d.caption);
  EXPECT_EQ(1, d.numeroPlugin);
  EXPECT_EQ("SYSDBA", d.usuario);
  EXPECT_TRUE(d.abrir);

  // Without --centre there is one centre that uses the same database as the main option.
  ASSERT_EQ(1u, d.centros.size());
  EXPECT_EQ("CORVAN", d.centros[0].nome);
  EXPECT_EQ(d.banco, d.centros[0].banco);
  // Given centres replace the default one and don't add to it: two options give two entries, in
  // command-line order. The name may hold a space, as the split is at the equals sign.
  const host::TOpcoesHost c = host::LerOpcoes({"--centre", "LOJA 2=/d/L2.FDB", "--centre", "CORVAN=/d/C.FDB"});
  ASSERT_EQ(2u, c.centros.size());
  EXPECT_EQ("LOJA 2", c.centros[0].nome);
  EXPECT_EQ("/d/L2.FDB", c.centros[0].banco);

  // The four refusals are a number that doesn't parse, an option without its value, an unknown
  // option and a centre with an empty name.
  for (const auto& ruim : std::vector<std::vector<std::string>>{
           {"--plugin-number", "x"}, {"--database"}, {"--senha", "s"}, {"--centre", "=/x"}})
    EXPECT_THROW(host::LerOpcoes(ruim), std::invalid_argument) << ruim[0];
}

TEST(OpcoesHost, SettingsFileGetsTheMissingKeysAndKeepsTheRest) {
  PastaHost pasta;
  const std::string arquivo = pasta.Path() + "Zendro.ini";
  // The file starts with two keys under General and CRLF line ends; both must survive when the
  // host adds its own.
  rtl::WriteFileBytes(arquivo, "[General]\r\nStoreDefault=LOJA 2\r\nDefVeiculo=ABC1D23\r\n");
  host::TOpcoesHost o;
  o.banco = "/dados/ZENDRO.FDB";
  host::GravarConfiguracao(o);
  rtl::TMemIniFile ini(arquivo, rtl::TextEncoding::Win1252);
  EXPECT_EQ("LOJA 2", ini.ReadString("General", "StoreDefault", ""));
  EXPECT_EQ("ABC1D23", ini.ReadString("General", "DefVeiculo", ""));
  EXPECT_EQ("0", ini.ReadString("General", "WebServerActive", ""));
  // The support database is derived from banco: same folder, with SUPORTE added to the file name
  // before the extension.
  EXPECT_EQ("/dados/ZENDROSUPORTE.FDB", ini.ReadString("General", "DBSuporte", ""));
}

TEST(OpcoesHost, CacheFilesInTheDataPacketForm) {
  PastaHost pasta;
  host::TDadosCache dados;
  dados.dataServidor = rtl::EncodeDate(2026, 12, 27);
  dados.vendedores = {{1, "ANA"}, {12, "JOSÉ"}};
  dados.emailNFe = "xml@corvan.com.br";
  dados.centros = {{"CORVAN", "/d/C.FDB"}, {"LOJA 2", "/d/L2.FDB"}};
  host::GravarCaches(dados);

  // Returns the data set by pointer so that a temporary lives to the end of the expression that
  // reads its field.
  auto ler = [&](const char* arquivo) {
    auto ds = std::make_unique<rtl::TClientDataSet>();
    ds->LoadFromFile(pasta.Path() + "TempData/" + arquivo);
    ds->First();
    return ds;
  };
  EXPECT_EQ(rtl::EncodeDate(2026, 12, 27), ler("seg00.data")->FieldByName("CURRENT_DATE").AsDateTime());
  auto v = ler("seg04.data");
  ASSERT_EQ(2, v->RecordCount());
  v->Next();
  EXPECT_EQ(12, v->FieldByName("CODIGO").AsInteger());
  EXPECT_EQ("JOSÉ", v->FieldByName("NOME").AsString());
  EXPECT_EQ("xml@corvan.com.br", ler("seg06.data")->FieldByName("e_mail_nfe").AsString());
  auto c = ler("seg07.data");
  ASSERT_EQ(2, c->RecordCount());
  EXPECT_EQ("CORVAN", c->FieldByName("NOME").AsString());
  EXPECT_EQ("/d/C.FDB", c->FieldByName("DB").AsString());
  // Reads the raw bytes as well, because loading the file back doesn't prove which format it was
  // written in.
  const std::string texto = rtl::ReadFileBytes(pasta.Path() + "TempData/seg07.data");
  EXPECT_NE(std::string::npos, texto.find("DATAPACKET"));
}

// The real host program with the real plug-in: it loads the library, opens
// the plug-in in its window, and the plug-in tells it when it opens and closes.
TEST(VstHost, LoadsThePluginAndRecordsItsCalls) {
  PastaHost pasta;
  vst_test::BancosDemo bancos(pasta);  // where the host looks for them by default
  const TSaidaHost r = ExecutarHost(
      pasta, {QStringLiteral("--library"), QStringLiteral(VST_PLUGIN_LIBRARY),
              QStringLiteral("--plugin-number"), QStringLiteral("9"), QStringLiteral("--quit-after"),
              QStringLiteral("300")});
  EXPECT_EQ(0, r.codigo) << r.erros;
  // The exact text fixes both the order and the count: one opening and one closing, each with the
  // number from --plugin-number.
  EXPECT_EQ("SetLibOpen 9\nResetLibOpen 9\n", r.saida);
  EXPECT_TRUE(rtl::FileExists(pasta.Path() + "Zendro.ini"));
  // The host's caches come from its database.
  rtl::TClientDataSet vendedores;
  vendedores.LoadFromFile(pasta.Path() + "TempData/seg04.data");
  EXPECT_EQ(2, vendedores.RecordCount());
  EXPECT_TRUE(vendedores.Locate("NOME", rtl::Variant("JOÃO BALCÃO")));
  EXPECT_TRUE(rtl::FileExists(pasta.Path() + "TempData/seg07.data"));
  EXPECT_TRUE(rtl::FileExists(pasta.Path() + "TempData/seg11.data")) << "the plug-in rewrote its caches";
}

// libz loads without trouble but has no CallProc, so this reaches the check of the exported names
// and not a load error.
TEST(VstHost, ALibraryWithoutTheEntryPointsIsRefused) {
  PastaHost pasta;
  const TSaidaHost r = ExecutarHost(pasta, {QStringLiteral("--library"), QStringLiteral("libz.so.1"),
                                            QStringLiteral("--quit-after"), QStringLiteral("0")});
  EXPECT_EQ(1, r.codigo);
  EXPECT_NE(std::string::npos, r.erros.find("vst-host: o plug-in não exporta CallProc\n")) << r.erros;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when the QApplication is built, so the variable must be set before that
  // line for the tests to run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
