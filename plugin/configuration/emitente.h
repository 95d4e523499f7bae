#pragma once
// How an issuer's row of EMITENTE_NFE reads: the selector entries, the
// issuer key and the columns whose texts turn into component settings.
#include <string>
#include <string_view>

#include "foundation/codes/document_codes.h"

namespace plugin {

// The distribution-centre code padded (or cut) to 20 characters, " | ", the legal name.
std::string EntradaEmitente(std::string_view cd, std::string_view razao);
// The salesman's code zero-filled to 4 characters, " - ", the name.
std::string EntradaVendedor(std::string_view codigo, std::string_view nome);

// FORMA_EMISSAO: a text containing "normal" (any case) is teNormal; else the
// number of the form of issue. A text that is no number raises EConvertError;
// a number outside the forms raises EConvertError naming the issuer and the column.
foundation::TfisTipoEmissao FormaEmissaoDoEmitente(std::string_view texto, std::string_view emitente);
// WEBSERVICE_AMBIENTE: production when the lower-cased text holds "producao".
foundation::TfisTipoAmbiente AmbienteDoEmitente(std::string_view texto);
// DANFE_PAGINA: portrait when the lower-cased text holds "retrato".
bool PaginaRetrato(std::string_view texto);
// The columns compared with "SIM" (exact, case-sensitive).
inline bool Sim(std::string_view texto) { return texto == "SIM"; }

// The columns of EMITENTE_NFE that hold a password, and the context each is bound to.
inline constexpr const char* kColunaSenhaCertificado = "CERTIFICADO_SENHA";
inline constexpr const char* kColunaSenhaProxy = "PROXY_SENHA";
// The stored form of a password (protected with the secret store's key).
std::string ProtegerSenha(std::string_view senha, std::string_view coluna);
// The password of a stored value: a protected one is reversed, a plain one
// (stored before protection) is taken as it is.
std::string SenhaDoEmitente(std::string_view valor, std::string_view coluna);
// Whether a stored value is still in plain form (and must be rewritten protected).
bool SenhaEmClaro(std::string_view valor);

}  // namespace plugin
