#pragma once
// Weighted-sum check digits (modulus 11 and 10 with cycling weights), the GS1
// check digit and the printed forms of Brazilian identifiers.
//
// Nothing here raises: every operation answers for any text.
#include <cstdint>
#include <string>
#include <string_view>

namespace foundation {

enum TFormulaDigito { fdModulo11, fdModulo11Pis, fdModulo10 };

// Check-digit calculator. Set Texto (and, as needed, the weights and the
// formula), call Calcular, read Digito, Soma and Resto. Reusable.
class TVstCalcDigito {
public:
  TVstCalcDigito() = default;

  int PesoInicial = 2;
  // Below PesoInicial the weights count down.
  int PesoFinal = 9;
  // Starting weight, used only when PesoInicial <= PesoPartida <= PesoFinal.
  int PesoPartida = 0;
  TFormulaDigito Formula = fdModulo11;
  // The digits without the check digit; a character that is not a digit counts 0.
  std::string Texto;

  int Digito = 0;
  int64_t Soma = 0;
  int64_t Resto = 0;

  // Weights 2 to 9, no starting weight, modulus 11; Texto and the results stay.
  void RestaurarPadrao();
  void Calcular();
};

// Modulus-11 check digit of Texto with the given first and last weights, as text.
std::string Modulo11(std::string_view Texto, int PesoInicial = 2, int PesoFinal = 9);
// GS1 check digit of a GTIN given without its check digit, as text.
std::string CalcularDigitoGTIN(std::string_view Texto);

// Fills the "*" of Mascara from the right with the characters of the trimmed
// Texto (from its end), "0" once Texto is used up; other mask characters are copied.
std::string AplicarMascara(std::string_view Texto, std::string_view Mascara);
std::string FormatarFone(std::string_view Fone, std::string_view DDDPadrao = "");
std::string FormatarCPF(std::string_view Texto);
std::string FormatarCNPJ(std::string_view Texto);
std::string FormatarCNPJCPF(std::string_view Texto);
std::string FormatarCEP(std::string_view Texto);
std::string FormatarCEPNumero(int Numero);
std::string FormatarPlaca(std::string_view Texto);

}  // namespace foundation
