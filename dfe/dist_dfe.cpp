/*
 * Writes the two NSU query groups of a distribution request and cuts a document's key out of raw
 * XML text.
 */
#include "dfe/dist_dfe.h"

#include "foundation/time_zone.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

using foundation::fcTexto;

std::string NSUComQuinzeDigitos(std::string_view NSU) {
  // "123" becomes "000000000000123"; blank text gives fifteen zeros.
  return foundation::IntToStrZeros(rtl::StrToInt64Def(rtl::Trim(NSU), 0), 15);
}

void TDistDFeIntBase::GerarConsultaNSU() {
  gerador_.GerarGrupo("consNSU");
  gerador_.GerarCampo(fcTexto, "A10", "NSU", 1, 15, 1, NSUComQuinzeDigitos(NSU), "NSU específico");
  gerador_.GerarGrupo("/consNSU");
}

void TDistDFeIntBase::GerarDistribuicaoNSU() {
  gerador_.GerarGrupo("distNSU");
  gerador_.GerarCampo(fcTexto, "A08", "ultNSU", 1, 15, 1, NSUComQuinzeDigitos(ultNSU),
                      "Último NSU recebido pela Empresa");
  gerador_.GerarGrupo("/distNSU");
}

std::string ChaveDoId(const std::string& Texto, std::string_view Grupo, std::string_view Prefixo) {
  const std::string marca = "Id=\"" + std::string(Prefixo);
  const size_t inicio = Texto.find("<" + std::string(Grupo));
  // Searching from the group's opening skips the Id of any earlier element.
  const size_t id = inicio == std::string::npos ? std::string::npos : Texto.find(marca, inicio);
  // substr stops at the end of Texto, so a truncated text can yield fewer than 44 characters.
  return id == std::string::npos ? std::string() : Texto.substr(id + marca.size(), 44);
}

}  // namespace dfe
