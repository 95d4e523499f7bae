/*
 * Checks numbers by their length and, depending on the kind, by the two-digit year they carry and
 * by modulo 11 check digits compared as text. Some checks take the text as it stands and refuse
 * punctuation, others first keep just the digits. The year checks depend on the current date, so a
 * number accepted today may fail in a later year.
 */
#include "foundation/documento_item.h"

#include "foundation/calc_digito.h"
#include "rtl/datetime.h"
#include "rtl/text.h"

namespace foundation {

namespace {

// The last two digits of today's year.
int AnoCorrente() { return rtl::YearOf(rtl::Date()) % 100; }

// Two digits of s from index i (0-based) as a number; s holds only digits there.
int NumeroDeDoisDigitos(std::string_view s, size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); }

// Both ends count: in 2024 a folga of 1 accepts 23, 24 and 25.
bool NaJanela(int ano, int folga) {
  const int y = AnoCorrente();
  return ano >= y - folga && ano <= y + folga;
}

bool Digito(std::string_view s, size_t i, std::string_view base, int pesoInicial, int pesoFinal) {
  return std::string(1, s[i]) == Modulo11(base, pesoInicial, pesoFinal);
}

}  // namespace

bool ValidarNumeroDI(std::string_view nDI) {
  return nDI.size() == 12 && rtl::IsAllDigits(nDI) && NaJanela(NumeroDeDoisDigitos(nDI, 0), 1);
}

bool ValidarNumeroDIComDV(std::string_view nDI) {
  const std::string d = rtl::KeepDigits(nDI);
  if (d.size() != 11 && d.size() != 12) return false;
  if (d[0] != '2' && d[0] != '4') return false;
  if (!NaJanela(NumeroDeDoisDigitos(d, 1), 1)) return false;
  return Digito(d, d.size() - 1, std::string_view(d).substr(0, d.size() - 1), 2, 9);
}

bool ValidarNumeroRE(std::string_view nRE) {
  if (nRE.size() != 12 || !rtl::IsAllDigits(nRE)) return false;
  if (!NaJanela(NumeroDeDoisDigitos(nRE, 0), 1)) return false;
  // Read as one number, so 001 to 999 pass and 000 is refused.
  const int sufixo = (nRE[9] - '0') * 100 + NumeroDeDoisDigitos(nRE, 10);
  return sufixo >= 1 && sufixo <= 999;
}

bool ValidarDrawback(std::string_view nDraw) {
  std::string d = rtl::KeepDigits(nDraw);
  // Drops the first two of 11 digits: 20240012345 becomes 240012345, whose year is then 24.
  if (d.size() == 11) d = d.substr(2);
  if (d.size() != 9) return false;
  if (!NaJanela(NumeroDeDoisDigitos(d, 0), 2)) return false;
  return Digito(d, 8, std::string_view(d).substr(0, 8), 2, 9);
}

bool ValidarRECOPI(std::string_view nRECOPI) {
  const std::string d = rtl::KeepDigits(nRECOPI);
  if (d.size() != 20) return false;
  const std::string_view v(d);
  // The second check digit covers the first one too, so its base is one digit longer.
  return Digito(d, 18, v.substr(0, 18), 1, 18) && Digito(d, 19, v.substr(0, 19), 1, 19);
}

bool ValidarNVE(std::string_view) { return true; }

std::string FormatarNumeroDocumento(std::string_view Numero) {
  const std::string n = rtl::FillLeftToWidth(rtl::Trim(Numero), 9, '0');
  return rtl::Utf8Copy(n, 1, 3) + "." + rtl::Utf8Copy(n, 4, 3) + "." + rtl::Utf8Copy(n, 7, 3);
}

}  // namespace foundation
