/*
 * Runs the database steps that follow an accomplished fact, in order and in one transaction on the
 * caller's own connection. When one fails, it logs and throws a text that says what happened, what
 * was not saved, why, and how to complete it.
 */
#include "plugin/services/gravacao_incompleta.h"

#include "plugin/shell/guarda.h"
#include "plugin/shell/tratar_excecao.h"

namespace plugin {

// Passed as `completar`; fits only a caller whose "Enviar" can finish the saving without a new
// send.
const char* const kCompletarEnvio =
    "Pressione \"Enviar\" de novo para completar a gravação: o documento não será enviado outra vez.";
const char* const kCompletarComplementar =
    "Grave a linha pelo \"Importar\" da página de NF-e emitidas, com o arquivo da NF-e, e confira o último "
    "número do emitente: não emita a NF-e de novo.";

namespace {

// Joins the descriptions from index `de` on: three steps give "a, b e c", and from index 1 "b e
// c".
std::string Lista(const std::vector<TPassoGravacao>& passos, size_t de) {
  std::string t;
  for (size_t i = de; i < passos.size(); ++i) {
    if (i > de) t += i + 1 == passos.size() ? " e " : ", ";
    t += passos[i].descricao;
  }
  return t;
}

}  // namespace

void GravarPassos(TConexaoPropria& conexao, const std::string& fato, const std::vector<TPassoGravacao>& passos,
                  const std::string& completar) {
  // Declared outside the try so that the handler knows which step failed; it is still 0 when the
  // connection fails.
  size_t passo = 0;
  try {
    conexao.db.SetConnected(true);
    EmTransacao(conexao.tr, [&] {
      for (passo = 0; passo < passos.size(); ++passo) passos[passo].executar(conexao.q);
    });
    return;
  } catch (...) {
    const TExcecao e = DescreverExcecao(std::current_exception());
    // A transaction takes every step back with it; the web-server road keeps what it ran.
    const size_t perdidos = hostdb::ModoWebServer(&conexao.db) ? passo : 0;
    // If the second of three steps fails, a transaction names all three here, and the web-server
    // mode only the last two.
    const std::string texto = fato + ", mas o banco de dados não gravou " + Lista(passos, perdidos) + ".\r\n" +
                              "Motivo: " + e.mensagem + "\r\n" + completar;
    // The log keeps the original exception's class, which EGravacaoIncompleta no longer carries.
    GravarLogErro(texto, e.classe, "", "");
    throw EGravacaoIncompleta(texto);
  }
}

}  // namespace plugin
