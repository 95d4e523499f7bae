#pragma once
// CPF (individuals, 11 digits) and CNPJ (companies, 14 digits) tests.
//
// The *Msg functions return an explanation in Portuguese, or the empty text
// when the number is valid; the boolean forms are true exactly when the
// message is empty. Dots, slashes and dashes are ignored; any other
// non-digit (a blank inside the number included) makes the number fail.
// None of them raises.
#include <string>
#include <string_view>

namespace foundation {

std::string ValidarCPFMsg(std::string_view Documento);
std::string ValidarCNPJMsg(std::string_view Documento);
bool ValidarCPF(std::string_view CPF);
bool ValidarCNPJ(std::string_view CNPJ);

// The two check digits (modulo 11) of the first 9 digits of a CPF and of the
// first 12 digits of a CNPJ, as text.
std::string DigitosVerificadoresCPF(std::string_view Base);
std::string DigitosVerificadoresCNPJ(std::string_view Base);

}  // namespace foundation
