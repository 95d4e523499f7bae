#pragma once
// The send dialogs' side of the reconciliation: where the records of a
// document kind are kept, the issuer's records resolved before a send, and
// the texts the user sees.
#include <string>
#include <vector>

#include "dfe/envio_pendente.h"

namespace plugin {

// "NF-e" or "MDF-e" and the folder name of its records.
struct TTipoPendente {
  const char* documento;
  const char* pasta;
  const char* erroEnvio;  // what starts the send's error box
};
inline constexpr TTipoPendente kPendenteNFe{"NF-e", "NFe", "Erro no envio da NF-e: "};
inline constexpr TTipoPendente kPendenteMDFe{"MDF-e", "MDFe", "Erro no envio da MDF-e: "};

// The records' folder under the issuer's output folder (the host folder when none).
std::string PastaPendentes(const std::string& pastaSaida, const TTipoPendente& tipo);

std::string MensagemAdotado(const TTipoPendente& tipo, const dfe::TEnvioPendente& envio,
                            const dfe::TSituacaoAutoridade& s);
std::string MensagemIndefinido(const TTipoPendente& tipo, const dfe::TEnvioPendente& envio,
                               const std::string& motivo);

// Reconciles every record of the issuer; each adopted document is told to the
// user (`adotouReferencia` when one was issued for `referencia`). The first
// record without a definite answer is told and stops: false, and nothing may
// be sent.
bool ResolverPendentes(dfe::TEnviosPendentes& pendentes, const std::string& emitente,
                       const std::string& referencia, const dfe::TOperacoesReconciliacao& op,
                       const TTipoPendente& tipo, bool& adotouReferencia);

// The answer's status and, when `protocolo` is the key's, that protocol's word.
template <class R, class P>
dfe::TSituacaoAutoridade Situacao(const R& resposta, const P* protocolo) {
  dfe::TSituacaoAutoridade s;
  s.cStat = resposta.cStat;
  s.xMotivo = resposta.xMotivo;
  if (protocolo) {
    s.cStatDocumento = protocolo->cStat;
    s.digVal = protocolo->digVal;
    s.nProt = protocolo->nProt;
    s.xMotivo = protocolo->xMotivo;
  }
  return s;
}

// Whether a failed send was refused for good (the document's protocol, or the
// lot's answer, a refusal): then nothing of it stays pending.
inline bool RecusaDefinitiva(int cStatDocumento, bool confirmado, int cStatLote) {
  return (cStatDocumento != 0 && !confirmado) ||
         (cStatLote != 0 && cStatLote != 103 && cStatLote != 104 && cStatLote != 105);
}

// The duplicate answers: the same key (204) or the same number under another key (539).
inline bool Duplicidade(int cStat) { return cStat == 204 || cStat == 539; }

// The key a duplicate refusal of `chave` is about: `chave` for 204, the key
// that a 539 names in one of its texts (`chave` when none does).
std::string ChaveDuplicada(int cStat, const std::string& chave, const std::vector<std::string>& textos);

enum class TDesfechoDuplicidade {
  Adotado,      // the key was ours and issued for `referencia`: adopted and told
  NumeroUsado,  // another document holds the number (also one of ours for another reference, adopted and told)
  Parado,       // no definite answer: told, the record stays
};
// After a duplicate refusal: the record of the key is reconciled. A key this
// system never sent holds another document.
TDesfechoDuplicidade ReconciliarDuplicidade(dfe::TEnviosPendentes& pendentes, const std::string& chave,
                                            const std::string& referencia, const dfe::TOperacoesReconciliacao& op,
                                            const TTipoPendente& tipo);

}  // namespace plugin
