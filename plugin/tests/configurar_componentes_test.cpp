/*
 * Checks how an issuer's database row is turned into the settings of the NF-e and MDF-e
 * components. The fixture builds one complete row of column texts; a test changes a column or two,
 * runs the configuring function and reads the component back. Passwords in the row are protected
 * under a key file in the test's temporary folder, so that file has to be chosen before the row is
 * built. The last test switches the key to see that an unreadable password blocks sending without
 * raising an error. Status changes are followed through to the status window, which both
 * components share.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <functional>
#include <string>

#include "dfe/dfe_ssl.h"
#include "dfe/secret_store.h"
#include "mdfe/damdfe/damdfe_class.h"
#include "mdfe/vst_mdfe.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/configuration/configurar_componentes.h"
#include "plugin/configuration/emitente.h"
#include "plugin/shell/form_status.h"
#include "plugin_test_util.h"
#include "rtl/exception.h"

namespace {

// Repeated word for word in the error messages expected below.
const char* kEmitente = "CORVAN E LUDMAR COMERCIAL LTDA";

class ConfigurarNFeTest : public ::testing::Test {
protected:
  // Runs before any call of Linha(), which protects the certificate password under this key.
  void SetUp() override { dfe::SetArquivoChaveSegredos(host / "segredos.chave"); }
  // The path is set by a free function rather than on the component, so it would outlast the test
  // and point into its temporary folder.
  void TearDown() override { dfe::SetArquivoChaveSegredos(""); }

  // A full row as the database stores it, all values as text. The two passwords cover both stored
  // forms: the certificate's is protected under the current key, the proxy's is plain text from
  // before. Since the key is read at the time of the call, a row built under one key cannot be
  // read under another.
  plugin::TLinhaEmitente Linha() const {
    return {{"RAZAO", kEmitente},
            {"CD", "CORVAN"},
            {"CERTIFICADO_CAMINHO", "/certificados/corvan.pfx"},
            {"CERTIFICADO_SENHA", plugin::ProtegerSenha("senha do pfx", plugin::kColunaSenhaCertificado)},
            {"CERTIFICADO_SERIE", "0A1B2C"},
            {"FORMA_EMISSAO", "0"},
            {"SALVAR_RESPOSTA", "NÃO"},
            {"WEBSERVICE_UF", "PB"},
            {"WEBSERVICE_AMBIENTE", "PRODUCAO"},
            {"DANFE_PAGINA", "Paisagem"},
            {"LOGOMARCA", "/logos/corvan.png"},
            {"VISUALIZAR_MSG", "SIM"},
            {"CAMINHO_RESPOSTA", "/notas/corvan"},
            {"PROXY_HOST", "proxy.local"},
            {"PROXY_PORTA", "3128"},
            {"PROXY_USUARIO", "ana"},
            {"PROXY_SENHA", "senha antiga em claro"},
            {"CAT", "SIM"}};
  }

  vst_test::HostTemporario host;
  nfe::TVstNFe componente;
};

TEST_F(ConfigurarNFeTest, EveryColumnAndTheFixedSettings) {
  nfe::TVstNFeDANFEClass danfe;
  componente.SetDANFE(&danfe);
  // Starts as false, so that the true expected below can only come from CAT being "SIM".
  bool fatorPreco = false;
  plugin::ConfigurarNFe(componente, Linha(), kEmitente, fatorPreco);

  auto& c = componente.Configuracoes();
  EXPECT_EQ("/certificados/corvan.pfx", c.Certificados().ArquivoPFX());
  EXPECT_EQ("senha do pfx", c.Certificados().Senha());
  EXPECT_EQ("0A1B2C", c.Certificados().NumeroSerie());
  EXPECT_EQ(foundation::teNormal, c.Geral().FormaEmissao);
  EXPECT_TRUE(c.Geral().Salvar) << "always on for the NF-e component, whatever SALVAR_RESPOSTA says";
  EXPECT_EQ("PB", c.WebServices().UF());
  EXPECT_EQ(dfe::libCustom, c.Geral().SSLLib());
  EXPECT_EQ(dfe::cryWinCrypt, c.Geral().SSLCryptLib());
  EXPECT_EQ(dfe::httpIndy, c.Geral().SSLHttpLib());
  EXPECT_EQ(dfe::xsLibXml2, c.Geral().SSLXmlSignLib());
  EXPECT_EQ(foundation::taProducao, c.WebServices().Ambiente);
  EXPECT_EQ(foundation::tiPaisagem, danfe.TipoDANFE);
  EXPECT_EQ("/logos/corvan.png", danfe.Logo);
  EXPECT_TRUE(c.WebServices().Visualizar);
  // This folder gains a trailing slash, while the three paths checked further down keep the
  // column's text unchanged.
  EXPECT_EQ("/notas/corvan/", c.Arquivos().PathSalvar());
  EXPECT_EQ("proxy.local", c.WebServices().ProxyHost());
  EXPECT_EQ("3128", c.WebServices().ProxyPort());
  EXPECT_EQ("ana", c.WebServices().ProxyUser());
  EXPECT_EQ("senha antiga em claro", c.WebServices().ProxyPass()) << "a plain stored value is taken as it is";
  EXPECT_TRUE(fatorPreco);
  EXPECT_TRUE(c.Arquivos().Salvar);
  EXPECT_EQ("/notas/corvan", c.Arquivos().PathNFe);
  EXPECT_EQ("/notas/corvan", c.Arquivos().PathInu);
  EXPECT_EQ("/notas/corvan", c.Arquivos().PathEvento);
  EXPECT_FALSE(c.Arquivos().SepararPorMes());
  EXPECT_TRUE(c.Arquivos().AdicionarLiteral);
  EXPECT_TRUE(c.Arquivos().EmissaoPathNFe);
  EXPECT_TRUE(c.Arquivos().SalvarEvento);
  EXPECT_FALSE(c.Arquivos().SepararPorCNPJ);
  EXPECT_FALSE(c.Arquivos().SepararPorModelo);
  EXPECT_EQ(nfe::moNFe, c.Geral().ModeloDF());
  EXPECT_EQ(nfe::ve400, c.Geral().VersaoDF);
  EXPECT_EQ("", c.Geral().IdCSC());
  EXPECT_EQ("", c.Geral().CSC());
  EXPECT_EQ(host.Path() + "Schemas/ve400/", c.Arquivos().PathSchemas());

  // Its status changes reach the status window.
  componente.AlterarStatus(nfe::stnRecepcao);
  ASSERT_NE(nullptr, plugin::FormStatus());
  EXPECT_TRUE(plugin::FormStatus()->isVisible());
  EXPECT_EQ("Enviando dados da NFe...", plugin::FormStatus()->lblStatus->text().toStdString());
  componente.AlterarStatus(nfe::stnOcioso);
  EXPECT_FALSE(plugin::FormStatus()->isVisible());
  // The printer is a local and dies before the component, a member of the fixture, so it is
  // detached to leave no dangling pointer.
  componente.SetDANFE(nullptr);
}

// How single columns are read. FORMA_EMISSAO takes a number ("5" gives teSVCAN) or a name
// ("teNormal"). WEBSERVICE_AMBIENTE accepts "Producao" as well as "PRODUCAO", and "Teste" or an
// empty text gives the test environment. For VISUALIZAR_MSG and CAT, "sim" in small letters does
// not count as "SIM".
TEST_F(ConfigurarNFeTest, ColumnRules) {
  struct Caso {
    const char* coluna;
    const char* valor;
    std::function<bool(nfe::TVstNFe&, bool)> confere;
  } casos[] = {
      {"FORMA_EMISSAO", "5", [](nfe::TVstNFe& n, bool) { return n.Configuracoes().Geral().FormaEmissao == foundation::teSVCAN; }},
      {"FORMA_EMISSAO", "teNormal", [](nfe::TVstNFe& n, bool) { return n.Configuracoes().Geral().FormaEmissao == foundation::teNormal; }},
      {"WEBSERVICE_AMBIENTE", "Teste", [](nfe::TVstNFe& n, bool) { return n.Configuracoes().WebServices().Ambiente == foundation::taHomologacao; }},
      {"WEBSERVICE_AMBIENTE", "", [](nfe::TVstNFe& n, bool) { return n.Configuracoes().WebServices().Ambiente == foundation::taHomologacao; }},
      {"WEBSERVICE_AMBIENTE", "Producao", [](nfe::TVstNFe& n, bool) { return n.Configuracoes().WebServices().Ambiente == foundation::taProducao; }},
      {"VISUALIZAR_MSG", "sim", [](nfe::TVstNFe& n, bool) { return !n.Configuracoes().WebServices().Visualizar; }},
      {"CAT", "sim", [](nfe::TVstNFe&, bool fator) { return !fator; }},
      {"CAT", "NÃO", [](nfe::TVstNFe&, bool fator) { return !fator; }},
      {"PROXY_SENHA", "", [](nfe::TVstNFe& n, bool) { return n.Configuracoes().WebServices().ProxyPass().empty(); }},
  };
  for (const Caso& c : casos) {
    // A new component for each case, so that no setting is carried over from the one before.
    nfe::TVstNFe n;
    plugin::TLinhaEmitente linha = Linha();
    linha[c.coluna] = c.valor;
    // Starts as true, so the two CAT cases prove that the call writes false and does not merely
    // leave the flag alone.
    bool fator = true;
    plugin::ConfigurarNFe(n, linha, kEmitente, fator);
    EXPECT_TRUE(c.confere(n, fator)) << c.coluna << "=" << c.valor;
  }
}

// The printer is optional: without one the page and logo columns are passed over and the rest of
// the row is still applied.
TEST_F(ConfigurarNFeTest, WithoutAPrinterPageAndLogoAreNotTouched) {
  bool fator = false;
  EXPECT_NO_THROW(plugin::ConfigurarNFe(componente, Linha(), kEmitente, fator));
  EXPECT_EQ(nullptr, componente.DANFE());
  // The same row on a component with a printer sets both.
  nfe::TVstNFeDANFEClass danfe;
  danfe.TipoDANFE = foundation::tiRetrato;
  componente.SetDANFE(&danfe);
  plugin::TLinhaEmitente retrato = Linha();
  retrato["DANFE_PAGINA"] = "Retrato";
  plugin::ConfigurarNFe(componente, retrato, kEmitente, fator);
  EXPECT_EQ(foundation::tiRetrato, danfe.TipoDANFE);
  // Detached before the local printer is destroyed, as in the test above.
  componente.SetDANFE(nullptr);
}

// A number out of range or an unknown state is reported with the issuer and the column. Text that
// is no number gets the converter's own message, which names neither. State codes must be in
// capitals: "pb" is refused where "PB" is valid.
TEST_F(ConfigurarNFeTest, ValuesOutsideTheirRangeNameTheIssuerAndTheColumn) {
  struct Caso {
    const char* coluna;
    const char* valor;
    const char* mensagem;
  } casos[] = {
      {"FORMA_EMISSAO", "9",
       "Emitente \"CORVAN E LUDMAR COMERCIAL LTDA\": FORMA_EMISSAO fora da faixa (9)"},
      {"FORMA_EMISSAO", "contingencia", "'contingencia' não é um número inteiro válido"},
      {"WEBSERVICE_UF", "XX", "Emitente \"CORVAN E LUDMAR COMERCIAL LTDA\": WEBSERVICE_UF inválida (XX)"},
      {"WEBSERVICE_UF", "pb", "Emitente \"CORVAN E LUDMAR COMERCIAL LTDA\": WEBSERVICE_UF inválida (pb)"},
  };
  for (const Caso& c : casos) {
    nfe::TVstNFe n;
    plugin::TLinhaEmitente linha = Linha();
    linha[c.coluna] = c.valor;
    bool fator = false;
    try {
      plugin::ConfigurarNFe(n, linha, kEmitente, fator);
      // Reached when the call throws nothing, which would otherwise let the case pass unnoticed.
      ADD_FAILURE() << c.coluna << "=" << c.valor;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(c.mensagem, e.Message());
    }
  }
}

TEST_F(ConfigurarNFeTest, TheMDFeComponentFromTheSameRow) {
  mdfe::TVstMDFe m;
  // Both waits are given other values first, so the 0 and the 1000 checked below show that the
  // call overwrites them.
  m.Configuracoes().WebServices().SetIntervaloTentativas(5000);
  m.Configuracoes().WebServices().AguardarConsultaRet = 3000;
  plugin::ConfigurarMDFe(m, Linha(), kEmitente);
  auto& c = m.Configuracoes();
  EXPECT_EQ("/certificados/corvan.pfx", c.Certificados().ArquivoPFX());
  EXPECT_EQ("senha do pfx", c.Certificados().Senha());
  EXPECT_EQ(foundation::teNormal, c.Geral().FormaEmissao);
  EXPECT_FALSE(c.Geral().Salvar) << "SALVAR_RESPOSTA 'NÃO' turns it off for the MDF-e component";
  EXPECT_EQ("PB", c.WebServices().UF());
  // The MDF-e component uses OpenSSL as a whole, whereas the NF-e one gets a custom mix of
  // libraries.
  EXPECT_EQ(dfe::libOpenSSL, c.Geral().SSLLib());
  EXPECT_EQ(foundation::taProducao, c.WebServices().Ambiente);
  EXPECT_TRUE(c.Arquivos().AdicionarLiteral);
  EXPECT_TRUE(c.Arquivos().EmissaoPathMDFe);
  EXPECT_FALSE(c.Arquivos().SepararPorMes());
  EXPECT_EQ("/notas/corvan", c.Arquivos().PathMDFe);
  EXPECT_EQ("/notas/corvan/", c.Arquivos().PathSalvar());
  // A separate switch from Geral().Salvar: it stays on although SALVAR_RESPOSTA turned the other
  // one off.
  EXPECT_TRUE(c.Arquivos().Salvar);
  EXPECT_EQ(mdfe::ve300, c.Geral().VersaoDF);
  EXPECT_TRUE(c.WebServices().Visualizar);
  EXPECT_EQ("proxy.local", c.WebServices().ProxyHost());
  EXPECT_EQ("senha antiga em claro", c.WebServices().ProxyPass());
  EXPECT_EQ(0u, c.WebServices().AguardarConsultaRet);
  EXPECT_FALSE(c.WebServices().AjustaAguardaConsultaRet);
  EXPECT_EQ(1000u, c.WebServices().IntervaloTentativas()) << "the settings keep at least one second";
  EXPECT_EQ(5, c.WebServices().Tentativas());

  // With a printer attached its page and logo come from the row too.
  mdfe::TVstMDFeDAMDFeClass damdfe;
  // Attached after the first call, so the row has to be applied again before the printer receives
  // its page and logo.
  m.SetDAMDFE(&damdfe);
  plugin::TLinhaEmitente sim = Linha();
  sim["SALVAR_RESPOSTA"] = "SIM";
  plugin::ConfigurarMDFe(m, sim, kEmitente);
  EXPECT_TRUE(m.Configuracoes().Geral().Salvar);
  EXPECT_EQ(foundation::tiPaisagem, damdfe.TipoDAMDFe);
  EXPECT_EQ("/logos/corvan.png", damdfe.Logo);
  // The printer is declared after the component and would be destroyed first.
  m.SetDAMDFE(nullptr);

  // Its status changes reach the status window with the MDF-e texts.
  m.AlterarStatus(mdfe::stmRecepcao);
  ASSERT_NE(nullptr, plugin::FormStatus());
  EXPECT_EQ("Enviando dados do MDFe...", plugin::FormStatus()->lblStatus->text().toStdString());
  m.AlterarStatus(mdfe::stmOcioso);
  EXPECT_FALSE(plugin::FormStatus()->isVisible());
}

// Two ways for a password to be unreadable: under a different key, and with no key file at all.
// Configuring must go through in both, leave the password empty and keep the reason on the
// component's SSL object, from which sending is refused.
TEST_F(ConfigurarNFeTest, APasswordThisKeyCannotReadRaisesNothingAndRefusesTheSends) {
  const plugin::TLinhaEmitente linha = Linha();  // protected under this host folder's key
  plugin::TLinhaEmitente proxy = linha;
  // With the proxy password protected too, both are unreadable, and the message changes to its
  // plural form.
  proxy["PROXY_SENHA"] = plugin::ProtegerSenha("senha do proxy", plugin::kColunaSenhaProxy);
  const std::string outra = host / "outra/segredos.chave";
  // The part that both expected messages share, from the closing bracket after the cause to the
  // advice on the key file.
  const std::string fim = "). Use o arquivo de chave da empresa, que o Zendro.ini indica em [DFe] ArquivoChaveSegredos, ";
  struct {
    const char* caso;
    std::string chave;
    const plugin::TLinhaEmitente* linha;
    std::string proxy, texto;
  } casos[] = {
      {"another key", outra, &linha, "senha antiga em claro",
       std::string("A senha do certificado do emitente \"") + kEmitente +
           "\" não pode ser lida com a chave dos segredos desta estação (chave diferente ou dado alterado: " + outra +
           fim + "ou digite a senha novamente em Configurações."},
      {"no key file", host / "nenhuma/segredos.chave", &proxy, "",
       std::string("As senhas do certificado e do proxy do emitente \"") + kEmitente +
           "\" não podem ser lidas com a chave dos segredos desta estação (Arquivo de chave dos segredos não "
           "encontrado: " + host / "nenhuma/segredos.chave" + fim + "ou digite as senhas novamente em Configurações."},
  };
  for (const auto& c : casos) {
    // The flag is true just for the other key, which the next line then creates. In the second
    // case the file stays missing, as its message expects.
    dfe::SetArquivoChaveSegredos(c.chave, c.chave == outra);
    if (c.chave == outra) plugin::ProtegerSenha("x", "y");  // makes that other key
    bool fatorPreco = false;
    nfe::TVstNFe n;
    ASSERT_NO_THROW(plugin::ConfigurarNFe(n, *c.linha, kEmitente, fatorPreco)) << c.caso;
    EXPECT_EQ(n.Configuracoes().Certificados().Senha(), "") << c.caso;
    // A plain proxy password needs no key, so it survives the first case; the protected one of the
    // second case comes out empty.
    EXPECT_EQ(n.Configuracoes().WebServices().ProxyPass(), c.proxy) << c.caso;
    EXPECT_EQ(n.SSL().SegredoIlegivel(), c.texto) << c.caso;
    mdfe::TVstMDFe m;
    ASSERT_NO_THROW(plugin::ConfigurarMDFe(m, *c.linha, kEmitente)) << c.caso;
    EXPECT_EQ(m.SSL().SegredoIlegivel(), c.texto) << c.caso;

    // The issuer's row read again under the key that made it: the refusal is gone.
    dfe::SetArquivoChaveSegredos(host / "segredos.chave");
    // The same component is configured again rather than a new one, which shows that a good
    // reading clears the stored refusal.
    plugin::ConfigurarNFe(n, *c.linha, kEmitente, fatorPreco);
    EXPECT_EQ(n.SSL().SegredoIlegivel(), "") << c.caso;
    EXPECT_EQ(n.Configuracoes().Certificados().Senha(), "senha do pfx") << c.caso;
  }
}

}  // namespace
