#include "foundation/codes/fis_conversao.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace foundation;

// A pair table with the shapes the look-ups must tell apart: a fallback that is
// not the lowest value, an empty code, a code listed twice and a value listed twice.
constexpr std::string_view kCodigos[] = {"A", "", "b", "X", "b", "Z"};
constexpr int kValores[] = {7, 3, 1, 2, 5, 2};

TEST(CodigoToEnum, MatchesIgnoringCaseAndLaterRowWins) {
  struct Caso {
    std::string_view texto;
    bool ok;
    int valor;
  } const casos[] = {
      {"A", true, 7},
      {"a", true, 7},    // letter case ignored
      {"", true, 3},     // the empty code matches the empty text
      {"B", true, 5},    // "b" at positions 2 and 4: the later one wins
      {"x", true, 2},
      {"Z", true, 2},
      {" A", false, 7},  // no trimming: the fallback (value of the first row)
      {"A ", false, 7},
      {"0A", false, 7},  // no zero-filling
      {"AX", false, 7},
      {"é", false, 7},
  };
  for (const auto& c : casos) {
    bool ok = !c.ok;
    EXPECT_EQ(CodigoToEnum(ok, c.texto, kCodigos, kValores), c.valor) << "[" << c.texto << "]";
    EXPECT_EQ(ok, c.ok) << "[" << c.texto << "]";
  }
}

TEST(CodigoToEnum, WithoutEmptyCodeTheEmptyTextFails) {
  constexpr std::string_view codigos[] = {"1", "2"};
  constexpr int valores[] = {1, 0};
  bool ok = true;
  EXPECT_EQ(CodigoToEnum(ok, "", codigos, valores), 1);
  EXPECT_FALSE(ok);
}

TEST(EnumToCodigo, LaterRowWinsAndMissingValueIsEmpty) {
  EXPECT_EQ(EnumToCodigo(7, kCodigos, kValores), "A");
  EXPECT_EQ(EnumToCodigo(3, kCodigos, kValores), "");
  EXPECT_EQ(EnumToCodigo(2, kCodigos, kValores), "Z");  // listed with "X" and "Z"
  EXPECT_EQ(EnumToCodigo(1, kCodigos, kValores), "b");
  EXPECT_EQ(EnumToCodigo(4, kCodigos, kValores), "");   // stands nowhere
  EXPECT_EQ(EnumToCodigo(-1, kCodigos, kValores), "");
}

TEST(TabelaIndexada, FirstMatchWinsAndFailureGivesZero) {
  constexpr std::string_view tabela[] = {"N0", "dup", "Dup", "x"};
  struct Caso {
    std::string_view texto;
    bool ok;
    int posicao;
  } const casos[] = {
      {"n0", true, 0}, {"DUP", true, 1}, {"X", true, 3}, {"y", false, 0}, {"", false, 0}, {" x", false, 0},
  };
  for (const auto& c : casos) {
    bool ok = !c.ok;
    EXPECT_EQ(CodigoToEnumTabela(ok, c.texto, tabela), c.posicao) << c.texto;
    EXPECT_EQ(ok, c.ok) << c.texto;
  }
  EXPECT_EQ(EnumToCodigoTabela(2, tabela), "Dup");
  EXPECT_EQ(EnumToCodigoTabela(4, tabela), "");
  EXPECT_EQ(EnumToCodigoTabela(-1, tabela), "");
}

TEST(TabelaPares, TypedTableKeepsRowOrder) {
  enum Cor { corAzul, corVerde, corCinza };
  constexpr auto tabela = TabelaPares<Cor>({{"V", corVerde}, {"A", corAzul}, {"", corCinza}, {"C", corCinza}});
  bool ok = true;
  EXPECT_EQ(tabela.ParaValor(ok, "q"), corVerde);  // fallback: the first row, not ordinal 0
  EXPECT_FALSE(ok);
  EXPECT_EQ(tabela.ParaValor(ok, "a"), corAzul);
  EXPECT_TRUE(ok);
  EXPECT_EQ(tabela.ParaValor(ok, ""), corCinza);
  EXPECT_TRUE(ok);
  EXPECT_EQ(tabela.ParaCodigo(corCinza), "C");
}

TEST(TabelaPares, CodeOfAValueIsThePairListsOwn) {
  // The rows of kCodigos/kValores: values above the row count, missing, twice.
  enum Valor : int {};
  constexpr auto tabela = TabelaPares<Valor>({{"A", Valor{7}}, {"", Valor{3}}, {"b", Valor{1}},
                                              {"X", Valor{2}}, {"b", Valor{5}}, {"Z", Valor{2}}});
  for (int v = -2; v <= 9; ++v)
    EXPECT_EQ(tabela.ParaCodigo(Valor{v}), EnumToCodigo(v, kCodigos, kValores)) << v;
}

// The national table of federative units, read down each pair of columns.
struct UF {
  const char* sigla;
  int codigo;
};
constexpr UF kUFs[] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};

TEST(CodigoIBGE, AllUnitsBothWays) {
  for (const auto& uf : kUFs) {
    EXPECT_EQ(UFParaCodigoIBGE(uf.sigla), uf.codigo) << uf.sigla;
    EXPECT_EQ(CodigoIBGEParaUF(uf.codigo), uf.sigla) << uf.codigo;
  }
  int encontrados = 0;
  for (int codigo = -1; codigo <= 100; ++codigo) encontrados += CodigoIBGEParaUF(codigo).empty() ? 0 : 1;
  EXPECT_EQ(encontrados, 27);
}

TEST(CodigoIBGE, OnlyTheTwentySevenUnitsExactly) {
  for (const char* s : {"sp", "Sp", "EX", "", " SP", "SP ", "XX", "BR"}) {
    EXPECT_EQ(UFParaCodigoIBGE(s), -1) << "[" << s << "]";
  }
  for (int codigo : {0, 90, 91, 99, -1, 10, 54}) {
    EXPECT_EQ(CodigoIBGEParaUF(codigo), "") << codigo;
  }
}

}  // namespace
