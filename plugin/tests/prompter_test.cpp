#include <gtest/gtest.h>

#include "plugin/prompter.h"

namespace {

TEST(PrompterTest, MessageLinesBreakAsTheBoxShowsThem) {
  struct Caso {
    const char* texto;
    const char* exibido;
  } casos[] = {
      {"Há um salto de notas: \r406\r409", "Há um salto de notas: \n406\n409"},
      {"Status: 100\r\nMotivo: ok", "Status: 100\nMotivo: ok"},
      {"linha\n", "linha\n"},
      {"fim\r", "fim\n"},
      {"", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(c.exibido, plugin::TextoParaExibir(c.texto)) << c.texto;
}

}  // namespace
