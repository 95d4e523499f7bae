#pragma once
// State, country, municipality and service-list codes of the national layouts,
// the SUFRAMA registration test and the municipality look-ups in the per-state
// files "MunIBGE-UF<code>.txt". The checks answer and never raise.
#include <string>
#include <string_view>

namespace foundation {

// 35 -> "SP"; 90 and 91 -> "DF"; any other code -> "".
std::string CodigoUFParaUF(int Codigo);
// "SP" -> 35 (exact case); "EX" and anything else -> 0.
int UFParaCodigoUF(std::string_view UF);
// The 27 state codes, 90 and 91.
bool ValidarCodigoUF(int Codigo);
// The 27 abbreviations and "EX" (exact case).
bool ValidarUF(std::string_view UF);
// 1: one of the codes whose check digit is irregular (1058 Brazil among them);
// 0: the check digit is right; -1: otherwise.
int ValidarCodigoPais(int Codigo);
bool ValidarCodigoMunicipio(int Codigo);
// An item of the municipal service list, written without its dot (14.01 is 1401).
bool ValidarCodigoServico(int Codigo);
bool ValidarModeloReferenciado(int Modelo, double Versao);
// Judged on the digits: nine at least, the ninth the modulus-11 digit of the first eight.
bool ValidarSUFRAMA(std::string_view Inscricao);
// House numbers of one or two digits get zeros in front when Ajustar is set.
std::string AjustarNro(bool Ajustar, std::string_view Numero);

template <typename T>
T IIfVariant(bool Condicao, T SeVerdadeiro, T SeFalso) {
  return Condicao ? SeVerdadeiro : SeFalso;
}

// Folder empty: the host folder's "MunIBGE". The first line holding the
// code's digits anywhere gives the name; empty when not found or no file.
std::string NomeMunicipioPorCodigo(std::string_view UF, int Codigo, std::string_view Pasta = "");
// Compared in upper case with accents folded: the line whose name is the
// given name, else the first line whose name begins with it; 0 when not found
// or no file. A chosen line whose first seven characters are no number
// raises rtl::EConvertError.
int CodigoMunicipioPorNome(std::string_view Nome, std::string_view UF, std::string_view Pasta = "");

}  // namespace foundation
