/*
 * Validates CPF and CNPJ numbers and computes their check digits. The message functions do the
 * work: they normalize the text, then test emptiness, length and digits, trivial sequences and
 * finally the check digits, returning the first failure or an empty text. The boolean functions
 * only ask whether that message is empty.
 */
#include "foundation/cpf_cnpj.h"

#include <algorithm>

#include "foundation/calc_digito.h"

namespace foundation {

namespace {

// Drops ".", "/" and "-", upper-cases ASCII letters and trims blanks and
// control characters at both ends (blanks inside are kept).
std::string Normalizar(std::string_view doc) {
  std::string d;
  d.reserve(doc.size());
  for (char c : doc) {
    if (c == '.' || c == '/' || c == '-') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    d.push_back(c);
  }
  // Trimming comes after the marks are dropped, so a blank behind a leading "-" goes too.
  size_t b = 0;
  while (b < d.size() && static_cast<unsigned char>(d[b]) <= ' ') ++b;
  size_t e = d.size();
  while (e > b && static_cast<unsigned char>(d[e - 1]) <= ' ') --e;
  return d.substr(b, e - b);
}

bool SoDigitos(std::string_view s) {
  // True for an empty text as well; callers test for that first.
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TodosIguais(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; });
}

// Two modulo-11 digits: the first of the base, the second of the base and the first.
std::string DoisDigitos(std::string_view base, int PesoFinal) {
  std::string t(base);
  t += Modulo11(t, 2, PesoFinal);
  // The first digit is already in t, so the second one covers it.
  t += Modulo11(t, 2, PesoFinal);
  return t.substr(base.size());
}

}  // namespace

std::string ValidarCPFMsg(std::string_view Documento) {
  const std::string d = Normalizar(Documento);
  if (d.empty()) return "CPF não pode ser vazio.";
  if (d.size() != 11 || !SoDigitos(d)) return "CPF deve ter 11 dígitos. (Apenas números)";
  // Equal digits satisfy the check-digit rule: for ones, weights 2 to 10 add up to 54, rest 10,
  // digit 1. They need a test of their own.
  if (TodosIguais(d)) return "CPF inválido !";
  if (d.substr(9) != DigitosVerificadoresCPF(d.substr(0, 9))) return "CPF inválido.";
  return {};
}

std::string ValidarCNPJMsg(std::string_view Documento) {
  const std::string d = Normalizar(Documento);
  if (d.empty()) return "CNPJ não pode ser vazio.";
  if (d.size() != 14 || !SoDigitos(d)) return "CNPJ deve ter 14 dígitos. (Apenas números)";
  // Only zeros need this: other repeated digits already fail the CNPJ check digits.
  if (d == "00000000000000") return "CNPJ inválido.";
  if (d.substr(12) != DigitosVerificadoresCNPJ(d.substr(0, 12))) return "CNPJ inválido.";
  return {};
}

std::string DigitosVerificadoresCPF(std::string_view Base) { return DoisDigitos(Base, 11); }

std::string DigitosVerificadoresCNPJ(std::string_view Base) { return DoisDigitos(Base, 9); }

bool ValidarCPF(std::string_view CPF) { return ValidarCPFMsg(CPF).empty(); }

bool ValidarCNPJ(std::string_view CNPJ) { return ValidarCNPJMsg(CNPJ).empty(); }

}  // namespace foundation
