/*
 * Computes check digits and lays out identifiers for printing. The calculator walks Texto from its
 * last character to its first, multiplies each digit by a cycling weight and reduces the sum by
 * the chosen modulus; Modulo11 wraps it for a single call. The formatters first keep only the
 * digits, then fill or cut them to a fixed width and insert the separators. FormatarFone instead
 * picks a mask by length and leaves the filling to AplicarMascara.
 */
#include "foundation/calc_digito.h"

#include <cctype>

#include "rtl/numbers.h"
#include "rtl/text.h"

namespace foundation {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of a text left-filled with "0" to width; a longer text keeps its first width digits.
std::string ZeroFilledDigits(std::string_view s, size_t width) {
  std::string d = rtl::KeepDigits(s);
  if (d.size() >= width) return d.substr(0, width);
  return std::string(width - d.size(), '0') + d;
}

// Removes leading zeros; a text made only of zeros keeps one "0".
std::string StripLeadingZeros(const std::string& s) {
  size_t i = s.find_first_not_of('0');
  if (i == std::string::npos) return s.empty() ? s : "0";
  return s.substr(i);
}

}  // namespace

void TVstCalcDigito::RestaurarPadrao() {
  PesoInicial = 2;
  PesoFinal = 9;
  PesoPartida = 0;
  Formula = fdModulo11;
}

void TVstCalcDigito::Calcular() {
  Soma = 0;
  Digito = 0;
  Resto = 0;
  const bool crescente = PesoFinal >= PesoInicial;
  // When the weights count down, no PesoPartida can satisfy this range, so the cycle then starts
  // at PesoInicial.
  int64_t peso = (PesoInicial <= PesoPartida && PesoPartida <= PesoFinal) ? PesoPartida : PesoInicial;
  for (size_t i = Texto.size(); i-- > 0;) {
    const char c = Texto[i];
    // A character that is not a digit adds nothing but still uses up a weight, so separators left
    // in Texto shift the weights of the digits before them.
    const int64_t valor = IsDigit(c) ? c - '0' : 0;
    int64_t produto = peso * valor;
    // Modulus 10 adds the digits of a two-digit product: 2 * 7 = 14 counts as 5.
    if (Formula == fdModulo10 && produto > 9) produto = produto / 10 + produto % 10;
    Soma += produto;
    if (crescente) {
      if (++peso > PesoFinal) peso = PesoInicial;
    } else {
      if (--peso < PesoFinal) peso = PesoInicial;
    }
  }
  switch (Formula) {
    case fdModulo11:
      Resto = Soma % 11;
      // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
      Digito = Resto < 2 ? 0 : static_cast<int>(11 - Resto);
      break;
    case fdModulo11Pis:
      Resto = Soma % 11;
      Digito = static_cast<int>(11 - Resto);
      // 11 and 10 become 0 here, which gives the same digit as fdModulo11 for any sum.
      if (Digito >= 10) Digito = 0;
      break;
    case fdModulo10:
      Resto = Soma % 10;
      Digito = static_cast<int>(10 - Resto);
      if (Digito == 10) Digito = 0;
      break;
  }
}

// With the default weights "123" sums 3*2 + 2*3 + 1*4 = 16; 16 % 11 = 5, so the digit is 6.
std::string Modulo11(std::string_view Texto, int PesoInicial, int PesoFinal) {
  TVstCalcDigito calc;
  calc.Texto = std::string(Texto);
  calc.PesoInicial = PesoInicial;
  calc.PesoFinal = PesoFinal;
  calc.PesoPartida = 0;
  calc.Formula = fdModulo11;
  calc.Calcular();
  return rtl::IntToStr(calc.Digito);
}

std::string CalcularDigitoGTIN(std::string_view Texto) {
  std::string t(Texto.substr(0, 13));
  // Zeros on the left keep the last digit at weight 3 whatever the length of the GTIN.
  if (t.size() < 13) t.insert(0, 13 - t.size(), '0');
  int soma = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const int valor = IsDigit(t[i]) ? t[i] - '0' : 0;
    soma += valor * ((i % 2 == 0) ? 3 : 1);  // positions 1, 3, 5 ... weigh 3
  }
  // The outer modulus turns 10 into 0: "1234567" sums 60, and 10 - 0 must answer "0".
  return rtl::IntToStr((10 - soma % 10) % 10);
}

