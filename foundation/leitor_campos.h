#pragma once
// Typed field reads of the document readers (NF-e, MDF-e) over the current
// group of a TLeitor or a TLeitorIndexado, converted to the models' types: absent fields read as
// an empty text, 0 or the zero date, and a code outside its table as the
// table's first value.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "foundation/leitor.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace foundation::leitura {

// The field's content when the reader gives it as it stands and it holds no
// reference to decode: then it is what LerCampo would convert.
template <class Leitor>
bool ConteudoDireto(Leitor& L, std::string_view tag, std::string_view& conteudo) {
  if constexpr (requires { L.Conteudo(tag); }) {
    conteudo = L.Conteudo(tag);
    return conteudo.find('&') == std::string_view::npos;
  } else {
    return false;
  }
}

// Entity-decoded text.
template <class Leitor>
std::string Texto(Leitor& L, std::string_view tag) {
  std::string_view c;
  if (ConteudoDireto(L, tag, c)) return std::string(c);
  TValorCampo v = L.LerCampo(fcTexto, tag);
  const std::string* t = v.Texto();
  return t ? *t : std::string();
}

// The raw text, not decoded.
template <class Leitor>
std::string Bruto(Leitor& L, std::string_view tag) {
  std::string_view c;
  if (ConteudoDireto(L, tag, c)) return std::string(c);
  TValorCampo v = L.LerCampo(fcDigitos, tag);
  const std::string* t = v.Texto();
  return t ? *t : std::string();
}

inline int IntDoModelo(int64_t n) {
  if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) return 0;
  return static_cast<int>(n);
}

// The field's digits as an integer; 0 when they do not form one that the
// model's integer holds (as the runtime's integer conversion with a default).
template <class Leitor>
int Inteiro(Leitor& L, std::string_view tag) {
  int64_t n = 0;
  std::string_view c;
  if (ConteudoDireto(L, tag, c)) {
    if (!rtl::TryStrToInt64(rtl::KeepDigits(c), n)) n = 0;
    return IntDoModelo(n);
  }
  if (!L.LerCampo(fcInteiro, tag).TryAsInt64(n)) return 0;
  return IntDoModelo(n);
}

template <class Leitor>
double Real(Leitor& L, std::string_view tag) {
  double v = 0;
  std::string_view c;
  if (ConteudoDireto(L, tag, c)) {
    if (c.empty() || (!rtl::TryStrToFloat(c, v, '.') && !rtl::TryStrToFloat(c, v, ','))) v = 0;
  } else if (!L.LerCampo(fcDecimal4, tag).TryAsFloat(v)) {
    return 0;
  }
  return std::isfinite(v) ? v : 0;
}

// A decimal text into the fixed-point money type, exactly ("." or ","
// separator; 0 when empty or not a number). A value that the type cannot
// hold is a conversion error naming the tag, never a wrapped amount.
inline rtl::Currency MoedaDoTexto(std::string_view texto, std::string_view tag) {
  rtl::Currency c;
  if (texto.empty()) return c;
  if (rtl::Currency::TryParse(texto, c, '.') || rtl::Currency::TryParse(texto, c, ',')) return c;
  double v = 0;
  if (!rtl::TryStrToFloat(texto, v, '.') && !rtl::TryStrToFloat(texto, v, ',')) return c;
  if (!std::isfinite(v)) return c;
  if (std::fabs(v) >= 9.2e14) {
    throw rtl::EConvertError("Valor fora do intervalo na tag <" + std::string(tag) + ">");
  }
  return rtl::Currency(v);
}

template <class Leitor>
rtl::Currency Moeda(Leitor& L, std::string_view tag) {
  std::string_view c;
  if (ConteudoDireto(L, tag, c)) return MoedaDoTexto(c, tag);
  return MoedaDoTexto(Bruto(L, tag), tag);
}

// The decimal field's value as the text of a code ("1", "0" when absent).
template <class Leitor>
std::string CodigoDecimal(Leitor& L, std::string_view tag) {
  return rtl::FloatToStr(Real(L, tag));
}

// The integer field's value as the text of a code ("0" when absent).
template <class Leitor>
std::string CodigoInteiro(Leitor& L, std::string_view tag) {
  return rtl::IntToStr(Inteiro(L, tag));
}

template <class Leitor>
rtl::TDateTime Data(Leitor& L, std::string_view tag) {
  double v = 0;
  L.LerCampo(fcData, tag).TryAsFloat(v);
  return v;
}

template <class Leitor>
rtl::TDateTime DataHora(Leitor& L, std::string_view tag) {
  double v = 0;
  L.LerCampo(fcDataHora, tag).TryAsFloat(v);
  return v;
}

template <class Leitor>
rtl::TDateTime Hora(Leitor& L, std::string_view tag) {
  double v = 0;
  L.LerCampo(fcHora, tag).TryAsFloat(v);
  return v;
}

// A code field converted through its table; the conversion's flag is not
// looked at (a code in no row gives the table's first value).
template <class Leitor, class Conversao>
auto Codigo(Leitor& L, std::string_view tag, Conversao conversao) {
  bool ok = false;
  return conversao(ok, Texto(L, tag));
}

template <class Leitor, class Conversao>
auto CodigoDeInteiro(Leitor& L, std::string_view tag, Conversao conversao) {
  bool ok = false;
  return conversao(ok, CodigoInteiro(L, tag));
}

template <class Leitor, class Conversao>
auto CodigoDeDecimal(Leitor& L, std::string_view tag, Conversao conversao) {
  bool ok = false;
  return conversao(ok, CodigoDecimal(L, tag));
}

}  // namespace foundation::leitura
