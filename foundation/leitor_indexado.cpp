/*
 * Cuts groups and fields out of a document as views, looking tags up in an index where the text
 * being read belongs to an indexed one. Abrir must come first. An extraction reads one level,
 * stores the group found in the next and makes it the current group, which the field readers then
 * use. Text holding comments, CDATA or similar marks is first turned into an elements-only copy,
 * which no index covers and which is therefore searched directly.
 */
#include "foundation/leitor_indexado.h"

#include <functional>
#include <optional>

#include "foundation/leitor.h"
#include "foundation/leitor_nucleo.h"
#include "rtl/text.h"

namespace foundation {

void TLeitorIndexado::TTextoIndexado::Indexar(std::string_view t) {
  texto = t;
  indice.Indexar(t);
  especial = TLeitor::TemMarcacaoEspecial(t);
}

// std::less_equal gives a total order even for pointers into unrelated buffers, where a plain <=
// promises nothing.
bool TLeitorIndexado::TTextoIndexado::Abrange(std::string_view v) const {
  const std::less_equal<const char*> menorOuIgual;
  return !texto.empty() && menorOuIgual(texto.data(), v.data()) &&
         menorOuIgual(v.data() + v.size(), texto.data() + texto.size());
}

void TLeitorIndexado::Abrir(std::string_view Documento) {
  // The views into these strings (fonteLegivel_'s result, campos_, the levels) are reset below
  // together with them, or they would dangle.
  guardados_.clear();
  texto_.texto = {};
  texto_.indice.Limpar();
  fonteLegivel_ = legivel_ = {};
  campos_ = {};
  documento_.Indexar(Documento);
  niveis_.fill({});
  niveis_[0] = Documento;
  grupo_ = Documento;
}

void TLeitorIndexado::IndexarTexto(std::string_view Texto) {
  texto_.Indexar(Texto);
  // campos_ is matched by address and size, so a new text in the same buffer could otherwise pass
  // for the group read before.
  campos_ = {};
}

const TLeitorIndexado::TTextoIndexado* TLeitorIndexado::Origem(std::string_view v) const {
  if (documento_.Abrange(v)) return &documento_;
  if (texto_.Abrange(v)) return &texto_;
  return nullptr;
}

std::string_view TLeitorIndexado::Legivel(std::string_view v) {
  const TTextoIndexado* origem = Origem(v);
  if (origem ? !origem->especial : !TLeitor::TemMarcacaoEspecial(v)) return v;
  if (origem && !TLeitor::TemMarcacaoEspecial(v)) return v;
  // The last conversion is reused when the same view comes again, so reading several attributes of
  // one group converts it once.
  if (v.data() != fonteLegivel_.data() || v.size() != fonteLegivel_.size()) {
    // A deque's push_back leaves existing strings in place, so views already handed out stay
    // valid.
    guardados_.push_back(TLeitor::SomenteElementos(v));
    fonteLegivel_ = v;
    legivel_ = guardados_.back();
  }
  return legivel_;
}

bool TLeitorIndexado::ExtrairGrupo(int Nivel, std::string_view TagAbertura,
                                   std::string_view TagFechamento, int Item) {
  // Checked before the subtraction below, since level 0 would index niveis_[-1].
  leitor_nucleo::ConferirNivel(Nivel);
  return ExtrairGrupoDe(niveis_[static_cast<size_t>(Nivel - 1)], Nivel, TagAbertura, TagFechamento,
                        Item);
}

bool TLeitorIndexado::ExtrairGrupoDe(std::string_view Texto, int Nivel, std::string_view TagAbertura,
                                     std::string_view TagFechamento, int Item) {
  leitor_nucleo::ConferirNivel(Nivel);
  const std::string_view s = Legivel(Texto);
  grupo_ = {};
  // The origin is that of s, not of Texto: a converted copy lies in neither indexed text and gets
  // a search without an index.
  const TTextoIndexado* origem = Origem(s);
  const std::optional<std::string_view> g = leitor_nucleo::ExtrairGrupo(
      leitor_nucleo::TBusca(origem ? &origem->indice : nullptr), s, TagAbertura, TagFechamento, Item);
  if (!g) return false;
  niveis_[static_cast<size_t>(Nivel)] = *g;
  grupo_ = *g;
  return true;
}

std::string_view TLeitorIndexado::Conteudo(std::string_view TAG, std::string_view TagExcluida) {
  // The fields of a group are read one after another: where the group is
  // read from is found once.
  if (grupo_.data() != campos_.grupo.data() || grupo_.size() != campos_.grupo.size()) {
    // A group of an indexed text without other markup is read as it stands.
    const TTextoIndexado* origem = Origem(grupo_);
    std::string_view g = grupo_;
    if (!origem || origem->especial) {
      g = Legivel(grupo_);
      origem = Origem(g);
    }
    // The group is kept both as asked for, to recognise it next time, and as read.
    campos_ = {grupo_, g, leitor_nucleo::TBusca(origem ? &origem->indice : nullptr)};
  }
  return leitor_nucleo::ConteudoCampo(campos_.busca, campos_.legivel, leitor_nucleo::Aparar(TAG),
                                      leitor_nucleo::Aparar(TagExcluida));
}

TValorCampo TLeitorIndexado::LerCampo(TFormatoCampo Tipo, std::string_view TAG,
                                      std::string_view TagExcluida) {
  return leitor_nucleo::Converter(Tipo, leitor_nucleo::Aparar(TAG), Conteudo(TAG, TagExcluida));
}

std::string TLeitorIndexado::LerCampoCNPJCPF(std::string_view TagExcluida) {
  return leitor_nucleo::CampoCNPJCPF(*this, TagExcluida);
}

TValorCampo TLeitorIndexado::LerAtributo(std::string_view Atributo, std::string_view Tag) {
  return leitor_nucleo::Atributo(Legivel(grupo_), Atributo, Tag);
}

}  // namespace foundation
