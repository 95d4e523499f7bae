#pragma once
// The rows written after the authority has decided: one change in one
// transaction, and a failure that says which document it was and what the
// database did not record, in the error log as well as to the caller.
#include <functional>
#include <string>
#include <vector>

#include "plugin/services/conexao_propria.h"
#include "rtl/exception.h"

namespace plugin {

// The message names the document, what was not recorded, the database's
// reason and how to complete it.
class EGravacaoIncompleta : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  const char* ClassName() const noexcept override { return "EGravacaoIncompleta"; }
};

// How the send dialogs complete a write that failed: the same press again;
// and the complementary invoice, which has no dialog: the page's import.
extern const char* const kCompletarEnvio;
extern const char* const kCompletarComplementar;

struct TPassoGravacao {
  std::string descricao;  // "a linha da NF-e", "o último número do emitente" ...
  std::function<void(hostdb::TQuorIBQuery&)> executar;
};

// Connects `conexao` and runs the steps in one transaction. On the web-server
// road each statement stands alone, so a failure leaves the steps before it
// written. A failure is logged and raised as EGravacaoIncompleta:
// `fato` ("A NF-e 1001 (chave ...) foi autorizada"), the steps not written,
// the reason, then `completar`.
void GravarPassos(TConexaoPropria& conexao, const std::string& fato, const std::vector<TPassoGravacao>& passos,
                  const std::string& completar);

}  // namespace plugin
