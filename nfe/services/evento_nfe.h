#pragma once
// The model of one NF-e event (its infEvento group with the detail group
// detEvento) and of the authority's registration of one event.
#include <string>
#include <string_view>

#include "dfe/evento_dfe.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "nfe/model/nfe_conversao.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace nfe {

// cOrgao of the national environment (the IBGE table extended).
inline constexpr int kOrgaoAmbienteNacional = 91;

// The usage conditions of the correction letter, fixed by the national layout.
inline constexpr const char* kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
    "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
    "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
    "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
    "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
    "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// The recipient of a prior-issue declaration (EPEC).
class TDestinatario {
public:
  std::string UF;
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string IE;
};

class TitemPedidoCollectionItem {
public:
  int numItem = 0;
  rtl::Currency qtdeItem;
};
using TitemPedidoCollection = rtl::TCollectionOf<TitemPedidoCollectionItem>;

class TDetEvento {
public:
  std::string xCorrecao;
  const std::string& xCondUso() const { return xCondUso_; }
  // An empty text stores the fixed usage conditions (kCondicaoUsoCCe).
  void SetxCondUso(std::string_view Valor);
  std::string nProt;
  std::string xJust;
  int cOrgaoAutor = 0;
  foundation::TfisTipoAutor tpAutor = foundation::tpaCodigo1;
  std::string verAplic;
  rtl::TDateTime dhEmi = 0;
  TfisTipoNFe tpNF = tnEntrada;
  std::string IE;
  TDestinatario dest;
  rtl::Currency vNF;
  rtl::Currency vICMS;
  rtl::Currency vST;
  TitemPedidoCollection itemPedido;
  std::string idPedidoCancelado;

private:
  // A letter made without setting them carries the fixed conditions, which the schema requires.
  std::string xCondUso_ = kCondicaoUsoCCe;
};

class TInfEvento : public dfe::TInfEventoDFe<TDetEvento, foundation::deNFe> {
public:
  // The code of the body that registers the event: 91 (the national environment) for
  // the recipient's manifestation, else the one set, else the key's state.
  int cOrgao() const;
  std::string chNFe;

  // The printed description; "Não Definido" for types without one.
  std::string DescricaoTipoEvento() const;
};

class TRetchNFePendCollectionItem {
public:
  std::string ChavePend;
};
using TRetchNFePendCollection = rtl::TCollectionOf<TRetchNFePendCollectionItem>;

// The authority's registration of one event.
class TRetInfEvento : public dfe::TRetInfEventoDFe {
public:
  std::string chNFe;
  std::string CNPJDest;  // CNPJ or CPF of the recipient
  std::string emailDest;
  int cOrgaoAutor = 0;
  TRetchNFePendCollection chNFePend;
};

}  // namespace nfe
