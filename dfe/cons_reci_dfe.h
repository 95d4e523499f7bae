#pragma once
// The receipt query of a sent lot and its answer, alike for both document
// families but for the names of their elements and of the document's key.
#include <string>
#include <string_view>

#include "dfe/mensagem_dfe.h"
#include "dfe/pedido_dfe.h"
#include "dfe/retorno_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "foundation/leitor_campos.h"

namespace dfe {

// The status code of a processed lot, whose answer carries the protocols.
inline constexpr int kLoteProcessado = 104;

// The receipt query of a lot: its number nRec.
class TConsReciBase : public TPedidoDFe {
public:
  std::string nRec;

protected:
  // Appends the query to Gerador().ArquivoFormatoXML: the root group Raiz
  // (its text, with namespace and version) named Tag, tpAmb and nRec; true
  // when no alert was raised.
  bool GerarConsRecibo(std::string_view Raiz, std::string_view Tag) {
    using namespace foundation;
    auto& g = gerador_;
    g.GerarGrupo(Raiz);
    g.GerarCampo(fcTexto, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.GerarCampo(fcDigitos, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
    g.GerarGrupo("/" + std::string(Tag));
    return g.ListaDeAlertas.Count() == 0;
  }
};

// The answer's header, nRec and cUF; cMsg and xMsg are each family's.
class TRetConsReciBase : public TRetornoDFe {
public:
  std::string nRec;
  int cMsg = 0;
  std::string xMsg;

protected:
  // Reads the answer Raiz (see LerResposta), its nRec, then LerResto(L);
  // once the lot is processed, one item of Protocolos per TagProt group in
  // document order, the whole group into its member Xml and its infProt's
  // fields, the key into its member Chave from TagChave. Protocolos is
  // emptied first.
  template <class Colecao, class Item, class Resto>
  bool LerRecibo(std::string_view Raiz, Colecao& Protocolos, std::string_view TagProt,
                 std::string Item::*Xml, std::string Item::*Chave, std::string_view TagChave,
                 Resto LerResto) {
    return LerResposta(Raiz, [&](foundation::TLeitor& L) {
      nRec = foundation::leitura::Texto(L, "nRec");
      LerResto(L);
      Protocolos.Clear();
      if (cStat != kLoteProcessado) return;
      for (int i = 1;; ++i) {
        std::string prot = L.ExtrairGrupo(1, TagProt, {}, i);
        if (prot.empty()) break;
        auto& item = Protocolos.Add();
        item.*Xml = std::move(prot);
        if (!L.ExtrairGrupo(2, "infProt").empty()) mensagem::LerInfProt(L, item, item.*Chave, TagChave);
      }
    });
  }
};

}  // namespace dfe
