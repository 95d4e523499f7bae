#pragma once
// What the NF-e and MDF-e writers share beside the field writer: the options
// that are theirs alike, the Id from the access key with an alert for each
// field outside its layout range, and the date-time of a text field.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "rtl/datetime.h"

namespace foundation {

// The writer's own options (beside TGeradorOpcoes of the field writer) that
// both families have. Options without a setter keep their defaults for every
// user of the writer; Acesso, the family's test accessor, may change them.
template <class Acesso>
class TOpcoesEscritorDFe {
public:
  bool AjustarTagNro() const { return AjustarTagNro_; }
  bool NormatizarMunicipios = false;
  TfisTagAssinatura GerarTagAssinatura() const { return GerarTagAssinatura_; }
  std::string PathArquivoMunicipios;
  bool ValidarInscricoes() const { return ValidarInscricoes_; }
  bool ValidarListaServicos() const { return ValidarListaServicos_; }

private:
  friend Acesso;

  bool AjustarTagNro_ = true;
  TfisTagAssinatura GerarTagAssinatura_ = taSomenteSeAssinada;
  bool ValidarInscricoes_ = false;
  bool ValidarListaServicos_ = false;
};

// The fields of the access key of a document being written.
struct TCamposChave {
  int cUF = 0;
  rtl::TDateTime Emissao = 0;
  std::string CNPJ;
  int Serie = 0;
  int Numero = 0;
  TfisTipoEmissao tpEmis = teNormal;
  int Codigo = 0;
  int Modelo = 0;
};

// A key field and the range its layout gives it, with the field's ID, tag
// and description for the alert.
struct TFaixaCampoChave {
  const char* ID;
  const char* TAG;
  const char* Descricao;
  int64_t Valor;
  int64_t Minimo;
  int64_t Maximo;
};

// Prefixo and the access key of Campos; Prefixo alone when a field lies
// outside its range (an alert in G for each, in the order of Faixas), when
// the CNPJ has more than 14 digits (an alert with IdCNPJ), or when the state
// code or the issue date is no good (the identification writer alerts
// those). A numeric code below -2 raises the key builder's exception.
std::string IdDaChave(TGerador& G, std::string_view Prefixo, const TCamposChave& Campos,
                      std::initializer_list<TFaixaCampoChave> Faixas, std::string_view IdCNPJ);

// The date-time of a text field, 2024-03-15T10:30:00, followed by the UTC
// offset of the state cUF when ComOffset (-03:00). A value that is no date
// (not finite, outside the years 1 to 9999) gives "" and the alert
// "Conteúdo inválido [value]" in G with the field's ID, tag and description.
std::string DataHoraDoCampo(TGerador& G, rtl::TDateTime DataHora, bool ComOffset, int cUF, std::string_view ID,
                            std::string_view TAG, std::string_view Descricao);

}  // namespace foundation
