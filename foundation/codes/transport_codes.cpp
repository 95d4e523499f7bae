/*
 * Converts the vehicle, cargo and waterway enums of the manifest to their codes and back, each
 * through one constant table used in both directions. A writer looks up the value and a reader the
 * text, reporting through ok whether it was found. The indicator is only written. A new enum value
 * needs a row in its table, since codes are not computed from ordinals.
 */
#include "foundation/codes/transport_codes.h"

#include "foundation/codes/fis_conversao.h"

namespace foundation {

namespace {

// Codes keep their leading zero: trTruck is "01", not "1".
constexpr auto kTipoRodado = TabelaPares<TpcteTipoRodado>({
    {"00", trNaoAplicavel},
    {"01", trTruck},
    {"02", trToco},
    {"03", trCavaloMecanico},
    {"04", trVAN},
    {"05", trUtilitario},
    {"06", trOutros},
});

constexpr auto kTipoCarroceria = TabelaPares<TpcteTipoCarroceria>({
    {"00", tcNaoAplicavel},
    {"01", tcAberta},
    {"02", tcFechada},
    {"03", tcGraneleira},
    {"04", tcPortaContainer},
    {"05", tcSider},
});

// Numbered from "0", unlike the unit tables below, which start at "1".
constexpr auto kTipoProp = TabelaPares<TpcteProp>({
    {"0", tpTACAgregado},
    {"1", tpTACIndependente},
    {"2", tpOutros},
});

// Here the code is the ordinal plus one: utNavio is ordinal 2 and code "3".
constexpr auto kUnidTransp = TabelaPares<TfisUnidTransp>({
    {"1", utRodoTracao},
    {"2", utRodoReboque},
    {"3", utNavio},
    {"4", utBalsa},
    {"5", utAeronave},
    {"6", utVagao},
    {"7", utOutros},
});

constexpr auto kUnidCarga = TabelaPares<TfisUnidCarga>({
    {"1", ucContainer},
    {"2", ucULD},
    {"3", ucPallet},
    {"4", ucOutros},
});

// Two digits from "00", so uKG is "01".
constexpr auto kUnidMed = TabelaPares<TUnidMed>({
    {"00", uM3},
    {"01", uKG},
    {"02", uTON},
    {"03", uUNIDADE},
    {"04", uLITROS},
    {"05", uMMBTU},
});

constexpr auto kTipoNavegacao = TabelaPares<TTipoNavegacao>({
    {"0", tnInterior},
    {"1", tnCabotagem},
});

// Runs against the ordinals: tiSim is 0 and written "1", tiNao is 1 and written "0". Writing the
// enum as a number would say the opposite.
constexpr auto kIndicador = TabelaPares<TIndicador>({
    {"1", tiSim},
    {"0", tiNao},
});

}  // namespace

std::string TipoRodadoToStr(TpcteTipoRodado v) { return kTipoRodado.ParaCodigo(v); }
TpcteTipoRodado StrToTipoRodado(bool& ok, std::string_view s) { return kTipoRodado.ParaValor(ok, s); }

std::string TipoCarroceriaToStr(TpcteTipoCarroceria v) { return kTipoCarroceria.ParaCodigo(v); }
TpcteTipoCarroceria StrToTipoCarroceria(bool& ok, std::string_view s) {
  return kTipoCarroceria.ParaValor(ok, s);
}

std::string TipoPropToStr(TpcteProp v) { return kTipoProp.ParaCodigo(v); }
TpcteProp StrToTipoProp(bool& ok, std::string_view s) { return kTipoProp.ParaValor(ok, s); }

std::string UnidTranspToStr(TfisUnidTransp v) { return kUnidTransp.ParaCodigo(v); }
TfisUnidTransp StrToUnidTransp(bool& ok, std::string_view s) { return kUnidTransp.ParaValor(ok, s); }

std::string UnidCargaToStr(TfisUnidCarga v) { return kUnidCarga.ParaCodigo(v); }
TfisUnidCarga StrToUnidCarga(bool& ok, std::string_view s) { return kUnidCarga.ParaValor(ok, s); }

std::string UnidMedToStr(TUnidMed v) { return kUnidMed.ParaCodigo(v); }
TUnidMed StrToUnidMed(bool& ok, std::string_view s) { return kUnidMed.ParaValor(ok, s); }

std::string TipoNavegacaoToStr(TTipoNavegacao v) { return kTipoNavegacao.ParaCodigo(v); }
TTipoNavegacao StrToTipoNavegacao(bool& ok, std::string_view s) {
  return kTipoNavegacao.ParaValor(ok, s);
}

// The table lookup is needed for the inversion described at kIndicador.
std::string IndicadorToStr(TIndicador v) { return kIndicador.ParaCodigo(v); }

}  // namespace foundation
