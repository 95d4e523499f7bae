#pragma once
// The 44-digit access key of electronic fiscal documents:
//   cUF(2) AAMM(4) CNPJ/CPF(14) mod(2) serie(3) nNF(9) tpEmis(1) cNF(8) cDV(1).
// Every routine works on the digits of its argument, so keys may come with
// blanks, dots or a leading "NFe". Only building raises.
#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace foundation {

// Builds the key. Codigo 0 or -1: a random numeric code from 1 to 99999998
// (drawn from the operating system's random source); -2: the code 00000000;
// below -2: raises EVstDFeException. Numbers wider than their field keep
// their first digits.
std::string GerarChaveAcesso(int UF, rtl::TDateTime DataEmissao, std::string_view CNPJ, int Serie,
                             int Numero, int TipoEmissao, int Codigo, int Modelo = 55);
// Check digit of the first 43 digits of Chave; true only when it has exactly 43.
bool CalcularDigitoChave(int& Digito, std::string_view Chave);
bool ValidarChaveAcesso(std::string_view Chave);
// Four digits whose last two are a month from 01 to 12.
bool ValidarAnoMes(std::string_view AAMM);

int ExtrairUFChave(std::string_view Chave);
// Positions 36-43 (38-43 for model 59).
int ExtrairCodigoChave(std::string_view Chave);
// Position 35 for a valid key of model 55 or 65, else 0.
int ExtrairTipoEmissaoChave(std::string_view Chave);
// The last digit; 0 when there is none.
int ExtrairDigitoChave(std::string_view Chave);
// Positions 21-22 of a valid key, else "".
std::string ExtrairModeloChave(std::string_view Chave);

// Groups of four digits separated by one blank.
std::string FormatarChaveAcesso(std::string_view Chave);

}  // namespace foundation
