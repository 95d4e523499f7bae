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

// A decimal into the fixed-point money type. A value that the type cannot
// hold is a conversion error, never a wrapped amount.
inline rtl::Currency Moeda(TLeitor& L, std::string_view tag) {
  const double v = Real(L, tag);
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

// 1-based position of `agulha` in `s`, 0 when absent (the runtime's Pos),
// by the C library's substring search: the start and end tags all begin with
// "<", the commonest character of a document, which a search by first
// character visits at every tag.
inline size_t Posicao(std::string_view agulha, std::string_view s) {
  if (agulha.empty() || agulha.size() > s.size()) return 0;
  const void* p = memmem(s.data(), s.size(), agulha.data(), agulha.size());
  return p == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(p) - s.data()) + 1;
}

inline std::string_view DesdePosicao(std::string_view s, size_t indice) {
  if (indice < 1) indice = 1;
  if (indice > s.size()) return {};
  return s.substr(indice - 1);
}

inline std::string_view SemBrancosADireita(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(0, e);
}

// ExtrairGrupo(1, Tag, "", Item) of the field reader, step for step, with
// the faster search: a group of the whole document (Arquivo) into Grupo and
// level 1; true when found. Level 0 is left alone (the caller keeps it equal
// to Arquivo).
inline bool ExtrairDoDocumento(TLeitor& L, std::string_view Tag, int Item = 1) {
  const std::string fim = "</" + std::string(Tag) + ">";
  const std::string fimPrefixo = "</" + std::string(Tag) + ":";
  const size_t n = Tag.size();
  std::string_view s = L.Arquivo;
  L.Grupo.clear();
  for (int i = 1; i < Item; ++i) s = DesdePosicao(s, Posicao(fim, s) + n + 3);
  size_t e = Posicao(fim, s);
  if (e == 0) e = Posicao(fimPrefixo, s);
  s = s.substr(0, std::min(s.size(), e + n + 3));
  std::string inicio = "<" + std::string(Tag) + ">";
  size_t b = Posicao(inicio, s);
  if (b == 0) {
    inicio.back() = ' ';
    b = Posicao(inicio, s);
  }
  if (b == 0) {
    inicio.back() = ':';
    b = Posicao(inicio, s);
  }
  if (b == 0) return false;
  s = DesdePosicao(s, b);
  e = Posicao(fim, s);
  if (e == 0) e = Posicao(fimPrefixo, s);
  L.Grupo.assign(SemBrancosADireita(s.substr(0, std::min(s.size(), e + n + 2))));
  L.Niveis[1] = L.Grupo;
  return true;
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
