#pragma once
// Table-driven conversions between the codes written in the fiscal XML
// ("1", "02", "SN", "110110") and the enumerations of the object model, and
// the table of the 27 federative units with their IBGE state codes.
//
// Two kinds of table:
//  * a pair table: two lists of the same length, codes and values (ordinals);
//    entry i pairs codes[i] with values[i]. A code may stand at several
//    positions and so may a value. Entry 0 doubles as the fallback: a text
//    that matches no code converts to the value of entry 0 with ok false.
//  * an indexed table: one text per ordinal, the position being the value.
//
// Matching ignores letter case and nothing else: no trimming, no zero-filling;
// an empty code matches only the empty text. None of these functions raises;
// failure is reported only through the ok flag (or -1 / empty for the state
// table). All are pure functions over constant tables, safe from any thread.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace foundation {

// Pair table, text to value: the value of the LAST position whose code equals
// `text` (ignoring case), ok true; when none does, values[0] with ok false.
int CodigoToEnum(bool& ok, std::string_view text, std::span<const std::string_view> codes,
                 std::span<const int> values);
// Pair table, value to text: the code of the LAST position holding `value`;
// the empty text when the value stands nowhere.
std::string EnumToCodigo(int value, std::span<const std::string_view> codes,
                         std::span<const int> values);

// Indexed table, text to value: the FIRST position whose text equals `text`
// (ignoring case), ok true; 0 with ok false when none does.
int CodigoToEnumTabela(bool& ok, std::string_view text, std::span<const std::string_view> table);
// Indexed table, value to text: the text at the ordinal's position (the empty
// text for an ordinal outside the table).
std::string EnumToCodigoTabela(int value, std::span<const std::string_view> table);

// The IBGE code of the unit whose abbreviation equals `UF` exactly (letter case
// included); -1 when it is none of the 27 ("sp", "EX", "" are not found).
int UFParaCodigoIBGE(std::string_view UF);
// The abbreviation of the unit with that IBGE code; the empty text when the
// code is not one of the 27 (the national codes 90 and 91 are not).
std::string CodigoIBGEParaUF(int Codigo);

// ---- typed pair tables ----
// One row of a pair table: the code written for a value.
template <typename E>
struct TParCodigo {
  std::string_view Codigo;
  E Valor;
};

// A constant pair table held as the two parallel lists of CodigoToEnum and
// EnumToCodigo, written one row per (code, value) in table order:
//   constexpr auto kTabela = TabelaPares<TfisTipoAmbiente>({{"1", taProducao}, {"2", taHomologacao}});
template <typename E, std::size_t N>
class TTabelaPares {
 public:
  static_assert(N > 0, "a pair table needs at least its fallback row");

  constexpr explicit TTabelaPares(const TParCodigo<E> (&linhas)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      codigos_[i] = linhas[i].Codigo;
      valores_[i] = static_cast<int>(linhas[i].Valor);
      ultimaLinha_[i] = -1;
    }
    for (std::size_t i = 0; i < N; ++i)
      if (valores_[i] >= 0 && static_cast<std::size_t>(valores_[i]) < N)
        ultimaLinha_[static_cast<std::size_t>(valores_[i])] = static_cast<int>(i);
  }

  E ParaValor(bool& ok, std::string_view texto) const {
    return static_cast<E>(CodigoToEnum(ok, texto, codigos_, valores_));
  }
  // EnumToCodigo's answer; for the values below N (nearly all: the tables
  // list an enumeration's ordinals) without going through the rows, since
  // the writer asks for several codes in every item.
  std::string ParaCodigo(E valor) const {
    const int v = static_cast<int>(valor);
    if (v >= 0 && static_cast<std::size_t>(v) < N) {
      const int linha = ultimaLinha_[static_cast<std::size_t>(v)];
      return linha < 0 ? std::string() : std::string(codigos_[static_cast<std::size_t>(linha)]);
    }
    return EnumToCodigo(v, codigos_, valores_);
  }

  constexpr std::span<const std::string_view> Codigos() const { return codigos_; }
  constexpr std::span<const int> Valores() const { return valores_; }

 private:
  std::array<std::string_view, N> codigos_{};
  std::array<int, N> valores_{};
  // For each value below N, its last row (-1: none).
  std::array<int, N> ultimaLinha_{};
};

template <typename E, std::size_t N>
constexpr TTabelaPares<E, N> TabelaPares(const TParCodigo<E> (&linhas)[N]) {
  return TTabelaPares<E, N>(linhas);
}

}  // namespace foundation
