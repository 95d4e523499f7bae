/*
 * Checks the names the plugin gives to saved invoices, manifests and their events, and the search
 * that finds those files on disk. The fixture points one NF-e and one MDF-e component at the same
 * temporary output folder; the tests put tiny files there and compare the path that comes back. An
 * empty string is the expected answer for a malformed key, a file that does not exist and a name
 * that leaves the folder.
 */
#include "plugin/services/localizar_arquivos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "mdfe/vst_mdfe.h"
#include "nfe/services/vst_nfe.h"
#include "plugin_test_util.h"
#include "rtl/files.h"

namespace {

using foundation::teCancelamento;
using foundation::teCCe;
using foundation::teEncerramento;

const std::string kChaveNFe = "24240511222333000181550010000010011000010015";
const std::string kChaveMDFe = "24240511222333000181580010000000011000000019";

class LocalizarArquivosTest : public ::testing::Test {
protected:
  LocalizarArquivosTest() {
    nfe_.Configuracoes().Arquivos().SetPathSalvar(saida_);
    mdfe_.Configuracoes().Arquivos().SetPathSalvar(saida_);
  }
  // The parent folders are made first because event files sit two levels down, as in Evento/CCe/.
  void Gravar(const std::string& relativo) {
    rtl::ForceDirectories(rtl::ExtractFileDir(saida_ + relativo));
    rtl::WriteFileBytes(saida_ + relativo, "<x/>");
  }

  vst_test::HostTemporario host_;
  // The initialiser reads host_, so host_ must stay declared above. The final slash matters too,
  // since relative names are appended directly.
  std::string saida_ = host_ / "docs/";
  nfe::TVstNFe nfe_;
  mdfe::TVstMDFe mdfe_;
};

TEST_F(LocalizarArquivosTest, TheNamesAreTheSavedOnesWithTheSequenceInTwoDigits) {
  EXPECT_EQ(plugin::NomeArquivoNFe(kChaveNFe), kChaveNFe + "-nfe.xml");
  EXPECT_EQ(plugin::NomeArquivoMDFe(kChaveMDFe), kChaveMDFe + "-mdfe.xml");
  EXPECT_EQ(plugin::NomeArquivoEventoNFe(teCCe, kChaveNFe, 2), "110110" + kChaveNFe + "02-procEventoNFe.xml");
  EXPECT_EQ(plugin::NomeArquivoEventoNFe(teCCe, kChaveNFe, 12), "110110" + kChaveNFe + "12-procEventoNFe.xml");
  EXPECT_EQ(plugin::NomeArquivoEventoMDFe(teEncerramento, kChaveMDFe, 1),
            "110112" + kChaveMDFe + "01-procEventoMDFe.xml");
  // Only a key of 44 digits names a file.
  for (const std::string& chave : {std::string(), kChaveNFe.substr(1), "../" + kChaveNFe.substr(3),
                                   "NFe" + kChaveNFe, kChaveNFe + " "}) {
    // The third bad key is "../" plus 41 digits, 44 characters in all, so a check of the length
    // alone would let it through.
    EXPECT_EQ(plugin::NomeArquivoNFe(chave), "") << chave;
    EXPECT_EQ(plugin::NomeArquivoEventoNFe(teCCe, chave, 1), "") << chave;
    EXPECT_EQ(plugin::LocalizarArquivoNFe(nfe_, chave), "") << chave;
  }
}

TEST_F(LocalizarArquivosTest, FilesAreFoundInTheComponentsFolderFirstThenInTheOutputFolder) {
  struct Caso {
    const char* descricao;
    // Kept as a callable because the same search runs three times, each time on a different state
    // of the disk.
    std::function<std::string()> localizar;
    std::string proprio, saida;  // relative to the output folder
  } const casos[] = {
      {"invoice", [&] { return plugin::LocalizarArquivoNFe(nfe_, kChaveNFe); }, "NFe/" + kChaveNFe + "-NFe.xml",
       kChaveNFe + "-nfe.xml"},
      {"manifest", [&] { return plugin::LocalizarArquivoMDFe(mdfe_, kChaveMDFe); },
       "MDFe/" + kChaveMDFe + "-MDFe.xml", kChaveMDFe + "-mdfe.xml"},
      {"cancellation", [&] { return plugin::LocalizarArquivoEventoNFe(nfe_, teCancelamento, kChaveNFe, 1); },
       "Evento/Cancelamento/110111" + kChaveNFe + "01-procEventoNFe.xml",
       "110111" + kChaveNFe + "01-procEventoNFe.xml"},
      {"correction letter", [&] { return plugin::LocalizarArquivoEventoNFe(nfe_, teCCe, kChaveNFe, 12); },
       "Evento/CCe/110110" + kChaveNFe + "12-ProcEventoNFe.xml", "110110" + kChaveNFe + "12-procEventoNFe.xml"},
      {"closing", [&] { return plugin::LocalizarArquivoEventoMDFe(mdfe_, teEncerramento, kChaveMDFe, 1); },
       "Evento/Encerramento/110112" + kChaveMDFe + "01-procEventoMDFe.xml",
       "110112" + kChaveMDFe + "01-procEventoMDFe.xml"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    EXPECT_EQ(c.localizar(), "");
    Gravar(c.saida);
    EXPECT_EQ(c.localizar(), saida_ + c.saida);
    // The copy in the output folder is still there, so this shows which of the two wins.
    Gravar(c.proprio);
    EXPECT_EQ(c.localizar(), saida_ + c.proprio);
  }
  // Another sequence or kind of event is another file.
  EXPECT_EQ(plugin::LocalizarArquivoEventoNFe(nfe_, teCCe, kChaveNFe, 1), "");
  EXPECT_EQ(plugin::LocalizarArquivoEventoNFe(nfe_, teCancelamento, kChaveNFe, 2), "");
}

TEST_F(LocalizarArquivosTest, NothingOutsideTheOutputFolderIsReached) {
  // The file really exists one level above docs/, so an empty answer means the path was refused,
  // not that nothing was there.
  rtl::WriteFileBytes(host_ / "fora.xml", "<x/>");
  EXPECT_EQ(plugin::LocalizarArquivoSaida(nfe_, "NFe", "../fora.xml"), "");
  EXPECT_EQ(plugin::LocalizarArquivoSaida(nfe_, "NFe", ".."), "");
  EXPECT_EQ(plugin::LocalizarArquivoSaida(nfe_, "NFe", ""), "");
}

}  // namespace
