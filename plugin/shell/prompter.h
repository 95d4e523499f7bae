#pragma once
// Every message box, confirmation, input box and file or folder dialog of the
// plug-in goes through the one prompter, so that tests can answer them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace plugin {

enum class TTipoPrompt {
  Informacao,   // information box, OK
  Erro,         // error box, OK
  Aviso,        // notice box, OK
  Confirmacao,  // question with Yes and No
  Entrada,      // input box: a caption, a prompt and a text
  AbrirArquivo,
  SalvarArquivo,
  EscolherPasta,
  Escolha,      // drop-down prompt: a caption, a prompt and its items
};

struct TPrompt {
  TTipoPrompt tipo = TTipoPrompt::Informacao;
  std::string texto;    // the message, the input box's prompt or the dialog's title
  std::string titulo;   // caption of the box; empty for the application's title
  std::string valor;    // proposed text, file or folder
  std::string filtro;   // file dialogs: "XML (*.xml)"
  std::vector<std::string> itens = {};  // the drop-down prompt's items
};

struct TResposta {
  bool aceito = true;   // OK / Yes; false for No / Cancel
  std::string valor;    // the typed text or the chosen file or folder
};

class TPrompter {
public:
  virtual ~TPrompter() = default;
  virtual TResposta Perguntar(const TPrompt& prompt) = 0;
};

// The prompter in use (the Qt one unless a test installed its own).
TPrompter& Prompter();
// Installs a prompter; nullptr restores the Qt one. Returns the previous one.
std::shared_ptr<TPrompter> SetPrompter(std::shared_ptr<TPrompter> prompter);

// The Qt dialogs, parented to the active window.
class TPrompterQt : public TPrompter {
public:
  TResposta Perguntar(const TPrompt& prompt) override;
};

// Loads Qt's Brazilian Portuguese texts into the running application, once.
void InstalarTraducoesQt();

// Routes the host-database components' message boxes through Prompter().
void InstalarPrompterHostdb();

// A message's text as a box shows it: CR LF and a lone CR become LF.
std::string TextoParaExibir(std::string_view texto);

void MostrarInformacao(const std::string& texto);
void MostrarErro(const std::string& texto);
void MostrarAviso(const std::string& texto);
bool Confirmar(const std::string& texto);
// Input box: true with `valor` replaced when confirmed; false leaves it.
bool InputQuery(const std::string& titulo, const std::string& texto, std::string& valor);
// Drop-down prompt: true with the chosen item in `escolha` for OK with an item chosen.
bool InputCombo(const std::string& titulo, const std::string& texto, const std::vector<std::string>& itens,
                std::string& escolha);

}  // namespace plugin
