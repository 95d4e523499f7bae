#pragma once
// Message boxes of the database components. The application (or a test)
// installs its own prompter; the default one shows Qt message boxes.
#include <memory>
#include <string>

class QString;
class QWidget;

namespace hostdb {

enum class TipoMensagem { Informacao, Aviso, Erro };

class Prompter {
public:
  virtual ~Prompter() = default;
  // A box with an OK button.
  virtual void Mensagem(TipoMensagem tipo, const std::string& texto) = 0;
  // A confirmation with Yes and No; true for Yes.
  virtual bool Confirmar(const std::string& texto) = 0;
};

Prompter& GetPrompter();
// nullptr restores the default prompter.
void SetPrompter(std::shared_ptr<Prompter> prompter);

// A question box whose buttons read "Sim" and "Não" (Qt's own read in English); true for "Sim".
bool PerguntaSimNao(QWidget* pai, const QString& titulo, const QString& texto);

}  // namespace hostdb
