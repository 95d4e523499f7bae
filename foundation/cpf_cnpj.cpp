#include "foundation/cpf_cnpj.h"

#include <algorithm>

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
  size_t b = 0;
  while (b < d.size() && static_cast<unsigned char>(d[b]) <= ' ') ++b;
  size_t e = d.size();
  while (e > b && static_cast<unsigned char>(d[e - 1]) <= ' ') --e;
  return d.substr(b, e - b);
}

bool SoDigitos(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TodosIguais(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; });
}

// Modulo 11 with weights 2..PesoMaximo cycling from the last digit to the first.
int DigitoModulo11(std::string_view digitos, int PesoMaximo) {
  int soma = 0;
  int peso = 2;
  for (size_t i = digitos.size(); i-- > 0;) {
    soma += (digitos[i] - '0') * peso;
    peso = peso >= PesoMaximo ? 2 : peso + 1;
  }
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

}  // namespace

std::string ValidarCPFMsg(std::string_view Documento) {
  const std::string d = Normalizar(Documento);
  if (d.empty()) return "CPF não pode ser vazio.";
  if (d.size() != 11 || !SoDigitos(d)) return "CPF deve ter 11 dígitos. (Apenas números)";
  if (TodosIguais(d)) return "CPF inválido !";
  std::string base = d.substr(0, 9);
  const int dv1 = DigitoModulo11(base, 11);
  base.push_back(static_cast<char>('0' + dv1));
  const int dv2 = DigitoModulo11(base, 11);
  if (d[9] - '0' != dv1 || d[10] - '0' != dv2) return "CPF inválido.";
  return {};
}

std::string ValidarCNPJMsg(std::string_view Documento) {
  const std::string d = Normalizar(Documento);
  if (d.empty()) return "CNPJ não pode ser vazio.";
  if (d.size() != 14 || !SoDigitos(d)) return "CNPJ deve ter 14 dígitos. (Apenas números)";
  if (d == "00000000000000") return "CNPJ inválido.";
  std::string base = d.substr(0, 12);
  const int dv1 = DigitoModulo11(base, 9);
  base.push_back(static_cast<char>('0' + dv1));
  const int dv2 = DigitoModulo11(base, 9);
  if (d[12] - '0' != dv1 || d[13] - '0' != dv2) return "CNPJ inválido.";
  return {};
}

bool ValidarCPF(std::string_view CPF) { return ValidarCPFMsg(CPF).empty(); }

bool ValidarCNPJ(std::string_view CNPJ) { return ValidarCNPJMsg(CNPJ).empty(); }

}  // namespace foundation
