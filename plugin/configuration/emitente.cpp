/*
 * Converts between the text stored for an issuer and the values the program works with: list
 * entries, form of issue, environment, page orientation and passwords. The option texts are
 * matched by a word found anywhere in them, in any letter case. Passwords are encrypted under a
 * context made from their column name, and values stored unencrypted are still accepted.
 */
#include "plugin/configuration/emitente.h"

#include <string>

#include "dfe/secret_store.h"
#include "hostdb/utils.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

std::string EntradaEmitente(std::string_view cd, std::string_view razao) {
  return hostdb::utils::Completar(' ', 'D', cd, 20) + " | " + std::string(razao);
}

std::string EntradaVendedor(std::string_view codigo, std::string_view nome) {
  return hostdb::utils::Completar('0', 'A', codigo, 4) + " - " + std::string(nome);
}

// A text containing "normal" is settled before any number is read, so "1 - Normal" works. Anything
// else must be a number, and its range is checked before the cast so that no value outside the
// enumeration gets through.
foundation::TfisTipoEmissao FormaEmissaoDoEmitente(std::string_view texto, std::string_view emitente) {
  if (rtl::LowerCase(texto).find("normal") != std::string::npos) return foundation::teNormal;
  const int n = rtl::StrToInt(texto);
  if (n < foundation::teNormal || n > foundation::teOffLine)
    throw rtl::EConvertError("Emitente \"" + std::string(emitente) +
                             "\": FORMA_EMISSAO fora da faixa (" + std::string(texto) + ")");
  return static_cast<foundation::TfisTipoEmissao>(n);
}

// Text without "producao", empty text included, selects the test environment, so real issue has to
// be asked for explicitly.
foundation::TfisTipoAmbiente AmbienteDoEmitente(std::string_view texto) {
  return rtl::LowerCase(texto).find("producao") != std::string::npos ? foundation::taProducao
                                                                      : foundation::taHomologacao;
}

bool PaginaRetrato(std::string_view texto) {
  return rtl::LowerCase(texto).find("retrato") != std::string::npos;
}

// The context must match the one SenhaDoEmitente builds, so both need the same column name.
std::string ProtegerSenha(std::string_view senha, std::string_view coluna) {
  return dfe::CifrarSegredo(senha, std::string("EMITENTE_NFE.") + std::string(coluna));
}

// A value not marked as encrypted is returned unchanged.
std::string SenhaDoEmitente(std::string_view valor, std::string_view coluna) {
  if (!dfe::EhSegredoCifrado(valor)) return std::string(valor);
  return dfe::DecifrarSegredo(valor, std::string("EMITENTE_NFE.") + std::string(coluna));
}

// An empty value counts as no password, not as an unencrypted one.
bool SenhaEmClaro(std::string_view valor) { return !valor.empty() && !dfe::EhSegredoCifrado(valor); }

}  // namespace plugin
