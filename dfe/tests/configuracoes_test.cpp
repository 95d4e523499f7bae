// The component configuration: back-end presets, setter rules, forwarding to
// TDFeSSL, the INI form with its encrypted secrets, MontarPasta.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dfe/configuracoes.h"
#include "dfe/dfe_ssl_util.h"
#include "dfe/secret_store.h"
#include "dfe/vst_dfe.h"
#include "family_doubles.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/strings.h"
#include "ssl_test_util.h"

namespace {

using namespace dfe;
using foundation::EVstDFeException;

// Gives each test a temporary folder that also stands as the host's folder, a key file inside it
// and a stopped clock. Key path, host folder and clock are settings outside the component under
// test, so they are put in place around each test and taken back afterwards.
class ConfiguracoesTest : public ::testing::Test {
protected:
  // The key file goes into the temporary folder, so the tests neither read nor make the user's own
  // key. With `criar` left at true, the first encryption of a test makes the file and the folders
  // above it.
  void SetUp() override { SetArquivoChaveSegredos(dir_ / "cfg/vestrel/segredos.chave"); }
  // The key path is held outside the fixture and would otherwise still point into a removed folder
  // when the next test of the program runs.
  void TearDown() override { SetArquivoChaveSegredos(""); }

  // Must stay declared before host_, whose initializer reads its path; destruction runs in the
  // reverse order, so the host folder is released while the directory still exists.
  vst_test::TempDir dir_;
  vst_test::ScopedHostFolder host_{dir_.Path()};
  // Stopped at 17 May 2018, 10:30:15.250, with an offset of -180 minutes. Folder levels built from
  // the current date depend on it: the year level gives 2018.
  rtl::ScopedClock clock_{std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2018, 5, 17, 10, 30, 15, 250), -180)};
};

