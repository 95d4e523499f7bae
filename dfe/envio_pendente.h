#pragma once
// What keeps an authorised document known exactly once when an answer is lost:
// the processed files written once, the record of a send kept on disk before
// its post, and the reconciliation of that record with the authority before a
// number is sent again or the next one chosen. NF-e and MDF-e use it alike;
// how a key is queried and a protocol adopted is theirs.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dfe {

// Whether the file exists and holds a processed envelope (a protocol of the
// authority): such a file is never written again.
bool ArquivoProcessado(const std::string& caminho);

// The DigestValue of a signed text ("" when it has none).
std::string DigestDoAssinado(const std::string& assinado);

// The first element `nome` of the text as it stands ("<nome ...>...</nome>"), "" when absent.
std::string ElementoBruto(const std::string& texto, const std::string& nome);

// The key that a duplicate refusal names ("...[chNFe:<44 digits>]..." or
// "[chMDFe:...]"), "" when it names none.
std::string ChaveDaDuplicidade(const std::string& xMotivo);

// One send whose outcome the system does not know yet.
struct TEnvioPendente {
  std::string chave;
  int numero = 0;
  std::string emitente;    // the issuer's key in the host database
  std::string referencia;  // what the document was issued for (the order), "" when nothing
  std::string recibo;      // the lot receipt, once the authority gave one
  std::vector<std::string> assinados;  // every signed text posted under this key, oldest first
};

// The records of one document kind, one file per key in a folder of their own
// (with the signed texts beside it), each written whole before it is read.
class TEnviosPendentes {
public:
  explicit TEnviosPendentes(std::string pasta);
  const std::string& Pasta() const { return FPasta; }

  // Before the post: the signed text joins the key's record (created when new).
  void Registrar(const std::string& chave, int numero, const std::string& emitente,
                 const std::string& referencia, const std::string& assinado);
  void GuardarRecibo(const std::string& chave, const std::string& recibo);
  void Remover(const std::string& chave);
  std::optional<TEnvioPendente> Buscar(const std::string& chave) const;
  // The issuer's records, in key order.
  std::vector<TEnvioPendente> Listar(const std::string& emitente) const;

private:
  std::string Arquivo(const std::string& chave) const;
  void Gravar(const TEnvioPendente& p) const;

  std::string FPasta;
};

// The authority's word on a key (its situation) or on a kept receipt.
struct TSituacaoAutoridade {
  int cStat = 0;         // the answer's status
  int cStatDocumento = 0;  // the document's protocol status, 0 when none came
  std::string digVal;    // the protocol's digest
  std::string nProt;
  std::string xMotivo;
};

// What a document kind does for the reconciliation. Each query raises when no
// definite answer came.
struct TOperacoesReconciliacao {
  std::function<TSituacaoAutoridade(const std::string& chave)> ConsultarChave;
  std::function<TSituacaoAutoridade(const std::string& recibo, const std::string& chave)> ConsultarRecibo;
  // Adopts the protocol for the signed text it confirms (processed file, row, numbers, print).
  std::function<void(const TEnvioPendente& envio, const std::string& assinado, const TSituacaoAutoridade& s)>
      Adotar;
  std::function<bool(int cStat)> Processado;  // authorised or denied: a protocol to adopt
  int cStatDesconhecida = 217;                 // the situation query's "not in the database"
  int cStatLoteEmProcessamento = 105;
};

enum class TDesfechoReconciliacao {
  Adotado,     // the key was ours and authorised (or denied): adopted, record removed
  Livre,       // the authority does not know the key: record removed, the flow may go on
  Alheio,      // the key holds another signed text: the number is used, record removed
  Indefinido,  // no definite answer: the record stays and nothing else may be sent
};

// Asks the authority about the record's key (and its receipt, when the key is
// unknown and a receipt was kept) and acts on the answer. `motivo` receives
// the reason of an undefined outcome.
TDesfechoReconciliacao Reconciliar(TEnviosPendentes& pendentes, const TEnvioPendente& envio,
                                   const TOperacoesReconciliacao& op, std::string& motivo);

}  // namespace dfe
