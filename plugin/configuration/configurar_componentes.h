#pragma once
// The NF-e component configured from the issuer's row of EMITENTE_NFE.
#include <map>
#include <string>

namespace mdfe {
class TVstMDFe;
}

namespace nfe {
class TVstNFe;
}

namespace plugin {

// The issuer's row: every column read as text, by its name.
using TLinhaEmitente = std::map<std::string, std::string>;

// The column's text, "" when the row lacks it.
std::string Coluna(const TLinhaEmitente& linha, const std::string& nome);

// Configures `nfe` from the row of the issuer `emitente` (the issuer key):
// the columns, then the fixed settings, in the order that keeps the later
// ones in force. The status window's handler becomes the component's
// OnStatusChange; the row's CAT flag is returned through `fatorPreco`. A FORMA_EMISSAO or
// WEBSERVICE_UF outside its values raises EConvertError naming the issuer. A
// stored password this installation's key does not open raises nothing: the
// component then refuses to sign and send with the text of SenhasDoEmitente.
void ConfigurarNFe(nfe::TVstNFe& nfe, const TLinhaEmitente& linha, const std::string& emitente,
                   bool& fatorPreco);

// Configures `mdfe` from the row: certificate file and password, form of
// issue, SALVAR_RESPOSTA, state, environment, output folders, proxy, status
// handler, the OpenSSL libraries, layout 3.00, and last the receipt waits and
// attempts.
void ConfigurarMDFe(mdfe::TVstMDFe& mdfe, const TLinhaEmitente& linha, const std::string& emitente);

}  // namespace plugin