std::string AplicarMascara(std::string_view Texto, std::string_view Mascara) {
  // Both texts are handled as UTF-32, so that an accented letter takes one mask position and not
  // several bytes.
  const std::u32string texto = rtl::ToU32(rtl::Trim(Texto));
  const std::u32string mascara = rtl::ToU32(Mascara);
  std::u32string saida(mascara.size(), U'0');
  size_t restante = texto.size();
  for (size_t i = mascara.size(); i-- > 0;) {
    if (mascara[i] == U'*') {
      saida[i] = restante > 0 ? texto[--restante] : U'0';
    } else {
      saida[i] = mascara[i];
    }
  }
  return rtl::FromU32(saida);
}

std::string FormatarFone(std::string_view Fone, std::string_view DDDPadrao) {
  const std::string digitos = rtl::KeepDigits(Fone);
  // Noted before the zeros are stripped, because the mask for ten digits depends on it:
  // "08001234567" shrinks to "8001234567", and the eleven positions of "****-***-****" bring the
  // zero back as "0800-123-4567".
  const bool comecaComZero = !digitos.empty() && digitos[0] == '0';
  std::string fone = StripLeadingZeros(digitos);
  if (fone.empty() || fone == "0") return "";

  int tamanho = rtl::Length(fone);
  // Ten digits or more are taken to include the area code already.
  if (tamanho <= 9 && !DDDPadrao.empty()) {
    fone = rtl::Copy(DDDPadrao, 1, 2) + fone;
    tamanho += 2;
  }
  // The first two digits are kept as the country code and the zeros after them dropped:
  // "55011987654321" becomes "5511987654321", printed "+55(11)98765-4321".
  if (tamanho > 12) {
    fone = rtl::Copy(fone, 1, 2) + StripLeadingZeros(rtl::Copy(fone, 3));
    tamanho = rtl::Length(fone);
  }

  std::string_view mascara;
  if (tamanho <= 8) {
    mascara = "****-****";
  } else if (tamanho == 9) {
    mascara = "*****-****";
  } else if (tamanho == 10) {
    mascara = (comecaComZero && rtl::Copy(fone, 2, 2) == "00") ? "****-***-****" : "(**)****-****";
  } else if (tamanho == 11) {
    mascara = "(**)*****-****";
  } else if (tamanho == 12) {
    mascara = "+**(**)****-****";
  } else {
    mascara = "+**(**)*****-****";
  }
  return AplicarMascara(fone, mascara);
}

std::string FormatarCPF(std::string_view Texto) {
  const std::string d = ZeroFilledDigits(Texto, 11);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

std::string FormatarCNPJ(std::string_view Texto) {
  const std::string d = ZeroFilledDigits(Texto, 14);
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
         d.substr(12, 2);
}

std::string FormatarCNPJCPF(std::string_view Texto) {
  const std::string d = rtl::KeepDigits(Texto);
  if (d.empty()) return "";
  // Any count other than 14 goes through the 11-digit form.
  return d.size() == 14 ? FormatarCNPJ(d) : FormatarCPF(d);
}

std::string FormatarCEP(std::string_view Texto) {
  std::string d = rtl::KeepDigits(Texto);
  if (d.size() < 5) d.insert(0, 5 - d.size(), '0');
  // Five digits are only the prefix and get the suffix "000": "1310" becomes "01310-000", while
  // "1310100" is filled on the left to "01310-100".
  if (d.size() == 5) {
    d += "000";
  } else {
    d = ZeroFilledDigits(d, 8);
  }
  return d.substr(0, 5) + "-" + d.substr(5, 3);
}

std::string FormatarCEPNumero(int Numero) { return FormatarCEP(rtl::IntToStr(Numero)); }

// Only the old pattern, three letters and four digits, takes the hyphen; a
// Mercosul plate (three letters, a digit, a letter, two digits) is written whole.
std::string FormatarPlaca(std::string_view Texto) {
  const std::string t = rtl::Trim(Texto);
  if (t.size() != 7) return t;
  for (size_t i = 0; i < 7; ++i) {
    // The character class functions are undefined for negative values, which a plain char may hold
    // for accented bytes.
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (i < 3 ? !std::isalpha(c) : !std::isdigit(c)) return t;
  }
  return t.substr(0, 3) + "-" + t.substr(3);
}

}  // namespace foundation
