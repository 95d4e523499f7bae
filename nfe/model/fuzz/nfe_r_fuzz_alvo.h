#pragma once
// One fuzz input through the field reader and the NF-e reader. Shared by the
// libFuzzer target and the corpus replay test: the only exceptions an input
// may cause are the runtime's (conversion errors, the reader's own
// messages); anything else escapes and is reported as a crash.
#include <string>
#include <string_view>

#include "foundation/leitor.h"
#include "nfe/model/nfe_r.h"
#include "rtl/exception.h"

namespace nfe::fuzz {

inline void LerEntrada(std::string_view entrada) {
  // The field reader on its own: groups at several levels and every field kind.
  try {
    foundation::TLeitor L;
    L.Arquivo.assign(entrada);
    L.Grupo = L.Arquivo;
    L.LerAtributo("Id=", "infNFe");
    L.LerAtributo("versao");
    for (int item = 1; item <= 3; ++item) {
      if (L.ExtrairGrupo(1, "det nItem=\"1\"", "det", item).empty()) break;
      L.ExtrairGrupo(2, "prod");
      L.ExtrairGrupo(3, "DI", "", item);
    }
    L.ExtrairGrupo(1, "ide");
    for (foundation::TFormatoCampo tipo :
         {foundation::fcTexto, foundation::fcInteiro, foundation::fcDigitos,
          foundation::fcDecimal2, foundation::fcDecimal10}) {
      L.LerCampo(tipo, "cNF");
      L.LerCampo(tipo, "natOp", "NFref");
    }
    for (foundation::TFormatoCampo tipo :
         {foundation::fcData, foundation::fcDataHora, foundation::fcHora,
          foundation::fcDataCompacta, foundation::fcHoraCompacta, foundation::fcDataBR,
          foundation::fcDataHoraCompacta}) {
      try {
        L.LerCampo(tipo, "dhEmi");
      } catch (const rtl::EConvertError&) {
      }
    }
    L.LerCampoCNPJCPF();
    foundation::TLeitor::DecodificarTextoXML(entrada.substr(0, 4096));
  } catch (const rtl::EConvertError&) {
  }

  // The whole document reader, twice into the same model (lists emptied and
  // refilled, absent groups kept).
  TNFe nfe;
  TNFeR r(nfe);
  for (int vez = 0; vez < 2; ++vez) {
    r.Leitor().Arquivo.assign(entrada);
    try {
      r.LerXML();
    } catch (const rtl::Exception&) {
    }
  }
}

}  // namespace nfe::fuzz
