#pragma once
// The issuers' passwords of EMITENTE_NFE and the key that protects them. The
// database is the company's, so is the key: its file is named by the host's
// settings (Zendro.ini, [DFe] ArquivoChaveSegredos) and every user and
// workstation of the company reads the same one; without that setting each
// user's own key file serves (a single-user machine).
#include <string>

#include "plugin/configuration/configurar_componentes.h"

namespace plugin {

inline constexpr const char* kChaveArquivoChaveSegredos = "ArquivoChaveSegredos";

// Sets the secret store's key file from the host's settings: the file the
// setting names (relative to the host's folder when not absolute), which is
// never made here; without the setting, the default rule of the store.
void DefinirChaveDaEmpresa();

// The clear passwords of an issuer's row. A protected one that this
// installation's key does not open is left empty, and `ilegivel` says which
// issuer and password it is and what to do: every send of the issuer is
// refused with that text (see TDFeSSL::SegredoIlegivel).
struct TSenhasEmitente {
  std::string certificado, proxy, ilegivel;
  TSenhasEmitente() = default;
  TSenhasEmitente(TSenhasEmitente&&) = default;
  ~TSenhasEmitente();
};
TSenhasEmitente SenhasDoEmitente(const TLinhaEmitente& linha, const std::string& emitente);

// Whether a stored password cannot be read with this installation's key.
bool SenhaIlegivel(const TLinhaEmitente& linha, const char* coluna);

}  // namespace plugin
