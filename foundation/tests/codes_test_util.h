// Checks shared by the code-table tests: the codes of a table in ordinal order, the round
// trip of every value, and the reading of one text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace foundation::codes_test {

// The codes of every value in ordinal order, joined by "|".
template <typename E>
std::string Codigos(std::string (*toStr)(E), E ultimo) {
  std::string r;
  for (int v = 0; v <= static_cast<int>(ultimo); ++v) {
    if (v > 0) r += '|';
    r += toStr(static_cast<E>(v));
  }
  return r;
}

// Every value is read back from the code it is written with.
template <typename E>
void EsperaIda(std::string (*toStr)(E), E (*strTo)(bool&, std::string_view), E ultimo) {
  for (int v = 0; v <= static_cast<int>(ultimo); ++v) {
    bool ok = false;
    const std::string codigo = toStr(static_cast<E>(v));
    EXPECT_EQ(strTo(ok, codigo), static_cast<E>(v)) << "value " << v << ", code [" << codigo << "]";
    EXPECT_TRUE(ok) << "value " << v << ", code [" << codigo << "]";
  }
}

// The text reads as the value, and the flag says whether it is a code of the table.
template <typename E>
void EsperaLeitura(E (*strTo)(bool&, std::string_view), std::string_view texto, E valor, bool ok) {
  bool r = !ok;
  EXPECT_EQ(strTo(r, texto), valor) << "[" << texto << "]";
  EXPECT_EQ(r, ok) << "[" << texto << "]";
}

}  // namespace foundation::codes_test
