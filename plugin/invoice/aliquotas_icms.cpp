/*
 * Gives the ICMS percentages of the DIFAL group from fixed tables held in code. The shares depend
 * on the current year, the rates on the two state codes and the goods' origin. State codes are
 * compared exactly, so lower case or padding counts as unknown, and an uncovered input raises
 * EAliquotaIcms instead of yielding a default rate.
 */
#include "plugin/invoice/aliquotas_icms.h"

#include <string>

#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace plugin {

const std::string_view kUFsAliquota[28] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF",
                                           "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                                           "PB", "PR", "PE", "PI", "RN", "RS", "RJ",
                                           "RO", "RR", "SC", "SP", "SE", "TO", "EX"};

namespace {

bool ConheceUF(std::string_view uf) {
  for (std::string_view u : kUFsAliquota)
    if (u == uf) return true;
  return false;
}

// The share of the difference that goes to the destination state, by year.
int PartilhaDestino() {
  // 2017 gives 60 here, and PercentualPartilhaOrigem returns the remaining 40; from 2019 on the
  // destination takes 100 and the origin 0.
  const int ano = rtl::YearOf(rtl::Date());
  if (ano < 2016)
    throw EAliquotaIcms("Partilha do ICMS não definida para o ano " + rtl::IntToStr(ano) + ".");
  switch (ano) {
    case 2016: return 40;
    case 2017: return 60;
    case 2018: return 80;
    default: return 100;
  }
}

}  // namespace

rtl::Currency PercentualPartilhaOrigem() { return rtl::Currency(100 - PartilhaDestino()); }

rtl::Currency PercentualPartilhaDestino() { return rtl::Currency(PartilhaDestino()); }

// The two lists, "RJ" and "EX" together cover the 28 codes of kUFsAliquota; a code added there
// needs a rate here too, or this raises.
rtl::Currency AliquotaInternaUF(std::string_view uf) {
  static constexpr std::string_view k17[] = {"AC", "AL", "CE", "ES", "GO", "MT",
                                             "MS", "PA", "PI", "RO", "RR", "SC"};
  static constexpr std::string_view k18[] = {"AM", "AP", "BA", "DF", "MA", "MG", "PB",
                                             "PR", "PE", "RN", "RS", "SP", "SE", "TO"};
  for (std::string_view u : k17)
    if (u == uf) return rtl::Currency(17);
  for (std::string_view u : k18)
    if (u == uf) return rtl::Currency(18);
  if (uf == "RJ") return rtl::Currency(19);
  if (uf == "EX") return rtl::Currency(4);
  throw EAliquotaIcms("Alíquota interna de ICMS não definida para a UF \"" + std::string(uf) + "\".");
}

rtl::Currency AliquotaInterestadual(int origem, std::string_view ufEmitente,
                                    std::string_view ufDestino) {
  if (!ConheceUF(ufDestino))
    throw EAliquotaIcms("Alíquota interestadual de ICMS não definida para a UF de destino \"" +
                        std::string(ufDestino) + "\".");
  const bool importado = origem == 1 || origem == 2 || origem == 7;
  // Comes before the issuer is looked at, so imported goods leaving the state get 4 from any
  // issuer.
  if (importado && ufEmitente != ufDestino) return rtl::Currency(4);
  // An issuer other than these four has no rate and falls through to the exception below.
  if (ufDestino == "EX") {
    if (ufEmitente == "RN" || ufEmitente == "CE" || ufEmitente == "PB" || ufEmitente == "PA")
      return rtl::Currency(4);
  } else if (ufEmitente == "RN" || ufEmitente == "PB") {
    // From RN to SP gives 12, from RN to RN gives 18.
    return rtl::Currency(ufDestino == ufEmitente ? 18 : 12);
  } else if (ufEmitente == "CE" || ufEmitente == "PA") {
    return rtl::Currency(ufDestino == ufEmitente ? 17 : 12);
  }
  throw EAliquotaIcms("Alíquota interestadual de ICMS não definida para a UF de origem \"" +
                      std::string(ufEmitente) + "\".");
}

}  // namespace plugin
