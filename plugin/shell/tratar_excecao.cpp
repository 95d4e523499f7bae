/*
 * Writes exceptions to a log file and shows them to the user. TratarExcecao decides which error
 * and which notice apply, possibly after a reconnection, then logs through GravarLogErro and shows
 * the result through MostrarErro. The notice goes only into the box, not into the log.
 */
#include "plugin/shell/tratar_excecao.h"

#include <cstdio>

#include "plugin/shell/prompter.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace plugin {

const char* const kDicaAdministrador = "Para mais informações fale com o Administrador do Sistema";
const char* const kAvisoBloqueio =
    "Outro usuário está alterando o mesmo registro no banco de dados e a operação não foi concluída. "
    "A conexão foi refeita: repita a operação.\n\n";

std::string ArquivoLogErro() { return rtl::HostFolder() + "ZendroError.log"; }

void GravarLogErro(const std::string& mensagem, const std::string& classe,
                   const std::string& focado, const std::string& modulo) {
  const std::string arquivo = ArquivoLogErro();
  const bool existe = rtl::FileExists(arquivo);
  std::string t;
  // The first record opens the file with a line of 62 equals signs; later ones are set apart by 62
  // dashes.
  if (existe)
    t = "\r\n" + std::string(62, '-') + "\r\n\r\n";
  else
    t = std::string(62, '=') + "\r\n\r\n";
  t += "DATA/HORA............: " + rtl::DateTimeToStr(rtl::Now()) + "\r\n";
  t += "Tipo de Erro.........: " + classe + "\r\n";
  t += "Descrição............: " + mensagem + "\r\n";
  t += "Objeto com foco......: " + focado + "\r\n";
  t += "Módulo...............: " + modulo + "\r\n";
  t += "\r\n";
  // The text is converted as a whole, since labels such as "Descrição" hold accents too. Binary
  // mode then keeps each CR LF as written.
  const std::string bytes = rtl::Utf8ToWin1252(t);
  // Appended in place: earlier records are never rewritten.
  if (FILE* f = std::fopen(arquivo.c_str(), existe ? "ab" : "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

void TratarExcecao(const TExcecao& e, const std::string& focado, const std::string& modulo,
                   const std::function<void()>& reconectar) {
  TExcecao erro = e;
  std::string aviso;
  // The search is case-sensitive: "deadlock" anywhere in the message matches, "Deadlock" does not.
  if (erro.mensagem.find("deadlock") != std::string::npos) {
    // A row held by another user past the wait: the command did not finish,
    // and the user must know it to repeat it.
    try {
      if (reconectar) reconectar();
      aviso = kAvisoBloqueio;
    } catch (...) {
      // aviso is still empty here, so the user is not told that the connection was made again.
      erro = DescreverExcecao(std::current_exception());
    }
  }
  // Logged first, because the box waits for the user and the record should exist by then.
  GravarLogErro(erro.mensagem, erro.classe, focado, modulo);
  MostrarErro(aviso + erro.mensagem + "\n\n" + kDicaAdministrador);
}

}  // namespace plugin
