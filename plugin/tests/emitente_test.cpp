/*
 * Checks how the columns of an issuer's record are turned into values: selector texts, form of
 * issue, environment, page orientation, yes flags and passwords. The conversions are plain
 * functions tested with tables of input and result. The password tests also need a key file, which
 * they place in a temporary folder, and the last one follows the setting that chooses between the
 * company's key and the user's own.
 */
#include <gtest/gtest.h>

#include <string>

#include "dfe/secret_store.h"
#include "plugin/configuration/emitente.h"
#include "plugin/configuration/protecao_senhas.h"
#include "plugin_test_util.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/ini.h"

namespace {

TEST(Emitente, SelectorEntries) {
  // The code fills a column of 20, so the 6 letters of CORVAN get 14 blanks before the separator.
  EXPECT_EQ("CORVAN" + std::string(14, ' ') + " | CORVAN E LUDMAR COMERCIAL LTDA",
            plugin::EntradaEmitente("CORVAN", "CORVAN E LUDMAR COMERCIAL LTDA"));
  EXPECT_EQ("CORVAN IMPORTADORA 1 | X", plugin::EntradaEmitente("CORVAN IMPORTADORA 123", "X"))
      << "a code longer than 20 is cut";
  // The code is padded with zeros to four digits and leads the text, the form from which the order
  // query reads it back.
  EXPECT_EQ("0007 - JOÃO", plugin::EntradaVendedor("7", "JOÃO"));
  EXPECT_EQ("1234 - A", plugin::EntradaVendedor("1234", "A"));
}

TEST(Emitente, FormOfIssue) {
  // The column may hold the number, the constant's name or the word NORMAL, and each has to be
  // understood.
  struct Caso {
    const char* texto;
    foundation::TfisTipoEmissao forma;
  } casos[] = {{"0", foundation::teNormal},     {"5", foundation::teSVCAN},
               {"teNormal", foundation::teNormal}, {"NORMAL", foundation::teNormal},
               {"8", foundation::teOffLine},    {"1", foundation::teContingencia}};
  for (const Caso& c : casos) EXPECT_EQ(c.forma, plugin::FormaEmissaoDoEmitente(c.texto, "E")) << c.texto;

  // Of the words, this one is not recognised, although the number 1 gives the contingency form.
  EXPECT_THROW(plugin::FormaEmissaoDoEmitente("contingencia", "E"), rtl::EConvertError);
  EXPECT_THROW(plugin::FormaEmissaoDoEmitente("", "E"), rtl::EConvertError);
  // These do parse as numbers but name no form of issue, so the message gives the issuer and the
  // value to let the user find the record.
  for (const char* foraDaFaixa : {"9", "-1", "42"}) {
    try {
      plugin::FormaEmissaoDoEmitente(foraDaFaixa, "CORVAN E LUDMAR COMERCIAL LTDA");
      ADD_FAILURE() << foraDaFaixa;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(std::string("Emitente \"CORVAN E LUDMAR COMERCIAL LTDA\": FORMA_EMISSAO fora da faixa (") +
                    foraDaFaixa + ")",
                e.Message());
    }
  }
}

TEST(Emitente, EnvironmentPageAndYesColumns) {
  EXPECT_EQ(foundation::taProducao, plugin::AmbienteDoEmitente("Producao"));
  EXPECT_EQ(foundation::taProducao, plugin::AmbienteDoEmitente("PRODUCAO"));
  // Whatever is not the word Producao, in either case, gives the test environment, so an empty or
  // misspelt column cannot issue real invoices.
  EXPECT_EQ(foundation::taHomologacao, plugin::AmbienteDoEmitente("Teste"));
  EXPECT_EQ(foundation::taHomologacao, plugin::AmbienteDoEmitente(""));
  EXPECT_EQ(foundation::taHomologacao, plugin::AmbienteDoEmitente("Produção")) << "the word without accent";
  EXPECT_TRUE(plugin::PaginaRetrato("Retrato"));
  EXPECT_FALSE(plugin::PaginaRetrato("Paisagem"));
  EXPECT_TRUE(plugin::Sim("SIM"));
  // Unlike the environment, the yes flag is compared with its case.
  EXPECT_FALSE(plugin::Sim("sim"));
  EXPECT_FALSE(plugin::Sim("NÃO"));
}

TEST(Emitente, PasswordsAreStoredProtectedAndOldPlainOnesStillRead) {
  vst_test::HostTemporario pasta;
  dfe::SetArquivoChaveSegredos(pasta / "segredos.chave");
  const std::string protegida = plugin::ProtegerSenha("1234", plugin::kColunaSenhaCertificado);
  EXPECT_TRUE(dfe::EhSegredoCifrado(protegida));
  EXPECT_EQ(std::string::npos, protegida.find("1234"));
  EXPECT_FALSE(plugin::SenhaEmClaro(protegida));
  EXPECT_EQ("1234", plugin::SenhaDoEmitente(protegida, plugin::kColunaSenhaCertificado));
  // Bound to its column: copied into the proxy column it does not read.
  EXPECT_ANY_THROW(plugin::SenhaDoEmitente(protegida, plugin::kColunaSenhaProxy));

  EXPECT_TRUE(plugin::SenhaEmClaro("segredo antigo"));
  EXPECT_EQ("segredo antigo", plugin::SenhaDoEmitente("segredo antigo", plugin::kColunaSenhaProxy));
  // An empty password does not count as one stored in clear.
  EXPECT_FALSE(plugin::SenhaEmClaro(""));
  dfe::SetArquivoChaveSegredos("");
}

TEST(Emitente, TheHostsSettingsNameTheCompanysKeyFileWhichIsNeverMadeHere) {
  vst_test::HostTemporario pasta;  // names the user's own key in VESTREL_CHAVE_SEGREDOS
  // Rewrites the setting and applies it at once, so each call below starts from a fresh choice of
  // key file.
  auto definir = [&](const std::string& arquivo) {
    rtl::TMemIniFile ini(pasta / "Zendro.ini", rtl::TextEncoding::Win1252);
    ini.WriteString("DFe", plugin::kChaveArquivoChaveSegredos, arquivo);
    ini.UpdateFile();
    plugin::DefinirChaveDaEmpresa();
  };
  // A relative path is resolved against the host's folder, while an absolute one is kept as it is.
  const struct {
    std::string setting, arquivo;
  } casos[] = {{"chaves/empresa.chave", pasta / "chaves/empresa.chave"},
               {pasta / "outra/segredos.chave", pasta / "outra/segredos.chave"}};
  for (const auto& c : casos) {
    definir(c.setting);
    EXPECT_EQ(dfe::ArquivoChaveSegredos(), c.arquivo);
    try {
      plugin::ProtegerSenha("1234", plugin::kColunaSenhaCertificado);
      // Reached only when no exception came, which would mean that a password was encrypted
      // without the company's key.
      ADD_FAILURE() << "sem erro: " << c.setting;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), "Arquivo de chave dos segredos não encontrado: " + c.arquivo);
    }
    // The failed call must not leave a new key behind, since passwords encrypted with it could not
    // be read with the company's real one.
    EXPECT_FALSE(rtl::FileExists(c.arquivo));
  }
  // Without the setting the user's own key serves, made on first use.
  definir("");
  EXPECT_EQ(dfe::ArquivoChaveSegredos(), pasta / "segredos.chave");
  EXPECT_TRUE(dfe::EhSegredoCifrado(plugin::ProtegerSenha("1234", plugin::kColunaSenhaCertificado)));
  EXPECT_TRUE(rtl::FileExists(pasta / "segredos.chave"));
}

}  // namespace