// The kind of back-end and the three separate choices are kept in step both ways: a kind sets all
// three, and a change to one of them makes the kind be worked out again from the combination.
TEST_F(ConfiguracoesTest, BackEndPresetFollowsTheThreeKinds) {
  TConfiguracoes c(nullptr);  // no owner: nothing is forwarded
  TGeralConf& g = c.Geral();
  EXPECT_EQ(g.SSLLib(), libNone);
  g.SetSSLLib(libOpenSSL);
  EXPECT_EQ(g.SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(g.SSLHttpLib(), httpOpenSSL);
  EXPECT_EQ(g.SSLXmlSignLib(), xsLibXml2);
  // OpenSSL for cryptography with Indy for HTTP matches no named kind, so the kind falls to
  // libCustom.
  g.SetSSLHttpLib(httpIndy);
  EXPECT_EQ(g.SSLLib(), libCustom);

  // Starting from libCustom, the three choices are made one at a time. WinCrypt, Indy and LibXml2
  // together are still a custom mix; replacing Indy by WinHttp completes a known combination, and
  // the kind becomes libWinCrypt without being set.
  g.SetSSLLib(libCustom);
  g.SetSSLCryptLib(cryWinCrypt);
  g.SetSSLHttpLib(httpIndy);
  g.SetSSLXmlSignLib(xsLibXml2);
  EXPECT_EQ(g.SSLLib(), libCustom);
  g.SetSSLHttpLib(httpWinHttp);
  EXPECT_EQ(g.SSLLib(), libWinCrypt);
  g.SetSSLLib(libCapicomSoap);
  EXPECT_EQ(g.SSLCryptLib(), cryCapicom);
  EXPECT_EQ(g.SSLHttpLib(), httpIndy);
  EXPECT_EQ(g.SSLXmlSignLib(), xsMsXmlCapicom);
  EXPECT_EQ(g.SSLLib(), libCapicomSoap);
  g.SetSSLLib(libNone);
  EXPECT_EQ(g.SSLCryptLib(), cryNone);
  EXPECT_EQ(g.SSLLib(), libNone);
}

TEST_F(ConfiguracoesTest, SettersCorrectOrIgnoreValues) {
  vst_test::TVstNFeTeste nfe;
  TConfiguracoes& c = nfe.Configuracoes();
  TWebServicesConf& ws = c.WebServices();
  EXPECT_EQ(ws.UF(), "SP");
  EXPECT_EQ(ws.UFCodigo(), 35);
  // The assertion below rests on the last two calls: PB is taken, with code 25, and the lower-case
  // pe does not replace it. The two calls before them must go through without raising.
  ws.SetUF("sp");
  ws.SetUF("EX");
  ws.SetUF("PB");
  ws.SetUF("pe");
  EXPECT_EQ(ws.UF(), "PB");
  EXPECT_EQ(ws.UFCodigo(), 25);
  EXPECT_EQ(ws.AmbienteCodigo(), 2);
  // Zero and negative counts leave the setting at 5, while 2 is taken as given. A caller that
  // passes 0 must therefore not expect the retries to be switched off.
  ws.SetTentativas(0);
  EXPECT_EQ(ws.Tentativas(), 5);
  ws.SetTentativas(-3);
  EXPECT_EQ(ws.Tentativas(), 5);
  ws.SetTentativas(2);
  EXPECT_EQ(ws.Tentativas(), 2);
  // Zero is corrected to 1000 instead of being stored, so there is still a pause between attempts;
  // 2500 goes in unchanged.
  ws.SetIntervaloTentativas(0);
  EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
  ws.SetIntervaloTentativas(2500);
  EXPECT_EQ(ws.IntervaloTentativas(), 2500u);

  // The serial number loses its outer and inner blanks and is put in upper case before it is
  // stored, and the façade receives that corrected form: "  1a 2b  " becomes "1A2B" on both sides.
  c.Certificados().SetNumeroSerie("  1a 2b  ");
  EXPECT_EQ(c.Certificados().NumeroSerie(), "1A2B");
  EXPECT_EQ(nfe.SSL().NumeroSerie(), "1A2B");

  TGeralConf& g = c.Geral();
  EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  // A format without marks is refused silently and the one in force stays, so an alert cannot lose
  // its content; the shorter format below has marks and is accepted.
  g.SetFormatoAlerta("sem marcas");
  EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  g.SetFormatoAlerta("%TAG%: %MSG%");
  EXPECT_EQ(g.FormatoAlerta(), "%TAG%: %MSG%");
  g.FormaEmissao = foundation::teSVCAN;
  EXPECT_EQ(g.FormaEmissaoCodigo(), 6);

  TArquivosConf& a = c.Arquivos();
  // A day level needs a month level above it: switching days on switches months on, and switching
  // months off takes the days with it.
  a.SetSepararPorDia(true);
  EXPECT_TRUE(a.SepararPorMes());
  a.SetSepararPorMes(false);
  EXPECT_FALSE(a.SepararPorDia());
}

// The façade must hold the values as soon as each setter returns, with no separate call to pass
// them on. A setter that stored its value in the configuration alone would fail here.
TEST_F(ConfiguracoesTest, CertificateProxyAndTimeOutSettingsReachTheFacade) {
  vst_test::TVstNFeTeste nfe;
  TConfiguracoes& c = nfe.Configuracoes();
  EXPECT_EQ(nfe.SSL().NameSpaceURI, "http://www.portalfiscal.inf.br/nfe");
  c.Certificados().SetArquivoPFX("/x/cert.pfx");
  c.Certificados().SetSenha("s3nh@");
  c.WebServices().SetProxyHost("proxy.local");
  c.WebServices().SetProxyPort("3128");
  c.WebServices().SetProxyUser("u");
  c.WebServices().SetProxyPass("p");
  c.WebServices().SetTimeOut(9000);
  c.WebServices().SetTimeOutPorThread(true);
  c.WebServices().SetSSLType(LT_TLSv1_2);
  // Two of the three back-end choices are made one by one and the XML signing one is left alone.
  // The OpenSSL kind also needs xsLibXml2, so the kind ends as libCustom.
  c.Geral().SetSSLCryptLib(cryOpenSSL);
  c.Geral().SetSSLHttpLib(httpOpenSSL);
  TDFeSSL& s = nfe.SSL();
  EXPECT_EQ(s.ArquivoPFX(), "/x/cert.pfx");
  EXPECT_EQ(s.Senha(), "s3nh@");
  EXPECT_EQ(c.Certificados().Senha(), "s3nh@");
  EXPECT_EQ(s.ProxyHost, "proxy.local");
  EXPECT_EQ(s.ProxyPort, "3128");
  EXPECT_EQ(s.ProxyUser, "u");
  EXPECT_EQ(s.ProxyPass, "p");
  EXPECT_EQ(s.TimeOut, 9000);
  EXPECT_TRUE(s.TimeOutPorThread);
  EXPECT_EQ(s.SSLType, LT_TLSv1_2);
  EXPECT_EQ(s.SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(s.SSLHttpLib(), httpOpenSSL);
  EXPECT_EQ(c.Geral().SSLLib(), libCustom);

  // Settings made before the component is first used are seeded into the façade.
  vst_test::TVstMDFeTeste mdfe;
  EXPECT_EQ(mdfe.SSL().NameSpaceURI, "http://www.portalfiscal.inf.br/mdfe");
  EXPECT_EQ(mdfe.About(), "VstMDFe Ver: 2.0.0a");
}

// Saves one component's settings, looks for secrets in the text, loads the text into a second
// component and then tampers with one value. Both components use the same key file, without which
// the second could not decrypt.
TEST_F(ConfiguracoesTest, IniFormRoundTripsWithoutSecretsInClear) {
  vst_test::TVstNFeTeste origem;
  TConfiguracoes& c = origem.Configuracoes();
  // The explicit length keeps the NUL bytes in the string; built from the literal alone it would
  // stop after three bytes. PFX data is binary, so the round trip has to carry such bytes.
  const std::string pfx = std::string("\x30\x82\x01\x00PFX\0bytes", 12);
  c.Geral().SetSSLCryptLib(cryOpenSSL);
  c.Geral().FormaEmissao = foundation::teContingencia;
  c.Geral().Salvar = false;
  c.Geral().IdentarXML = true;
  c.WebServices().SetUF("MG");
  c.WebServices().Ambiente = foundation::taProducao;
  c.WebServices().SetProxyHost("proxy.local");
  c.WebServices().SetProxyPass("SenhaDoProxy");
  c.WebServices().SetTentativas(7);
  c.WebServices().SetIntervaloTentativas(3000);
  c.WebServices().QuebradeLinha = ";";
  c.WebServices().TimeZoneConf().SetModoDeteccao(foundation::tzManual);
  c.WebServices().TimeZoneConf().SetTimeZoneStr("-04:00");
  c.Certificados().SetDadosPFX(pfx);
  c.Certificados().SetNumeroSerie("ab cd");
  c.Certificados().SetSenha("SenhaDoCertificado");
  c.Certificados().VerificarValidade = false;
  c.Arquivos().SetPathSalvar("/dados/docs");
  c.Arquivos().SepararPorCNPJ = true;
  c.Arquivos().SetSepararPorDia(true);

  rtl::TMemIniFile ini;
  ini.WriteString("DFe", "FK", "AAAA");  // left by an older version
  c.SalvarIni(ini);
  const std::string texto = ini.GetText();
  // The base64 forms are searched for as well, since a secret that was merely encoded would pass a
  // search for its plain text.
  for (const std::string& segredo : {std::string("SenhaDoProxy"), std::string("SenhaDoCertificado"),
                                     rtl::EncodeBase64(pfx), rtl::EncodeBase64("SenhaDoProxy")})
    EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
  // All three secrets go to the section DFe in the encrypted form, which the loader can tell apart
  // from the plain values of older files.
  EXPECT_TRUE(EhSegredoCifrado(ini.ReadString("DFe", "Senha", "")));
  EXPECT_TRUE(EhSegredoCifrado(ini.ReadString("DFe", "DadosPFX", "")));
  EXPECT_TRUE(EhSegredoCifrado(ini.ReadString("DFe", "Proxy.Pass", "")));
  // Saving removes the old FK entry. In the older form it held the text that the certificate
  // password was scrambled with, so leaving it would keep obsolete key material in the file.
  EXPECT_FALSE(ini.ValueExists("DFe", "FK"));
  // These two belong to the section of the document family, here NFe, and not to the common
  // section DFe. The path was set without its final slash and gained it.
  EXPECT_EQ(ini.ReadString("NFe", "PathSalvar", ""), "/dados/docs/");
  EXPECT_EQ(ini.ReadInteger("NFe", "IntervaloTentativas", 0), 3000);

  // Nothing has made the key file explicitly: saving the secrets did it. The file must be readable
  // and writable by its owner alone, and the new folder around it closed to all others too.
  struct stat st {};
  ASSERT_EQ(::stat(ArquivoChaveSegredos().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(rtl::ExtractFileDir(ArquivoChaveSegredos()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  vst_test::TVstNFeTeste destino;
  TConfiguracoes& d = destino.Configuracoes();
  // Loading must have the same effect as calling the setters, so several values are checked twice,
  // in the configuration and in the façade that does the work.
  d.CarregarIni(ini);
  EXPECT_EQ(d.Geral().SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(destino.SSL().SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(d.Geral().FormaEmissao, foundation::teContingencia);
  EXPECT_FALSE(d.Geral().Salvar);
  EXPECT_TRUE(d.Geral().IdentarXML);
  EXPECT_EQ(d.WebServices().UF(), "MG");
  EXPECT_EQ(d.WebServices().Ambiente, foundation::taProducao);
  EXPECT_EQ(d.WebServices().ProxyPass(), "SenhaDoProxy");
  EXPECT_EQ(destino.SSL().ProxyPass, "SenhaDoProxy");
  EXPECT_EQ(d.WebServices().Tentativas(), 7);
  EXPECT_EQ(d.WebServices().QuebradeLinha, ";");
  EXPECT_EQ(d.WebServices().TimeZoneConf().ModoDeteccao(), foundation::tzManual);
  EXPECT_EQ(d.WebServices().TimeZoneConf().TimeZoneStr(), "-04:00");
  EXPECT_EQ(d.Certificados().DadosPFX(), pfx);
  EXPECT_EQ(d.Certificados().NumeroSerie(), "ABCD");
  EXPECT_EQ(d.Certificados().Senha(), "SenhaDoCertificado");
  EXPECT_EQ(destino.SSL().Senha(), "SenhaDoCertificado");
  EXPECT_FALSE(d.Certificados().VerificarValidade);
  EXPECT_EQ(d.Arquivos().PathSalvar(), "/dados/docs/");
  EXPECT_TRUE(d.Arquivos().SepararPorCNPJ);
  EXPECT_TRUE(d.Arquivos().SepararPorMes());
  EXPECT_TRUE(d.Arquivos().SepararPorDia());

  // A value moved to another key does not open.
  rtl::TMemIniFile trocado;
  trocado.SetText(texto);
  // The proxy password's encrypted value is intact and the key file is the right one, so the
  // failure comes from the name alone: the value was bound to DFe/Proxy.Pass and is opened as
  // DFe/Senha.
  trocado.WriteString("DFe", "Senha", ini.ReadString("DFe", "Proxy.Pass", ""));
  vst_test::TVstNFeTeste outro;
  try {
    outro.Configuracoes().CarregarIni(trocado);
    FAIL() << "sem erro";
  } catch (const EVstDFeException& e) {
    EXPECT_EQ(e.Message(), "Não foi possível decifrar o valor de \"DFe/Senha\"; ele ficou vazio e as "
                           "demais configurações foram carregadas");
  }
  // The error is raised after the whole file was applied: the password is empty, yet the PFX data
  // is there. A caller that catches the exception is left with a usable configuration.
  EXPECT_EQ(outro.Configuracoes().Certificados().Senha(), "");
  EXPECT_EQ(outro.Configuracoes().Certificados().DadosPFX(), pfx);
}

// One secret that does not open (garbage, or encrypted under another user's
// key) stops nothing: the rest of the file is applied and the keys are named.
TEST_F(ConfiguracoesTest, UndecodableSecretsAreLeftEmptyAndTheRestIsRead) {
  vst_test::TVstNFeTeste origem;
  TConfiguracoes& c = origem.Configuracoes();
  c.WebServices().SetProxyHost("proxy.local");
  c.WebServices().SetProxyPass("SenhaDoProxy");
  c.Certificados().SetArquivoPFX("/certificados/empresa.pfx");
  c.Certificados().SetNumeroSerie("0A1B");
  c.Certificados().SetSenha("SenhaDoCertificado");
  c.Certificados().VerificarValidade = false;
  c.Arquivos().SetPathSalvar("/dados/docs");
  c.Arquivos().SepararPorCNPJ = true;
  rtl::TMemIniFile ini;
  c.SalvarIni(ini);
  // The two secrets fail for different reasons: this one is not even base64, and the password is
  // well formed but was encrypted under the key file replaced on the next line.
  ini.WriteString("DFe", "Proxy.Pass", "%%% não é base64 %%%");
  SetArquivoChaveSegredos(dir_ / "outro-usuario.chave");  // the password was made under another key

  vst_test::TVstNFeTeste destino;
  TConfiguracoes& d = destino.Configuracoes();
  // Earlier values are put in first, to show that an unreadable secret is emptied. Keeping the old
  // one would pair another configuration's password with the newly loaded certificate and proxy.
  d.Certificados().SetSenha("anterior");
  d.WebServices().SetProxyPass("anterior");
  const std::string msg = vst_test::Msg([&] { d.CarregarIni(ini); });
  // With two names the message is in the plural and lists them in the order of SegredosIlegiveis;
  // one name alone gives the singular sentence of the test before.
  EXPECT_EQ(msg, "Não foi possível decifrar os valores de \"DFe/Proxy.Pass\", \"DFe/Senha\"; eles "
                 "ficaram vazios e as demais configurações foram carregadas");
  EXPECT_EQ(d.SegredosIlegiveis(), (std::vector<std::string>{"DFe/Proxy.Pass", "DFe/Senha"}));
  EXPECT_EQ(d.WebServices().ProxyPass(), "");
  EXPECT_EQ(destino.SSL().ProxyPass, "");
  EXPECT_EQ(d.Certificados().Senha(), "");
  EXPECT_EQ(destino.SSL().Senha(), "");
  EXPECT_EQ(d.WebServices().ProxyHost(), "proxy.local");
  EXPECT_EQ(d.Certificados().ArquivoPFX(), "/certificados/empresa.pfx");
  EXPECT_EQ(destino.SSL().ArquivoPFX(), "/certificados/empresa.pfx");
  EXPECT_EQ(d.Certificados().NumeroSerie(), "0A1B");
  EXPECT_FALSE(d.Certificados().VerificarValidade);
  EXPECT_EQ(d.Arquivos().PathSalvar(), "/dados/docs/");
  EXPECT_TRUE(d.Arquivos().SepararPorCNPJ);
}

// Follows the response limit and the file of trusted roots along their whole way: setter, façade,
// INI text and the façade of a second component.
TEST_F(ConfiguracoesTest, TransportLimitsAndTrustedRootsReachTheFacadeAndTheIni) {
  vst_test::TVstNFeTeste nfe;
  TConfiguracoes& c = nfe.Configuracoes();
  EXPECT_EQ(nfe.SSL().TamanhoMaximoResposta, kTamanhoMaximoRespostaPadrao);
  EXPECT_EQ(nfe.SSL().ArquivoCAs, "");
  c.WebServices().SetArquivoCAs("/etc/vestrel/icp-brasil.pem");
  // 1 << 20 is 1048576; the value differs from the default so that the next assertion proves it
  // was passed on.
  c.WebServices().SetTamanhoMaximoResposta(1 << 20);
  EXPECT_EQ(nfe.SSL().ArquivoCAs, "/etc/vestrel/icp-brasil.pem");
  EXPECT_EQ(nfe.SSL().TamanhoMaximoResposta, 1 << 20);
  c.WebServices().SetTamanhoMaximoResposta(0);  // never unlimited
  EXPECT_EQ(nfe.SSL().TamanhoMaximoResposta, kTamanhoMaximoRespostaPadrao);
  c.WebServices().SetTamanhoMaximoResposta(3 << 20);

  rtl::TMemIniFile ini;
  c.SalvarIni(ini);
  EXPECT_EQ(ini.ReadString("DFe", "ArquivoCAs", ""), "/etc/vestrel/icp-brasil.pem");
  // Blanks typed around a value do not reach the setting.
  ini.WriteString("DFe", "ArquivoCAs", "  /etc/vestrel/icp-brasil.pem  ");
  // The file was written by an NFe component and is read by an MDFe one. Both settings must
  // arrive, so they have to be in the section the families share.
  vst_test::TVstMDFeTeste outro;
  outro.Configuracoes().CarregarIni(ini);
  EXPECT_EQ(outro.Configuracoes().WebServices().ArquivoCAs(), "/etc/vestrel/icp-brasil.pem");
  EXPECT_EQ(outro.SSL().ArquivoCAs, "/etc/vestrel/icp-brasil.pem");
  EXPECT_EQ(outro.SSL().TamanhoMaximoResposta, 3 << 20);
}

// Without an owner there is no document family to name a second section. The state is a common key
// and survives; IdentarXML belongs to the family's section, is not written, and the loaded object
// keeps its false.
TEST_F(ConfiguracoesTest, EmptyDocumentSectionCarriesOnlyTheCommonKeys) {
  TConfiguracoes c(nullptr);
  c.Geral().IdentarXML = true;
  c.WebServices().SetUF("RS");
  rtl::TMemIniFile ini;
  c.SalvarIni(ini);
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"DFe"});
  TConfiguracoes d(nullptr);
  d.CarregarIni(ini);
  EXPECT_EQ(d.WebServices().UF(), "RS");
  EXPECT_FALSE(d.Geral().IdentarXML);
}

TEST_F(ConfiguracoesTest, OlderPlainValuesAreStillRead) {
  // As older versions wrote them: scrambled, base64-encoded.
  auto embaralhar = [](std::string t, const std::string& k) {
    // XOR with the repeated key, except where both characters are equal, because that would give a
    // NUL byte. With "1234" and "103015250", the 1 and the 3 meet themselves and stay, 2 becomes
    // 0x02 and 4 becomes 0x04. For text without NULs, a second pass restores the original. The key
    // must not be empty, since its size is the divisor.
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] != k[i % k.size()]) t[i] = static_cast<char>(t[i] ^ k[i % k.size()]);
    return t;
  };
  const std::string fk = "103015250";
  rtl::TMemIniFile ini;
  ini.WriteString("DFe", "Proxy.Host", "proxy.local");
  // Each older value had its own rule: the proxy password was scrambled with the proxy host, the
  // certificate password with the text kept in FK, and the PFX data was just base64. The loader
  // therefore needs Proxy.Host and FK to read the two passwords.
  ini.WriteString("DFe", "Proxy.Pass", rtl::EncodeBase64(embaralhar("pr0xy", "proxy.local")));
  ini.WriteString("DFe", "Senha", rtl::EncodeBase64(embaralhar("1234", fk)));
  ini.WriteString("DFe", "FK", rtl::EncodeBase64(fk));
  ini.WriteString("DFe", "DadosPFX", rtl::EncodeBase64("PFXBYTES"));
  vst_test::TVstNFeTeste nfe;
  nfe.Configuracoes().CarregarIni(ini);
  EXPECT_EQ(nfe.Configuracoes().WebServices().ProxyPass(), "pr0xy");
  EXPECT_EQ(nfe.Configuracoes().Certificados().Senha(), "1234");
  EXPECT_EQ(nfe.SSL().Senha(), "1234");
  EXPECT_EQ(nfe.Configuracoes().Certificados().DadosPFX(), "PFXBYTES");
  EXPECT_FALSE(rtl::FileExists(ArquivoChaveSegredos()));  // reading plain values needs no key
}

TEST_F(ConfiguracoesTest, KeyFileOthersCanReadOrTheGroupWriteIsRefused) {
  // This first encryption also makes the key file whose mode the loops below change.
  const std::string cifrado = CifrarSegredo("x", "DFe/Senha");
  // The owner's group may read a company's key; nobody else may touch it.
  for (const mode_t modo : {0644, 0604, 0660, 0620, 0602}) {
    // The refused modes cover each forbidden bit: reading by others (0644, 0604), writing by the
    // group (0660, 0620) and writing by others (0602).
    ASSERT_EQ(::chmod(ArquivoChaveSegredos().c_str(), modo), 0);
    try {
      DecifrarSegredo(cifrado, "DFe/Senha");
      ADD_FAILURE() << "sem erro, modo " << std::oct << modo;
    } catch (const EVstDFeException& e) {
      EXPECT_EQ(e.Message(), "Arquivo de chave dos segredos inseguro ou inválido: " + ArquivoChaveSegredos());
    }
  }
  // The file is checked again at each use, so the same value opens once the mode is acceptable.
  // The owner's own write bit is not required: 0400 and 0440 pass.
  for (const mode_t modo : {0600, 0640, 0400, 0440}) {
    ASSERT_EQ(::chmod(ArquivoChaveSegredos().c_str(), modo), 0);
    EXPECT_EQ(DecifrarSegredo(cifrado, "DFe/Senha"), "x") << std::oct << modo;
  }
  ASSERT_EQ(::chmod(ArquivoChaveSegredos().c_str(), 0600), 0);
  // Another user's key (another file) opens nothing.
  SetArquivoChaveSegredos(dir_ / "outra.chave");
  // Makes the second key file, so that the decryption below fails on a key that exists and
  // differs, not on a missing one.
  CifrarSegredo("y", "z");
  EXPECT_THROW(DecifrarSegredo(cifrado, "DFe/Senha"), EVstDFeException);
}

TEST_F(ConfiguracoesTest, AKeyFileSetNotToBeMadeMustExist) {
  // A company's key missing on a workstation: no second key is made there.
  const std::string empresa = dir_ / "empresa/segredos.chave";
  // With `criar` false the missing file is an error that names the path, where the default would
  // quietly make a new key.
  SetArquivoChaveSegredos(empresa, false);
  for (const auto& usar : std::vector<std::function<void()>>{[] { CifrarSegredo("y", "z"); },
                                                             [] { DecifrarSegredo(CifrarSegredo("y", "z"), "z"); }}) {
    try {
      usar();
      ADD_FAILURE() << "sem erro";
    } catch (const EVstDFeException& e) {
      EXPECT_EQ(e.Message(), "Arquivo de chave dos segredos não encontrado: " + empresa);
    }
  }
  EXPECT_FALSE(rtl::FileExists(empresa));
  ASSERT_TRUE(rtl::ForceDirectories(dir_ / "empresa"));
  // The administrator's part, done by hand: a file of exactly 32 bytes, with a mode that lets the
  // group read. It is picked up without setting the path again, so the earlier failure is not
  // remembered.
  rtl::WriteFileBytes(empresa, std::string(32, '\x5a'));
  ASSERT_EQ(::chmod(empresa.c_str(), 0640), 0);
  EXPECT_EQ(DecifrarSegredo(CifrarSegredo("y", "z"), "z"), "y");
}

// The defaults are worked out from the host folder, which the fixture points at the temporary one,
// and from the component's name, as in VstNFeServicos.ini.
TEST_F(ConfiguracoesTest, DefaultFoldersAreBesideTheHostExecutable) {
  vst_test::TVstNFeTeste nfe;
  TArquivosConf& a = nfe.Configuracoes().Arquivos();
  EXPECT_EQ(a.PathSalvar(), dir_ / "Docs/");
  EXPECT_EQ(a.PathSchemas(), dir_ / "Schemas/");
  EXPECT_EQ(a.IniServicos(), dir_ / "VstNFeServicos.ini");
  // Blanks around the path go and a final slash is added, so code that joins file names to it can
  // rely on the slash.
  a.SetPathSalvar("  /x/y  ");
  EXPECT_EQ(a.PathSalvar(), "/x/y/");
  // With no owner there is nothing to work the defaults out from, and the paths come back empty
  // instead of pointing to some arbitrary folder.
  TConfiguracoes semDono(nullptr);
  EXPECT_EQ(semDono.Arquivos().PathSalvar(), "");
  EXPECT_EQ(semDono.Arquivos().IniServicos(), "");

  // Assign copies the computed defaults as texts, and the level list.
  a.OrdenacaoPath().Add(opModelo);
  TConfiguracoes copia(nullptr);
  // The copy has no owner and would answer "" by itself, so the paths seen below can only have
  // come across as texts.
  copia.Assign(nfe.Configuracoes());
  EXPECT_EQ(copia.Arquivos().PathSchemas(), dir_ / "Schemas/");
  EXPECT_EQ(copia.Arquivos().IniServicos(), dir_ / "VstNFeServicos.ini");
  ASSERT_EQ(copia.Arquivos().OrdenacaoPath().Count(), 1);
  EXPECT_EQ(copia.Arquivos().OrdenacaoPath()[0].GetDisplayName(), "Modelo");
}

// ---------------------------------------------------------------------------

class MontarPastaTest : public ConfiguracoesTest {
protected:
  TArquivosConf& A() { return nfe_.Configuracoes().Arquivos(); }
  // Fixes the date at 17 May 2018 and leaves the last argument empty, in which case the model
  // level takes the component's own name. The folder is really created on disk.
  std::string Montar(const std::string& path, const std::string& literal, const std::string& cnpj) {
    return A().MontarPasta(path, literal, cnpj, rtl::EncodeDate(2018, 5, 17), "");
  }
  // Shared by all calls within one test, so flags set for one folder are still on for the next.
  vst_test::TVstNFeTeste nfe_;
};

TEST_F(MontarPastaTest, LevelsFromTheFlags) {
  A().SetPathSalvar(dir_ / "docs");
  A().SepararPorCNPJ = true;
  A().SetSepararPorMes(true);
  // An empty path falls back to PathSalvar. The CNPJ keeps just its digits, and with the year
  // level off the month level carries the year itself: 201805.
  const std::string p = Montar("", "", "11.222.333/0001-81");
  EXPECT_EQ(p, dir_ / "docs/11222333000181/201805");
  EXPECT_TRUE(rtl::DirectoryExists(p));

  // One row per set of flags, with the folder expected under the temporary one. No row asks for
  // days without months, as the setter for days would switch months on anyway.
  struct Caso {
    bool ano, mes, dia, modelo, literal;
    const char* esperado;
  };
  const Caso casos[] = {
      {true, false, false, false, false, "b/2018"},
      {true, true, true, false, false, "b/2018/05/17"},
      {false, true, true, false, false, "b/201805/17"},
      {false, false, false, true, true, "b/NFe/Evento"},
  };
  for (const Caso& c : casos) {
    // A fresh component for each row, so that no flag of the row before carries over. With the
    // year level on, the month is 05 below 2018; with it off, the month becomes 201805.
    vst_test::TVstNFeTeste nfe;
    TArquivosConf& a = nfe.Configuracoes().Arquivos();
    a.SepararPorAno = c.ano;
    a.SetSepararPorMes(c.mes);
    a.SetSepararPorDia(c.dia);
    a.SepararPorModelo = c.modelo;
    a.AdicionarLiteral = c.literal;
    EXPECT_EQ(a.MontarPasta(dir_ / "b", "Evento", "", rtl::EncodeDate(2018, 5, 17), ""), dir_ / c.esperado);
  }
}

TEST_F(MontarPastaTest, LiteralIsNotAddedTwiceAndTheLevelsFollowTheFlags) {
  A().AdicionarLiteral = true;
  // The path already ends in the literal, which is not repeated: x/NFe stays x/NFe, while x gains
  // the level.
  EXPECT_EQ(Montar(dir_ / "x/NFe", "NFe", ""), dir_ / "x/NFe");
  EXPECT_EQ(Montar(dir_ / "x", "NFe", ""), dir_ / "x/NFe");
  // The flags changed after the first folder: the next one follows them, and
  // the default order is never stored as the component's own.
  A().SepararPorCNPJ = true;
  EXPECT_EQ(Montar(dir_ / "x", "NFe", "11222333000181"), dir_ / "x/11222333000181/NFe");
  A().AdicionarLiteral = false;
  A().SetSepararPorMes(true);
  EXPECT_EQ(Montar(dir_ / "x", "NFe", "11222333000181"), dir_ / "x/11222333000181/201805");
  EXPECT_TRUE(A().OrdenacaoPath().Empty());
  // An order of its own is kept as it stands, whatever the flags say.
  A().OrdenacaoPath().Add(opLiteral);
  // The CNPJ and month flags are on and AdicionarLiteral is off, yet the result is x/NFe: once the
  // list has an entry, the list alone decides the levels.
  EXPECT_EQ(Montar(dir_ / "x", "NFe", "11222333000181"), dir_ / "x/NFe");

  // Called first with every flag off, then with flags set.
  vst_test::TVstNFeTeste nfe;
  TArquivosConf& a = nfe.Configuracoes().Arquivos();
  // With no flag on, neither the CNPJ nor the zero date adds a level, and the path comes back as
  // given.
  EXPECT_EQ(a.MontarPasta(dir_ / "y", "", "11222333000181", 0, ""), dir_ / "y");
  a.SepararPorCNPJ = true;
  a.SepararPorModelo = true;
  // A model passed as the last argument takes the place of the component's own, so an NFe
  // component can file under MDFe.
  EXPECT_EQ(a.MontarPasta(dir_ / "y", "", "11222333000181", 0, "MDFe"), dir_ / "y/11222333000181/MDFe");
  // The current date when none is given.
  vst_test::TVstNFeTeste outro;
  outro.Configuracoes().Arquivos().SepararPorAno = true;
  EXPECT_EQ(outro.Configuracoes().Arquivos().MontarPasta(dir_ / "z", "", "", 0, ""), dir_ / "z/2018");
}

TEST_F(MontarPastaTest, FolderThatCannotBeMadeRaises) {
  // A regular file stands where a parent folder is needed, so the folder cannot be created. The
  // failure must reach the caller and not come back as a path that does not exist.
  rtl::WriteFileBytes(dir_ / "arquivo", "x");
  EXPECT_THROW(Montar(dir_ / "arquivo/sub", "", ""), rtl::Exception);
}

}  // namespace
