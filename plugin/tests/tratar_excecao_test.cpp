/*
 * Checks what GravarLogErro writes to the error log and what TratarExcecao logs, shows and
 * reconnects. Each test gets its own temporary host folder, a clock that stands still and a
 * scripted prompter, so whole files can be compared byte for byte. The expected box is announced
 * with Espera before the call that raises it. The tests go from the record format, through
 * ordinary errors and lock conflicts, to failures of the reconnection and of the log itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "plugin/shell/tratar_excecao.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"

namespace {

using plugin::TTipoPrompt;

// The line of "=" opens the file; the line of "-" stands between one record and the next.
const std::string kIguais(62, '=');
const std::string kHifens(62, '-');

class TratarExcecaoTest : public ::testing::Test {
protected:
  vst_test::HostTemporario host;
  std::shared_ptr<rtl::FixedClock> relogio =
      std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2026, 3, 7, 9, 5, 4), -180);
  // Initialised from relogio, so it must stay declared after it. The tests keep the shared pointer
  // to move the time with Set.
  rtl::ScopedClock relogioNoEscopo{relogio};
  vst_test::PrompterNoEscopo prompter;

  // The expected text of one record, with CRLF line ends and a blank line after it. The default
  // time is the one the fixture's clock starts with.
  static std::string Registro(const std::string& classe, const std::string& msg,
                              const std::string& foco, const std::string& modulo,
                              const std::string& quando = "07/03/2026 09:05:04") {
    return "DATA/HORA............: " + quando + "\r\n" + "Tipo de Erro.........: " + classe +
           "\r\n" + "Descrição............: " + msg + "\r\n" + "Objeto com foco......: " + foco +
           "\r\n" + "Módulo...............: " + modulo + "\r\n\r\n";
  }
};

TEST_F(TratarExcecaoTest, FirstRecordStartsTheFileAndLaterOnesAreSeparated) {
  plugin::GravarLogErro("Pedido não encontrado", "EConvertError", "EPedido", "Emissão NF-e");
  const std::string primeiro =
      kIguais + "\r\n\r\n" + Registro("EConvertError", "Pedido não encontrado", "EPedido", "Emissão NF-e");
  EXPECT_EQ(primeiro, vst_test::LerWin1252(plugin::ArquivoLogErro()));

  // Moving the clock shows that a record takes its time when it is written; the comparison below
  // also proves that the first record stays untouched.
  relogio->Set(rtl::EncodeDateTime(2026, 3, 7, 18, 0, 0));
  plugin::GravarLogErro("Falha", "Exception", "", "Módulo X");
  EXPECT_EQ(primeiro + "\r\n" + kHifens + "\r\n\r\n" +
                Registro("Exception", "Falha", "", "Módulo X", "07/03/2026 18:00:00"),
            vst_test::LerWin1252(plugin::ArquivoLogErro()));
}

TEST_F(TratarExcecaoTest, TheLogIsWindows1252) {
  plugin::GravarLogErro("ação", "E", "", "");
  const std::string bytes = rtl::ReadFileBytes(plugin::ArquivoLogErro());
  // In Windows-1252 "ç" and "ã" are the single bytes E7 and E3, where UTF-8 would take two bytes
  // for each.
  EXPECT_NE(std::string::npos, bytes.find("Descri\xE7\xE3o............: a\xE7\xE3o\r\n"));
  // The literal is split because "d" is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  EXPECT_NE(std::string::npos, bytes.find("M\xF3" "dulo"));
}

TEST_F(TratarExcecaoTest, AnErrorIsLoggedAndShownWithTheHint) {
  prompter->Espera(TTipoPrompt::Erro,
                   "Número de série inválido\n\nPara mais informações fale com o Administrador do Sistema");
  // The callback fails the test if it runs: an ordinary error must not cause a reconnection.
  plugin::TratarExcecao({"EVstDFeException", "Número de série inválido"}, "CRazao", "Emissão NF-e",
                        [] { ADD_FAILURE() << "reconectou"; });
  EXPECT_EQ(kIguais + "\r\n\r\n" +
                Registro("EVstDFeException", "Número de série inválido", "CRazao", "Emissão NF-e"),
            vst_test::LerWin1252(plugin::ArquivoLogErro()));
}

TEST_F(TratarExcecaoTest, ALockConflictReconnectsAndIsToldAndLogged) {
  int reconexoes = 0;
  const std::string texto = "lock time-out on wait transaction\ndeadlock";
  prompter->Espera(TTipoPrompt::Erro,
                   std::string(plugin::kAvisoBloqueio) + texto + "\n\n" + plugin::kDicaAdministrador);
  plugin::TratarExcecao({"EIBInterBaseError", texto}, "", "M", [&] { ++reconexoes; });
  EXPECT_EQ(1, reconexoes);
  EXPECT_NE(std::string::npos, vst_test::LerWin1252(plugin::ArquivoLogErro()).find("deadlock"));

  // With a capital D it is an ordinary error.
  prompter->Espera(TTipoPrompt::Erro, std::string("Deadlock\n\n") + plugin::kDicaAdministrador);
  plugin::TratarExcecao({"EIBError", "Deadlock"}, "", "M", [&] { ++reconexoes; });
  EXPECT_EQ(1, reconexoes);
  EXPECT_TRUE(rtl::FileExists(plugin::ArquivoLogErro()));
}

TEST_F(TratarExcecaoTest, AFailedReconnectionIsLoggedAndShown) {
  prompter->Espera(TTipoPrompt::Erro,
                   std::string("Unable to complete network request\n\n") + plugin::kDicaAdministrador);
  // The exception thrown by the callback takes the place of the deadlock: its text is in the box,
  // and its class, not EIBError, is in the log.
  plugin::TratarExcecao({"EIBError", "deadlock"}, "Grade", "M",
                        [] { throw rtl::EInOutError("Unable to complete network request"); });
  EXPECT_NE(std::string::npos, vst_test::LerWin1252(plugin::ArquivoLogErro())
                                   .find("Tipo de Erro.........: EInOutError\r\n"));
}

TEST_F(TratarExcecaoTest, AnUnwritableHostFolderStillShowsTheMessage) {
  // A folder beneath a regular file cannot exist (CI runs as root: no chmod).
  std::ofstream(host / "arquivo") << "x";
  rtl::SetHostFolder(host / "arquivo/pasta");
  prompter->Espera(TTipoPrompt::Erro, std::string("Falhou\n\n") + plugin::kDicaAdministrador);
  // The log cannot be written here, yet that failure must neither escape nor keep the box from
  // appearing.
  plugin::TratarExcecao({"Exception", "Falhou"}, "", "M", {});
  EXPECT_FALSE(rtl::FileExists(plugin::ArquivoLogErro()));
}

}  // namespace
