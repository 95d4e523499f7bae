#pragma once
// The field kinds with which every fiscal writer formats and every reader
// parses a field. The ordinal order is fixed: writer and reader share it.

namespace foundation {

enum TFormatoCampo {
  fcTexto = 0,
  fcInteiro = 1,
  fcData = 2,
  fcDataHora = 3,
  fcDigitos = 4,
  fcDecimal2 = 5,
  fcDecimal3 = 6,
  fcDecimal4 = 7,
  fcDecimal10 = 8,
  fcHora = 9,
  fcDecimal6 = 10,
  fcDataCompacta = 11,
  fcHoraCompacta = 12,
  fcDataBR = 13,
  fcDataHoraCompacta = 14,
  fcLogico = 15,
  fcTextoBruto = 16,
  fcNumeroZeros = 17,
};

}  // namespace foundation
