#pragma once
// Typed field reads of the NF-e reader over the current group of a TLeitor,
// converted to the model's types. Internal to nfe_r*.cpp.
#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>

#include "foundation/leitor.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace nfe::leitura {

using foundation::TLeitor;

// Entity-decoded text.
inline std::string Texto(TLeitor& L, std::string_view tag) {
  foundation::TValorCampo v = L.LerCampo(foundation::fcTexto, tag);
  const std::string* t = v.Texto();
  return t ? *t : std::string();
}

// The raw text, not decoded.
inline std::string Bruto(TLeitor& L, std::string_view tag) {
  foundation::TValorCampo v = L.LerCampo(foundation::fcDigitos, tag);
  const std::string* t = v.Texto();
  return t ? *t : std::string();
}

// The field's digits as an integer; 0 when they do not form one that the
// model's integer holds (as the runtime's integer conversion with a default).
inline int Inteiro(TLeitor& L, std::string_view tag) {
  int64_t n = 0;
  if (!L.LerCampo(foundation::fcInteiro, tag).TryAsInt64(n)) return 0;
  if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) return 0;
  return static_cast<int>(n);
}

inline double Real(TLeitor& L, std::string_view tag) {
  double v = 0;
  if (!L.LerCampo(foundation::fcDecimal4, tag).TryAsFloat(v) || !std::isfinite(v)) return 0;
  return v;
}

// A decimal into the fixed-point money type, read exactly from its text
// ("." or "," separator; 0 when absent or not a number). A value that the
// type cannot hold is a conversion error, never a wrapped amount.
inline rtl::Currency Moeda(TLeitor& L, std::string_view tag) {
  const std::string texto = Bruto(L, tag);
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

// The decimal field's value as the text of a code ("1", "0" when absent).
inline std::string CodigoDecimal(TLeitor& L, std::string_view tag) {
  return rtl::FloatToStr(Real(L, tag));
}

// The integer field's value as the text of a code ("0" when absent).
inline std::string CodigoInteiro(TLeitor& L, std::string_view tag) {
  return rtl::IntToStr(Inteiro(L, tag));
}

inline rtl::TDateTime Data(TLeitor& L, std::string_view tag) {
  double v = 0;
  L.LerCampo(foundation::fcData, tag).TryAsFloat(v);
  return v;
}

inline rtl::TDateTime DataHora(TLeitor& L, std::string_view tag) {
  double v = 0;
  L.LerCampo(foundation::fcDataHora, tag).TryAsFloat(v);
  return v;
}

inline rtl::TDateTime Hora(TLeitor& L, std::string_view tag) {
  double v = 0;
  L.LerCampo(foundation::fcHora, tag).TryAsFloat(v);
  return v;
}

// A code field converted through its table; the conversion's flag is not
// looked at (a code in no row gives the table's first value).
template <class Conversao>
auto Codigo(TLeitor& L, std::string_view tag, Conversao conversao) {
  bool ok = false;
  return conversao(ok, Texto(L, tag));
}

template <class Conversao>
auto CodigoDeInteiro(TLeitor& L, std::string_view tag, Conversao conversao) {
  bool ok = false;
  return conversao(ok, CodigoInteiro(L, tag));
}

template <class Conversao>
auto CodigoDeDecimal(TLeitor& L, std::string_view tag, Conversao conversao) {
  bool ok = false;
  return conversao(ok, CodigoDecimal(L, tag));
}

// The names of the start tags that occur in a text: "<" name followed by ">",
// a blank or ":", the three forms by which the field reader finds a group. A
// group whose name is not here cannot be extracted from that text or from any
// part of it, so the reader skips its search (a whole-document scan each).
class TIndiceTags {
public:
  void Limpar() { nomes_.clear(); }
  void Acrescentar(std::string_view texto) {
    size_t i = 0;
    while ((i = texto.find('<', i)) != std::string_view::npos) {
      const size_t inicio = ++i;
      while (i < texto.size() && !Fim(texto[i])) ++i;
      if (i < texto.size() && i > inicio && (texto[i] == '>' || texto[i] == ' ' || texto[i] == ':'))
        nomes_.emplace(texto.substr(inicio, i - inicio));
    }
  }
  bool Contem(std::string_view nome) const { return nomes_.count(std::string(nome)) != 0; }

private:
  static bool Fim(char c) {
    return c == '>' || c == ' ' || c == ':' || c == '<' || c == '/' || c == '=' ||
           static_cast<unsigned char>(c) < ' ';
  }
  std::unordered_set<std::string> nomes_;
};

}  // namespace nfe::leitura
