#pragma once
// Message boxes of the database components. The application (or a test)
// installs its own prompter; the default one shows Qt message boxes.
#include <memory>
#include <string>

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

}  // namespace hostdb
