#pragma once
// TLeitorIndexado: reads a document by tag name as TLeitor does, with the
// same results call by call, but over views of the text instead of copies,
// and through an index of its tags instead of a search of the text for each
// group and field. For a reader that cuts many groups and fields out of one
// large document (an invoice of many items).
//
// The document stays with the caller and must neither change nor go away
// while it is read. Level 0 is the document; levels 1 to 10 hold the last
// group extracted there, and the current group is the last group extracted
// or the one given.
#include <array>
#include <deque>
#include <string>
#include <string_view>

#include "foundation/formato_campo.h"
#include "foundation/leitor_indice.h"
#include "foundation/leitor_nucleo.h"
#include "foundation/valor_campo.h"

namespace foundation {

class TLeitorIndexado {
public:
  // Starts reading the document: it is level 0 and the current group.
  void Abrir(std::string_view Documento);
  // Indexes another text that groups are cut from (see ExtrairGrupoDe),
  // which must stay alive and unchanged until the next Abrir.
  void IndexarTexto(std::string_view Texto);

  // The index of the document's tags, and of the other text.
  const TIndiceTags& IndiceDocumento() const { return documento_.indice; }
  const TIndiceTags& IndiceTexto() const { return texto_.indice; }

  std::string_view Nivel(int Nivel) const { return niveis_.at(static_cast<size_t>(Nivel)); }
  std::string_view Grupo() const { return grupo_; }
  void DefinirGrupo(std::string_view Grupo) { grupo_ = Grupo; }

  // As TLeitor::ExtrairGrupo: true when found; otherwise the current group
  // is empty and the level keeps its former text.
  bool ExtrairGrupo(int Nivel, std::string_view TagAbertura, std::string_view TagFechamento = {},
                    int Item = 1);
  // The same with Texto (a view of the document or of the indexed text) in
  // place of the level above.
  bool ExtrairGrupoDe(std::string_view Texto, int Nivel, std::string_view TagAbertura,
                      std::string_view TagFechamento = {}, int Item = 1);
  // As TLeitor::LerCampo, LerCampoCNPJCPF and LerAtributo on the current group.
  TValorCampo LerCampo(TFormatoCampo Tipo, std::string_view TAG, std::string_view TagExcluida = {});
  // The field's content as LerCampo finds it, trimmed and not yet decoded:
  // a view of the document or of a text the reader keeps until Abrir.
  std::string_view Conteudo(std::string_view TAG, std::string_view TagExcluida = {});
  std::string LerCampoCNPJCPF(std::string_view TagExcluida = {});
  TValorCampo LerAtributo(std::string_view Atributo, std::string_view Tag = {});

private:
  struct TTextoIndexado {
    std::string_view texto;
    TIndiceTags indice;
    bool especial = false;  // holds a comment, instruction, declaration or CDATA mark
    void Indexar(std::string_view t);
    bool Abrange(std::string_view v) const;
  };

  // The indexed text that holds v, or nullptr.
  const TTextoIndexado* Origem(std::string_view v) const;
  // v itself, or its elements-only form, as TLeitor reads a text.
  std::string_view Legivel(std::string_view v);

  TTextoIndexado documento_;
  TTextoIndexado texto_;
  std::array<std::string_view, 11> niveis_{};
  std::string_view grupo_;
  // Elements-only forms of texts that hold other markup, which levels may
  // still show.
  std::deque<std::string> guardados_;
  std::string_view fonteLegivel_;
  std::string_view legivel_;
  // The group whose fields were read last, as it is read, and its search.
  struct TCampos {
    std::string_view grupo;
    std::string_view legivel;
    leitor_nucleo::TBusca busca;
  };
  TCampos campos_;
};

}  // namespace foundation
