#pragma once
// TLeitor: reads fiscal XML by tag name, cutting text out of text.
//
// The owner puts the whole document into Arquivo, extracts a group by its
// start and end tags into a numbered level (level 1 from the document, level
// 2 from level 1 ...), and reads typed fields and attributes out of the last
// extracted group (Grupo). Absent groups and fields give empty texts or 0.
#include <string>
#include <string_view>

#include "foundation/formato_campo.h"
#include "foundation/valor_campo.h"
#include "rtl/strings.h"

namespace foundation {

class TLeitor {
public:
  TLeitor();

  std::string Arquivo;
  // The current group: the last group extracted, or what the caller assigns.
  std::string Grupo;
  // Exactly 11 entries: 0 is Arquivo at every ExtrairGrupo, 1 to 10 the last
  // group extracted at that level.
  rtl::TStringList Niveis;

  // Loads the file as lines joined with CR LF (a final CR LF included).
  // Raises rtl::EFOpenError when the file cannot be read.
  bool LerArquivo(const std::string& Caminho);

  // The Item-th group (from 1) of that name in the level above Nivel (1 to
  // 10; another level raises rtl::EListError). Empty when not found, and then
  // the level keeps its former text.
  std::string ExtrairGrupo(int Nivel, std::string_view TagAbertura,
                           std::string_view TagFechamento = {}, int Item = 1);

  // A field of Grupo by kind: fcTexto gives decoded text, fcDigitos the raw
  // text, fcInteiro an integer, decimal kinds a floating-point value, date and
  // time kinds a date-time (an empty field gives the integer 0). A malformed
  // date or time raises rtl::EConvertError; fcLogico, fcTextoBruto and
  // fcNumeroZeros raise rtl::Exception.
  TValorCampo LerCampo(TFormatoCampo Tipo, std::string_view TAG, std::string_view TagExcluida = {});
  // The CNPJ field of Grupo, or the CPF field when that is blank.
  std::string LerCampoCNPJCPF(std::string_view TagExcluida = {});
  // The value of an attribute of Grupo, looked for from the first occurrence
  // of Tag on when Tag is given and found; always a text.
  TValorCampo LerAtributo(std::string_view Atributo, std::string_view Tag = {});

  // One pass of decoding, trimmed: the five predefined entities and decimal
  // and hexadecimal character references of characters XML allows; anything
  // else stays as it stands.
  static std::string DecodificarTextoXML(std::string_view Texto);

  // True when the text holds a comment, a processing instruction, a
  // declaration or a CDATA section ("<!" or "<?").
  static bool TemMarcacaoEspecial(std::string_view Texto);
  // The text with its comments, processing instructions and declarations
  // left out and each CDATA section turned into its content escaped, so that
  // only elements remain as markup and every text reads as it did.
  static std::string SomenteElementos(std::string_view Xml);

private:
  // Texto itself, or its SomenteElementos form (kept for the next call while
  // the same text is read).
  std::string_view Legivel(const std::string& Texto);
  std::string fonteLegivel_;
  std::string legivel_;
};

}  // namespace foundation
