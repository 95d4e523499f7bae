/*
 * Pins the transport code tables with the shared helpers: codes in ordinal order, the trip back
 * from each code, and the fallback value with a false flag for unlisted texts. Some tables count
 * from 0 and others from 1, so an ordinal cannot be written as the code.
 */
#include "foundation/codes/transport_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/tests/codes_test_util.h"

namespace {

using namespace foundation;
using namespace foundation::codes_test;

TEST(CodigosTransporte, WrittenCodesAndRoundTrip) {
  EXPECT_EQ(Codigos(TipoRodadoToStr, trOutros), "00|01|02|03|04|05|06");
  EXPECT_EQ(Codigos(TipoCarroceriaToStr, tcSider), "00|01|02|03|04|05");
  EXPECT_EQ(Codigos(TipoPropToStr, tpOutros), "0|1|2");
  EXPECT_EQ(Codigos(UnidTranspToStr, utOutros), "1|2|3|4|5|6|7");
  EXPECT_EQ(Codigos(UnidCargaToStr, ucOutros), "1|2|3|4");
  EXPECT_EQ(Codigos(UnidMedToStr, uMMBTU), "00|01|02|03|04|05");
  EXPECT_EQ(Codigos(TipoNavegacaoToStr, tnCabotagem), "0|1");
  // Ordinal 0 writes "1" and ordinal 1 writes "0"; a plain cast would swap the two answers.
  EXPECT_EQ(Codigos(IndicadorToStr, tiNao), "1|0");  // against the ordinals

  EsperaIda(TipoRodadoToStr, StrToTipoRodado, trOutros);
  EsperaIda(TipoCarroceriaToStr, StrToTipoCarroceria, tcSider);
  EsperaIda(TipoPropToStr, StrToTipoProp, tpOutros);
  EsperaIda(UnidTranspToStr, StrToUnidTransp, utOutros);
  EsperaIda(UnidCargaToStr, StrToUnidCarga, ucOutros);
  EsperaIda(UnidMedToStr, StrToUnidMed, uMMBTU);
  EsperaIda(TipoNavegacaoToStr, StrToTipoNavegacao, tnCabotagem);
}

TEST(CodigosTransporte, UnlistedCodesFallBack) {
  EsperaLeitura(StrToTipoRodado, "01", trTruck, true);
  EsperaLeitura(StrToTipoRodado, "1", trNaoAplicavel, false);  // two digits only
  EsperaLeitura(StrToTipoCarroceria, "5", tcNaoAplicavel, false);
  EsperaLeitura(StrToTipoProp, "3", tpTACAgregado, false);
  // This table starts at "1", one above the ordinal: "7" is ordinal 6, while "0" is unlisted and
  // falls back to utRodoTracao.
  EsperaLeitura(StrToUnidTransp, "7", utOutros, true);
  EsperaLeitura(StrToUnidTransp, "0", utRodoTracao, false);
  EsperaLeitura(StrToUnidCarga, "4", ucOutros, true);
  EsperaLeitura(StrToUnidCarga, "0", ucContainer, false);
  EsperaLeitura(StrToUnidMed, "06", uM3, false);
  EsperaLeitura(StrToTipoNavegacao, "", tnInterior, false);
}

}  // namespace
