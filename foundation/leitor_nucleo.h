#pragma once
// The rules by which the field readers (TLeitor, TLeitorIndexado) cut groups
// and fields out of a text, written once over views. A search runs over the
// text itself or, when the text lies in an indexed one, through its index:
// both give the same positions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/formato_campo.h"
#include "foundation/leitor_indice.h"
#include "foundation/valor_campo.h"
#include "rtl/text.h"

namespace foundation::leitor_nucleo {

// A mark: "<" or "</", a name and the character after it.
struct TMarca {
  TMarca(bool Fechamento, std::string_view Nome, char Terminador);
  // The mark of the same name with another start or end.
  TMarca(const TMarca& Outra, bool Fechamento, char Terminador)
      : nome(Outra.nome), fechamento(Fechamento), terminador(Terminador) {}
  std::string Texto() const;
  std::string_view nome;
  bool fechamento;
  char terminador;
};

class TBusca {
public:
  TBusca() = default;
  // Every text searched must lie within the index's text.
  explicit TBusca(const TIndiceTags* Indice) : indice_(Indice && Indice->Ativo() ? Indice : nullptr) {}

  // 1-based position of the mark in s, exact case; 0 when absent.
  size_t Posicao(const TMarca& m, std::string_view s) const;
  // 0-based position of the mark in s ignoring ASCII case; npos when absent.
  size_t PosicaoSemCaixa(const TMarca& m, std::string_view s) const;
  // Through the index only: PosicaoSemCaixa of "<Tag>" and, when that is
  // found, of "</Tag>"; false when the index cannot answer.
  bool PosicoesDoCampo(std::string_view Tag, std::string_view s, size_t& Abertura, size_t& Fechamento) const;

private:
  const TIndiceTags* indice_ = nullptr;
};

// rtl::TrimView, without the calls when nothing is to be trimmed (tags and
// fields almost never have blanks at their ends).
inline std::string_view Aparar(std::string_view s) {
  if (s.empty() || (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' '))
    return s;
  return rtl::TrimView(s);
}

// Raises rtl::EListError for a level outside 1 to 10.
void ConferirNivel(int Nivel);

// The Item-th group of that name in Texto (see TLeitor::ExtrairGrupo), a
// view of Texto; nullopt when not found.
std::optional<std::string_view> ExtrairGrupo(const TBusca& Busca, std::string_view Texto,
                                             std::string_view TagAbertura,
                                             std::string_view TagFechamento, int Item);

// The trimmed raw content of the field Tag (trimmed) of Grupo, not before
// TagExcluida (trimmed) when that is found; empty when absent.
std::string_view ConteudoCampo(const TBusca& Busca, std::string_view Grupo, std::string_view Tag,
                               std::string_view TagExcluida);

// The field's value by kind (see TLeitor::LerCampo); Tag (trimmed) names the
// field in the error text.
TValorCampo Converter(TFormatoCampo Tipo, std::string_view Tag, std::string_view Conteudo);

// The CNPJ field of the reader's group, or the CPF field when that is blank.
template <class Leitor>
std::string CampoCNPJCPF(Leitor& L, std::string_view TagExcluida) {
  std::string r = L.LerCampo(fcTexto, "CNPJ", TagExcluida).AsString();
  if (rtl::TrimView(r).empty()) r = L.LerCampo(fcTexto, "CPF", TagExcluida).AsString();
  return r;
}

// See TLeitor::LerAtributo.
TValorCampo Atributo(std::string_view Grupo, std::string_view Atributo, std::string_view Tag);

}  // namespace foundation::leitor_nucleo
