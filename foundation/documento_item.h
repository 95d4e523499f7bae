#pragma once
// Checks of the foreign-trade document numbers that an NF-e item can cite
// (import declaration, export registration, drawback act, RECOPI, NVE) and
// the printed form of document numbers. The year windows are taken around
// today's date on the runtime clock.
#include <string>
#include <string_view>

namespace foundation {

bool ValidarNumeroDI(std::string_view nDI);
bool ValidarNumeroDIComDV(std::string_view nDI);
bool ValidarNumeroRE(std::string_view nRE);
bool ValidarDrawback(std::string_view nDraw);
bool ValidarRECOPI(std::string_view nRECOPI);
bool ValidarNVE(std::string_view NVE);

// 1234 -> "000.001.234".
std::string FormatarNumeroDocumento(std::string_view Numero);

}  // namespace foundation
