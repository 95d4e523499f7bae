/*
 * Builds, checks and takes apart the 44-digit access key. GerarChaveAcesso joins fixed-width
 * fields into 43 digits and appends their modulus-11 digit; ValidarChaveAcesso recomputes that
 * digit and then checks the state, the month and the issuer's document. The extractors cut fields
 * by position, and those for the model and the emission type answer only for a valid key. The
 * field widths are therefore a contract between all these routines.
 */
#include "foundation/chave_acesso.h"

#include <openssl/rand.h>

#include <cstdint>

#include "foundation/calc_digito.h"
#include "foundation/codigos_ibge.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace foundation {

namespace {

// One weight for each of the 43 digits: the cycle 2 to 9 counted from the right, written out. It
// must stay equal to what Modulo11(chave, 2, 9) applies, or generated keys would fail validation.
constexpr std::string_view kPesosChave = "4329876543298765432987654329876543298765432";

// Decimal text left-filled with "0" to width; a wider number keeps its first width characters.
std::string IntToZeroFilled(int64_t numero, int width) {
  return rtl::FillLeftToWidth(rtl::IntToStr(numero), width, '0');
}

// Uniform in 1 .. 99999998 from the operating system's random source.
int CodigoNumericoAleatorio() {
  constexpr uint32_t kFaixa = 99999999;  // draws 0 .. 99999998
  // The largest multiple of kFaixa that fits, 42 * 99999999 = 4199999958. Draws from there up are
  // thrown away, since keeping them would make the lower remainders more likely.
  constexpr uint32_t kLimite = UINT32_MAX - (UINT32_MAX % kFaixa);
  for (;;) {
    uint32_t r = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
      throw EVstDFeException("Falha ao obter número aleatório para o Código Numérico da Chave");
    if (r >= kLimite) continue;
    const int codigo = static_cast<int>(r % kFaixa);
    if (codigo != 0) return codigo;
  }
}

int ParaInteiro(std::string_view s) {
  int v = 0;
  // Asking for digits only keeps out signs and blanks; empty, malformed or overflowing text counts
  // as 0.
  return rtl::IsAllDigits(s) && rtl::TryStrToInt(s, v) ? v : 0;
}

}  // namespace

std::string GerarChaveAcesso(int UF, rtl::TDateTime DataEmissao, std::string_view CNPJ, int Serie,
                             int Numero, int TipoEmissao, int Codigo, int Modelo) {
  if (Codigo < -2) throw EVstDFeException("Código Numérico inválido, Chave não Gerada");
  // -1 joins 0 before the loop so that both are drawn; -2 becomes 0 only after it, as otherwise it
  // would be replaced by a random code.
  if (Codigo == -1) Codigo = 0;
  while (Codigo == 0) Codigo = CodigoNumericoAleatorio();
  if (Codigo == -2) Codigo = 0;

  // The widths 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 make the 43 digits the check digit is computed over.
  std::string chave = IntToZeroFilled(UF, 2) + rtl::FormatDateTime("yymm", DataEmissao) +
                      rtl::FillLeftToWidth(rtl::KeepDigits(CNPJ), 14, '0') +
                      IntToZeroFilled(Modelo, 2) + IntToZeroFilled(Serie, 3) +
                      IntToZeroFilled(Numero, 9) + IntToZeroFilled(TipoEmissao, 1) +
                      IntToZeroFilled(Codigo, 8);
  return chave + Modulo11(chave, 2, 9);
}

bool CalcularDigitoChave(int& Digito, std::string_view Chave) {
  const std::string k = rtl::KeepDigits(Chave);
  Digito = 0;
  if (k.size() < 43) return false;
  int soma = 0;
  for (size_t i = 0; i < 43; ++i) soma += (k[i] - '0') * (kPesosChave[i] - '0');
  const int resto = soma % 11;
  Digito = resto < 2 ? 0 : 11 - resto;
  // A longer text still gets the digit of its first 43 digits in Digito, though the answer is
  // false; below 43 Digito stays 0.
  return k.size() == 43;
}

bool ValidarAnoMes(std::string_view AAMM) {
  if (AAMM.size() != 4 || !rtl::IsAllDigits(AAMM)) return false;
  const int mes = (AAMM[2] - '0') * 10 + (AAMM[3] - '0');
  return mes >= 1 && mes <= 12;
}

bool ValidarChaveAcesso(std::string_view Chave) {
  const std::string k = rtl::KeepDigits(Chave);
  if (k.size() != 44) return false;
  int digito = 0;
  if (!CalcularDigitoChave(digito, k.substr(0, 43)) || digito != k[43] - '0') return false;
  if (!ValidarCodigoUF(ParaInteiro(k.substr(0, 2)))) return false;
  if (!ValidarAnoMes(k.substr(2, 4))) return false;
  const int serie = ParaInteiro(k.substr(22, 3));
  // In these series the issuer is a person: the 11 CPF digits fill the end of the 14-digit field,
  // so reading starts three places later, at index 9 instead of 6.
  if (serie >= 920 && serie <= 969) return ValidarCPF(k.substr(9, 11));
  return ValidarCNPJ(k.substr(6, 14));
}

std::string ExtrairModeloChave(std::string_view Chave) {
  const std::string k = rtl::KeepDigits(Chave);
  return ValidarChaveAcesso(k) ? k.substr(20, 2) : "";
}

int ExtrairUFChave(std::string_view Chave) {
  // Copy counts from 1. The key is not validated here, so a partial key also gives its state.
  return ParaInteiro(rtl::Copy(rtl::KeepDigits(Chave), 1, 2));
}

int ExtrairCodigoChave(std::string_view Chave) {
  const std::string k = rtl::KeepDigits(Chave);
  // The model is known only for a valid key; any other text is read at positions 36 to 43.
  if (ExtrairModeloChave(k) == "59") return ParaInteiro(rtl::Copy(k, 38, 6));
  return ParaInteiro(rtl::Copy(k, 36, 8));
}

int ExtrairTipoEmissaoChave(std::string_view Chave) {
  const std::string k = rtl::KeepDigits(Chave);
  const std::string modelo = ExtrairModeloChave(k);
  if (modelo == "55" || modelo == "65") return ParaInteiro(rtl::Copy(k, 35, 1));
  return 0;
}

int ExtrairDigitoChave(std::string_view Chave) {
  const std::string k = rtl::KeepDigits(Chave);
  return k.empty() ? 0 : k.back() - '0';
}

std::string FormatarChaveAcesso(std::string_view Chave) {
  const std::string k = rtl::KeepDigits(Chave);
  std::string s;
  s.reserve(k.size() + k.size() / 4);
  for (size_t i = 0; i < k.size(); i += 4) {
    // The blank goes before each group but the first, so none trails: "12345" gives "1234 5".
    if (i > 0) s += ' ';
    s += k.substr(i, 4);
  }
  return s;
}

}  // namespace foundation
