#pragma once
// The fields an authority's answer opens with, alike for both document
// families, and the reading of an answer around them.
#include <string>
#include <string_view>

#include "dfe/mensagem_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/leitor.h"
#include "foundation/leitor_campos.h"

namespace dfe {

// The header every answer carries, with the reader that holds its text.
class TCabecalhoRetornoDFe {
public:
  foundation::TLeitor& Leitor() { return leitor_; }

  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  bool comTpAmb = false;  // the answer carried tpAmb (the value above is then its own)
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;

protected:
  foundation::TLeitor leitor_;
};

// The header and the state code of an answer.
class TRetornoDFe : public TCabecalhoRetornoDFe {
public:
  int cUF = 0;

protected:
  // Reads Leitor().Arquivo: the root Raiz's header and cUF, then LerResto(L);
  // false when Raiz is absent or reading raised (what was read stays).
  template <class Resto>
  bool LerResposta(std::string_view Raiz, Resto LerResto) {
    return mensagem::LerSemExcecao([&] {
      auto& L = leitor_;
      if (L.ExtrairGrupo(1, Raiz).empty()) return false;
      mensagem::LerCabecalho(L, Raiz, *this);
      cUF = foundation::leitura::Inteiro(L, "cUF");
      LerResto(L);
      return true;
    });
  }
};

}  // namespace dfe
