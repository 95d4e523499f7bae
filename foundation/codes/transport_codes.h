#pragma once
// Road, waterway and cargo codes of the cargo manifest.
#include <string>
#include <string_view>

namespace foundation {

// tpRod of the traction unit.
enum TpcteTipoRodado {
  trNaoAplicavel,
  trTruck,
  trToco,
  trCavaloMecanico,
  trVAN,
  trUtilitario,
  trOutros,
};

// tpCar of the traction unit and of each trailer.
enum TpcteTipoCarroceria {
  tcNaoAplicavel,
  tcAberta,
  tcFechada,
  tcGraneleira,
  tcPortaContainer,
  tcSider,
};

// tpProp of a vehicle owner.
enum TpcteProp { tpTACAgregado, tpTACIndependente, tpOutros };

// tpUnidTransp and tpUnidTranspVazia.
enum TfisUnidTransp {
  utRodoTracao,
  utRodoReboque,
  utNavio,
  utBalsa,
  utAeronave,
  utVagao,
  utOutros,
};

// tpUnidCarga and tpUnidCargaVazia.
enum TfisUnidCarga { ucContainer, ucULD, ucPallet, ucOutros };

// cUnid of the cargo total.
enum TUnidMed { uM3, uKG, uTON, uUNIDADE, uLITROS, uMMBTU };

// tpNav of the waterway data.
enum TTipoNavegacao { tnInterior, tnCabotagem };

// indCanalVerde of the manifest header: tiSim (ordinal 0) is "1".
enum TIndicador { tiSim, tiNao };

std::string TipoRodadoToStr(TpcteTipoRodado v);
TpcteTipoRodado StrToTipoRodado(bool& ok, std::string_view s);

std::string TipoCarroceriaToStr(TpcteTipoCarroceria v);
TpcteTipoCarroceria StrToTipoCarroceria(bool& ok, std::string_view s);

std::string TipoPropToStr(TpcteProp v);
TpcteProp StrToTipoProp(bool& ok, std::string_view s);

std::string UnidTranspToStr(TfisUnidTransp v);
TfisUnidTransp StrToUnidTransp(bool& ok, std::string_view s);

std::string UnidCargaToStr(TfisUnidCarga v);
TfisUnidCarga StrToUnidCarga(bool& ok, std::string_view s);

std::string UnidMedToStr(TUnidMed v);
TUnidMed StrToUnidMed(bool& ok, std::string_view s);

std::string TipoNavegacaoToStr(TTipoNavegacao v);
TTipoNavegacao StrToTipoNavegacao(bool& ok, std::string_view s);

std::string IndicadorToStr(TIndicador v);

}  // namespace foundation
