/*
 * Implements the searches behind the code tables, plus a lookup of federative units in both
 * directions. Pair tables are scanned from the end, so a later duplicate wins, while indexed
 * tables are scanned from the start, so the first one wins. Nothing is cached or modified; every
 * call reads constant data.
 */
#include "foundation/codes/fis_conversao.h"

#include <algorithm>

#include "rtl/text.h"

namespace foundation {

namespace {

struct TUFIBGE {
  std::string_view UF;
  int Codigo;
};

// The 27 federative units in the order of the national table.
constexpr std::array<TUFIBGE, 27> kEstados{{
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
}};

// rtl::SameText, inline: codes are a few characters, and a table is read
// whole for each conversion.
inline bool MesmoCodigo(std::string_view a, std::string_view b) {
  // Besides being a quick rejection, this keeps b[i] within bounds below and makes "1" differ from
  // "01".
  if (a.size() != b.size()) return false;
  // Only ASCII letters are folded, whatever the locale; other bytes must match exactly.
  const auto maiuscula = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (maiuscula(a[i]) != maiuscula(b[i])) return false;
  return true;
}

}  // namespace

int CodigoToEnum(bool& ok, std::string_view text, std::span<const std::string_view> codes,
                 std::span<const int> values) {
  // If the lists differ in length, the surplus entries are ignored rather than read out of bounds.
  const std::size_t n = std::min(codes.size(), values.size());
  // This marks "not found", so a table must not use -1 as a value: its match would be reported as
  // a failure.
  int result = -1;  // no ordinal is negative
  // The last row that matches holds.
  for (std::size_t i = n; i-- > 0;) {
    if (MesmoCodigo(text, codes[i])) {
      result = values[i];
      break;
    }
  }
  ok = result != -1;
  // An empty table has no fallback row, so the result is then 0.
  if (!ok) result = values.empty() ? 0 : values[0];
  return result;
}

std::string EnumToCodigo(int value, std::span<const std::string_view> codes,
                         std::span<const int> values) {
  const std::size_t n = std::min(codes.size(), values.size());
  // The last row that matches holds.
  for (std::size_t i = n; i-- > 0;) {
    if (values[i] == value) return std::string(codes[i]);
  }
  return {};
}

int CodigoToEnumTabela(bool& ok, std::string_view text, std::span<const std::string_view> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (MesmoCodigo(text, table[i])) {
      ok = true;
      return static_cast<int>(i);
    }
  }
  ok = false;
  return 0;
}

std::string EnumToCodigoTabela(int value, std::span<const std::string_view> table) {
  // The negative test comes first because the cast to an unsigned type is meaningful only for
  // values from zero up.
  if (value < 0 || static_cast<std::size_t>(value) >= table.size()) return {};
  return std::string(table[static_cast<std::size_t>(value)]);
}

int UFParaCodigoIBGE(std::string_view UF) {
  for (const auto& e : kEstados) {
    // Plain equality, not MesmoCodigo, so lower-case abbreviations are rejected.
    if (e.UF == UF) return e.Codigo;
  }
  return -1;
}

std::string CodigoIBGEParaUF(int Codigo) {
  for (const auto& e : kEstados) {
    if (e.Codigo == Codigo) return std::string(e.UF);
  }
  return {};
}

}  // namespace foundation
