/*
 * Checks CPF and CNPJ validation through the exact message for each input, and that the yes/no
 * form agrees with it. Punctuation and outer blanks are dropped first; then emptiness, length and
 * digits, and the check digits are tested, with repeated digits refused separately for CPF only.
 * An empty message means valid.
 */
#include "foundation/cpf_cnpj.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using foundation::ValidarCNPJ;
using foundation::ValidarCNPJMsg;
using foundation::ValidarCPF;
using foundation::ValidarCPFMsg;

struct Caso {
  const char* documento;
  const char* mensagem;  // "" when valid
};

// Kept at file scope because the case tables hold c_str() pointers into these strings, which must
// outlive them.
const std::string kCPFTamanho = "CPF deve ter 11 dígitos. (Apenas números)";
const std::string kCNPJTamanho = "CNPJ deve ter 14 dígitos. (Apenas números)";

// For 529982247 the weights 10 to 2 sum to 295, remainder 9, digit 11 - 9 = 2; with that 2 and
// weights 11 to 2 the sum is 347, remainder 6, digit 5.
TEST(CPF, MessagesOverTable) {
  const Caso casos[] = {
      {"52998224725", ""},
      {"11144477735", ""},
      {"00000000191", ""},
      {"529.982.247-25", ""},               // formatted input
      {"  529.982.247-25\t", ""},           // blanks and controls at both ends
      {"52998224724", "CPF inválido."},     // second check digit wrong
      {"52998224715", "CPF inválido."},     // first check digit wrong
      {"11111111111", "CPF inválido !"},    // repeated digit, even though its check digits match
      {"00000000000", "CPF inválido !"},
      {"99999999999", "CPF inválido !"},
      {"5299822472", kCPFTamanho.c_str()},  // 10 digits: not left-filled here
      {"529982247250", kCPFTamanho.c_str()},
      {"529 982 247 25", kCPFTamanho.c_str()},  // blank inside
      {"5299822472a", kCPFTamanho.c_str()},
      {"5299822472A", kCPFTamanho.c_str()},
      {"529,982,247,25", kCPFTamanho.c_str()},
      {"", "CPF não pode ser vazio."},
      {"  ", "CPF não pode ser vazio."},
      {".-/", "CPF não pode ser vazio."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento);
    EXPECT_EQ(ValidarCPFMsg(c.documento), c.mensagem);
    // The yes/no form must be true exactly when the message is empty.
    EXPECT_EQ(ValidarCPF(c.documento), std::string(c.mensagem).empty());
  }
}

// For 112223330001 the weighted sum is 102, remainder 3, digit 8; with the 8 added it is 120,
// remainder 10, digit 1.
TEST(CNPJ, MessagesOverTable) {
  const Caso casos[] = {
      {"11222333000181", ""},
      {"00000000000191", ""},
      {"19100000000000", ""},
      {"11.222.333/0001-81", ""},
      {"11222333000182", "CNPJ inválido."},
      {"11222333000171", "CNPJ inválido."},
      {"00000000000000", "CNPJ inválido."},
      {"11111111111111", "CNPJ inválido."},  // repeated ones are tested by their check digits
      {"11111111111180", ""},                // ... and pass when they match
      {"1122233300018", kCNPJTamanho.c_str()},
      {"112223330001810", kCNPJTamanho.c_str()},
      {"11 222 333 0001 81", kCNPJTamanho.c_str()},
      {"1122233300018x", kCNPJTamanho.c_str()},
      {"", "CNPJ não pode ser vazio."},
      {"\r\n", "CNPJ não pode ser vazio."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento);
    EXPECT_EQ(ValidarCNPJMsg(c.documento), c.mensagem);
    EXPECT_EQ(ValidarCNPJ(c.documento), std::string(c.mensagem).empty());
  }
}

TEST(CPFCNPJ, NumbersOfTheOtherKindFailTheLengthTest) {
  EXPECT_EQ(ValidarCPFMsg("11222333000181"), kCPFTamanho);
  EXPECT_EQ(ValidarCNPJMsg("52998224725"), kCNPJTamanho);
  EXPECT_FALSE(ValidarCNPJ(""));
  EXPECT_FALSE(ValidarCPF(""));
}

TEST(CPFCNPJ, NonAsciiInputNeverPasses) {
  // "é" takes two bytes, so the text is 12 bytes long and not 11 characters.
  EXPECT_EQ(ValidarCPFMsg("5299822472\xC3\xA9"), kCPFTamanho);  // "é"
  // The explicit length keeps the zero byte: 13 digits plus it make 14, so the count alone would
  // pass and the digit test must refuse it.
  EXPECT_EQ(ValidarCNPJMsg(std::string("1122233300018\0", 14)), kCNPJTamanho);
}

}  // namespace
