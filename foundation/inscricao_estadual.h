#pragma once
// State-registration (Inscrição Estadual) rule of the identifier validator.
//
// One engine serves all 27 states: each state (and, where a state has two
// layouts, each length) is a small set of parameters — the length, a pattern
// per character position and one or two check-digit recipes over a shared
// weight table. The validator (vst_validador.h) runs this rule for its kind
// docInscEst after its own normalisation; the rule reads and writes the
// fields of TVerificacaoIE.
#include <string>
#include <string_view>

namespace foundation {

// True for the 28 abbreviations the validator accepts: the 26 states, DF and
// "EX" (abroad). Exact, case-sensitive comparison.
bool EhSiglaUF(std::string_view UF);

// In/out state of one state-registration check.
struct TVerificacaoIE {
  // In: the normalised registration (the validator's DocumentoLimpo).
  // Out: the registration as the rule leaves it (left-filled where a state or
  // AjustarTamanho asks for it), trimmed.
  std::string Documento;
  std::string UF;  // the validator's Complemento, used unchanged
  bool AjustarTamanho = false;
  bool ExibeDigitoCorreto = false;
  std::string Mensagem;         // out: empty when the registration is valid
  std::string DigitoCalculado;  // out: the last check digit computed
};

// Runs the check. Never raises.
void VerificarInscricaoEstadual(TVerificacaoIE& v);

}  // namespace foundation
